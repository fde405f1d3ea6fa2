// Debian's Chromium, headless, found on PATH and driven by puppeteer-core (which downloads
// nothing): a fresh profile each time, no background traffic of its own.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

export function findChromium() {
  for (const folder of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(folder, name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error("chromium is not on PATH (scripts/install-deps.sh installs it)");
}

export async function launchChromium() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vxt-chromium-"));
  const args = [
    "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to start its sandbox as root (CI runs as root).
  if (typeof process.getuid === "function" && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: false, // the flag is among args, as given
    args,
    userDataDir: profile,
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, {recursive: true, force: true});
  };
  return {browser, close, profile};
}
