// The page's conversion of one file in Debian's headless Chromium, timed from the call to the
// downloadable text (the Blob), best of RUNS; memory sampled meanwhile from /proc.
//   node bench/web_bench.mjs file|http SITE_DIR INPUT EXPECTED_SIZE RUNS FLAG...
// file: the page opened from its folder (the text becomes Blob parts); http: served from a local
// server (the text goes to a file of the origin's private file system).
// Prints one line: seconds, the output's size, the engine's memory (bytes), and the peak growth
// of the resident memory of the browser's processes during the best run, split into the
// browser process (which holds the Blob parts) and the others (the page and its worker).
import fs from "node:fs";
import path from "node:path";

const [mode, siteDir, input, expectedSize, runsText, ...flags] = process.argv.slice(2);
import http from "node:http";
const {launchChromium} = await import(path.resolve("web/test/browser.mjs"));

function processTree(root) {
  const children = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(entry));
    } catch {}
  }
  const all = [];
  const visit = (pid) => {
    all.push(pid);
    for (const child of children.get(pid) || []) visit(child);
  };
  visit(root);
  return all;
}
function rssOf(pid) {
  try {
    const line = fs.readFileSync(`/proc/${pid}/status`, "utf8").match(/^VmRSS:\s+(\d+) kB/m);
    return line ? Number(line[1]) * 1024 : 0;
  } catch {
    return 0;
  }
}
function sample(root) {
  const pids = processTree(root);
  const browser = rssOf(root);
  const others = pids.slice(1).reduce((sum, pid) => sum + rssOf(pid), 0);
  return {browser, others};
}

const {browser, close} = await launchChromium();
try {
  const root = browser.process().pid;
  const page = await browser.newPage();
  let server = null;
  if (mode === "http") {
    const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".svg": "image/svg+xml"};
    server = http.createServer((req, res) => {
      const file = path.join(path.resolve(siteDir), path.normalize(new URL(req.url, "http://x").pathname.slice(1) || "index.html"));
      if (!fs.existsSync(file)) return res.writeHead(404).end();
      res.writeHead(200, {"content-type": types[path.extname(file)] || "application/octet-stream"});
      res.end(fs.readFileSync(file));
    });
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    await page.goto(`http://127.0.0.1:${server.address().port}/`);
  } else {
    await page.goto("file://" + path.resolve(siteDir) + "/index.html");
  }
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Ready"));
  await (await page.$("#checkInput")).uploadFile(path.resolve(input));
  let best = null;
  for (let run = 0; run < Number(runsText); ++run) {
    // As the page does before each conversion: the earlier outputs' files go (not timed).
    await page.evaluate(() => window.voxtrelPage.call("releaseOutputs"));
    const before = sample(root);
    const peak = {...before};
    const timer = setInterval(() => {
      const now = sample(root);
      peak.browser = Math.max(peak.browser, now.browser);
      peak.others = Math.max(peak.others, now.others);
    }, 20);
    const result = await page.evaluate(async (flags) => {
      const file = document.getElementById("checkInput").files[0];
      const started = performance.now();
      const res = await window.voxtrelPage.call("run", [...flags, "--output", "-", "--", "input.bin"],
        {files: [{path: "input.bin", file, size: file.size}], settings: null, previewBytes: 65536});
      const seconds = (performance.now() - started) / 1000;
      return {seconds, size: res.blob.size, exitCode: res.exitCode, errors: res.errors, wasmBytes: res.wasmBytes};
    }, flags);
    clearInterval(timer);
    if (result.exitCode !== 0) throw new Error(result.errors.join("\n"));
    if (String(result.size) !== expectedSize) throw new Error(`the page wrote ${result.size} bytes, vxt ${expectedSize}`);
    const grown = {browser: peak.browser - before.browser, others: peak.others - before.others};
    if (!best || result.seconds < best.seconds) best = {...result, grown};
  }
  if (server) server.close();
  console.log(`${best.seconds.toFixed(6)} ${best.size} ${best.wasmBytes} ${best.grown.browser} ${best.grown.others}`);
} finally {
  await close();
}
