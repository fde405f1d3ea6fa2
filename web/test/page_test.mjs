// The web page in Debian's Chromium against native vxt: node page_test.mjs SITE_DIR VXT
// Opens the built site from its folder (file://) and from a local static server, and checks
// that its texts are vxt's, byte for byte, for random option sets (through its module) and for
// a few set through its own controls; drop and pick, downloads, settings through vxt.ini, a
// style group, decoding and checking, cancelling, its error messages, and that it asks for
// nothing but its own files. VX_WEB_SHOTS=DIR also saves screenshots at desktop and phone
// width there.
import assert from "node:assert/strict";
import {spawnSync} from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import {launchChromium} from "./browser.mjs";

const siteDir = path.resolve(process.argv[2] || "");
const vxt = path.resolve(process.argv[3] || "");
if (!fs.existsSync(path.join(siteDir, "index.html")) || !fs.existsSync(vxt)) {
  console.error("usage: node page_test.mjs SITE_DIR VXT");
  process.exit(2);
}
const shots = process.env.VX_WEB_SHOTS || "";
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "vxt-page-"));

const kSettings = [
  "[general]",
  "dbstyle=db |.byte |DC.B |  DEFB ",
  "hext=$%s|0x%s|0%sh",
  "binprefix=%",
  "[user]",
  "nbase=2",
  "dprefix=1",
  "hexf=1",
  "bpl=6",
  "linenum=0",
  "[style mine]",
  "from=c",
  "bpl=4",
  "header=// ${name}: ${size} bytes\\n",
  "[style Retro]",
  "nbase=1",
  "dbstyle=.db ",
  "decimalz=3",
  "",
].join("\r\n");

// ---- Native vxt in a folder of its own.
let runs = 0;
function native(args, files) {
  const dir = path.join(scratch, "native-" + ++runs);
  fs.mkdirSync(dir);
  for (const [name, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, name), bytes);
  const r = spawnSync(vxt, args, {cwd: dir, maxBuffer: 1 << 30});
  return {status: r.status, stdout: r.stdout, stderr: r.stderr.toString(), dir};
}

// ---- Random cases, the same on every run.
function random(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}
function randomBytes(r, size) {
  const bytes = Buffer.alloc(size);
  for (let i = 0; i < size; ++i) bytes[i] = r() < 0.2 ? 0 : Math.floor(r() * 256);
  return bytes;
}
function randomState(r) {
  const pick = (items) => items[Math.floor(r() * items.length)];
  return {
    base: pick(["bin", "dec", "hex", "hex", ""]),
    perLine: pick(["1", "2", "7", "8", "16", "33", "100", "0", "-3"]),
    prefix: pick(["", "db ", "\t.byte ", "DC.B ", "  DEFB "]),
    hexTemplate: pick(["", "", "$%s", "0x%s", "%sh", "0%sh", "&H%s"]),
    binaryPrefix: pick(["%", "0b", "", "B"]),
    decimalWidth: pick(["0", "0", "1", "3", "5"]),
    lineNumbers: pick(["none", "none", "first", "after", ""]),
    start: pick(["0", "10", "-5", "65535", "100"]),
    step: pick(["1", "10", "-1", "0", "3"]),
    array: r() < 0.5,
    lowercase: r() < 0.3,
    eol: pick(["crlf", "lf"]),
    maxLine: pick(["", "", "40", "12", "200"]),
    style: pick(["", "", "", "", "c", "nasm", "ca65", "rust", "mine", "Retro", "basic", "pascal", "z80", "gas"]),
    name: pick(["", "", "blob", "my_data"]),
    offset: pick(["", "", "5", "-17", "100000"]),
    length: pick(["", "", "0", "33", "end"]),
  };
}

// ---- The page.
let browser;
async function openPage(url, {width = 1280, height = 900} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width, height});
  const problems = [];
  const requests = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warn") problems.push("console " + m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => problems.push("page error: " + e.message));
  page.on("request", (r) => requests.push(r.url()));
  page.on("response", (r) => {
    if (r.status() >= 400) problems.push("status " + r.status() + " for " + r.url());
  });
  const downloads = path.join(scratch, "downloads-" + ++runs);
  fs.mkdirSync(downloads);
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", {behavior: "allow", downloadPath: downloads});
  await page.goto(url);
  await page.waitForFunction(() => document.getElementById("status").textContent.startsWith("Ready"), {timeout: 30000});
  return {page, problems, requests, downloads};
}

// Waits for fn in the page; a timeout says what the page shows.
async function until(page, fn, arg) {
  try {
    await page.waitForFunction(fn, {timeout: 15000}, arg);
  } catch (e) {
    const shown = await page.evaluate(() => ({
      status: document.getElementById("status").textContent,
      message: document.getElementById("message").textContent,
      results: Array.from(document.querySelectorAll("#results a[download]")).map((a) => a.download),
    }));
    throw new Error("waiting for " + fn.toString().slice(0, 100) + ": the page shows " + JSON.stringify(shown));
  }
}

async function waitForDownload(folder, name, timeout = 20000) {
  const file = path.join(folder, name);
  const until = Date.now() + timeout;
  while (Date.now() < until) {
    if (fs.existsSync(file) && !fs.existsSync(file + ".crdownload")) {
      await new Promise((resolve) => setTimeout(resolve, 100));
      return fs.readFileSync(file);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("no download " + name + " in " + folder + ": " + fs.readdirSync(folder).join(", "));
}

function scratchFile(name, bytes) {
  const dir = path.join(scratch, "given-" + ++runs);
  fs.mkdirSync(dir);
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}

async function importSettings(page, bytes, name = "vxt.ini") {
  const input = await page.$("#importSettings");
  await input.uploadFile(scratchFile(name, bytes));
  await until(page, () => document.getElementById("settings-status").textContent.includes("Using"));
  await idle(page);
}

async function idle(page) {
  await page.waitForFunction(() => window.voxtrelPage.settled, {timeout: 60000});
}

async function setControl(page, id, value) {
  const kind = await page.$eval("#" + id, (e) => e.tagName + ":" + (e.type || ""));
  if (kind.startsWith("SELECT")) {
    if ((await page.$eval("#" + id, (e) => e.value)) !== value) await page.select("#" + id, value);
  } else if (kind.endsWith("checkbox")) {
    const checked = await page.$eval("#" + id, (e) => e.checked);
    if (checked !== value) await page.click("#" + id);
  } else {
    // Emptied, then typed into as a user would.
    await page.$eval("#" + id, (e) => {
      e.value = "";
      e.dispatchEvent(new Event("input", {bubbles: true}));
    });
    if (value !== "") await page.type("#" + id, value);
  }
}

const messageOf = (page) => page.$eval("#message", (e) => (e.hidden ? "" : e.textContent));
const stderrMessage = (stderr) => stderr.trim().split("\n").map((l) => l.replace(/^vxt: /, "")).join("\n");

// ---- The tests.
const tests = [];
const test = (name, fn) => tests.push({name, fn});
let site; // the page opened from its folder, shared by the tests in order

test("random option sets through the module give vxt's text and messages", async () => {
  const {page} = site;
  await importSettings(page, kSettings);
  const r = random(22);
  const cases = [];
  for (let i = 0; i < 160; ++i) {
    const size = [0, 1, 5, 100, 1000, 3000][Math.floor(r() * 6)];
    cases.push({state: randomState(r), bytes: randomBytes(r, size).toString("base64")});
  }
  const results = await page.evaluate(async (cases) => {
    const out = [];
    for (const c of cases) {
      const args = window.voxtrelPage.flags({...c.state});
      const bytes = Uint8Array.from(atob(c.bytes), (ch) => ch.charCodeAt(0));
      const file = new File([bytes], "in.bin");
      const res = await window.voxtrelPage.call("run", [...args, "--output", "-", "--", "in.bin"],
        {files: [{path: "in.bin", file}], settings: window.voxtrelPage.settingsBytes(), previewBytes: 0});
      const text = new Uint8Array(await res.blob.arrayBuffer());
      let binary = "";
      for (const b of text) binary += String.fromCharCode(b);
      out.push({args, exitCode: res.exitCode, errors: res.errors, text: btoa(binary)});
    }
    return out;
  }, cases);
  let converted = 0;
  for (let i = 0; i < cases.length; ++i) {
    const got = results[i];
    const want = native([...got.args, "--output", "-", "--", "in.bin"],
      {"in.bin": Buffer.from(cases[i].bytes, "base64"), "vxt.ini": kSettings});
    const where = "case " + i + ": vxt " + got.args.join(" ");
    assert.equal(got.exitCode, want.status, where + "\n" + want.stderr);
    assert.equal(got.errors.map((l) => l + "\n").join(""), want.stderr, where);
    assert.ok(Buffer.from(got.text, "base64").equals(want.stdout), where);
    if (want.status === 0) ++converted;
  }
  assert.ok(converted > 20, "only " + converted + " of the cases converted");
});

test("options set through the controls, a picked file and its download are vxt's", async () => {
  const {page, downloads} = site;
  const r = random(7);
  const settings = [
    {base: "hex", perLine: "5", prefix: "DC.B ", hexTemplate: "0%sh", lineNumbers: "first", start: "100", step: "10", eol: "lf"},
    {base: "dec", perLine: "9", decimalWidth: "3", array: true, style: "", name: "table", offset: "-40"},
    {style: "mine", name: "logo", offset: "", length: "50"},
    {style: "", base: "bin", binaryPrefix: "0b", lineNumbers: "after", maxLine: "60", name: "", length: "end"},
  ];
  for (const [i, controls] of settings.entries()) {
    if ("style" in controls) await setControl(page, "style", controls.style);
    await idle(page);
    for (const [id, value] of Object.entries(controls)) if (id !== "style") await setControl(page, id, value);
    await idle(page);
    const bytes = randomBytes(r, 200 + i * 77);
    const name = `pick${i}.bin`;
    await (await page.$("#pick")).uploadFile(scratchFile(name, bytes));
    await until(page, (n) => document.querySelector(`#results a[download]`)?.download === n, `pick${i}.inc`);
    await idle(page);
    const args = await page.evaluate(() => window.voxtrelPage.flags());
    const want = native([...args, "--", name], {[name]: bytes, "vxt.ini": kSettings});
    assert.equal(want.status, 0, want.stderr);
    const text = fs.readFileSync(path.join(want.dir, `pick${i}.inc`));
    assert.equal(await page.$eval("#results pre", (e) => e.textContent), text.toString("utf8"), "preview " + i);
    await page.click("#results a[download]");
    assert.ok((await waitForDownload(downloads, `pick${i}.inc`)).equals(text), "download " + i);
  }
});

test("dropped files are each converted", async () => {
  const {page} = site;
  const args = await page.evaluate(() => window.voxtrelPage.flags());
  await page.evaluate(() => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([new Uint8Array([1, 2, 3, 4, 5])], "first.dat"));
    transfer.items.add(new File([new Uint8Array(300).fill(0xab)], "second"));
    document.getElementById("drop").dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true}));
  });
  await until(page, () => document.querySelectorAll("#results article").length === 2);
  await idle(page);
  const shown = await page.$$eval("#results article", (all) =>
    all.map((a) => ({name: a.querySelector("a").download, text: a.querySelector("pre").textContent})));
  const files = {"first.dat": Buffer.from([1, 2, 3, 4, 5]), second: Buffer.alloc(300, 0xab), "vxt.ini": kSettings};
  const want = native([...args, "--", "first.dat", "second"], files);
  assert.equal(want.status, 0, want.stderr);
  assert.deepEqual(shown, [
    {name: "first.inc", text: fs.readFileSync(path.join(want.dir, "first.inc"), "utf8")},
    {name: "second.inc", text: fs.readFileSync(path.join(want.dir, "second.inc"), "utf8")},
  ]);
});

test("settings go out to vxt.ini and come back, with the style groups", async () => {
  const {page, downloads} = site;
  await setControl(page, "style", "");
  await idle(page);
  const controls = {base: "dec", perLine: "12", prefix: "FCB ", hexTemplate: "$%s", decimalWidth: "2",
    lineNumbers: "after", start: "7", step: "5", array: true, binaryPrefix: "0b",
    name: "moved", offset: "3", length: "90", eol: "lf", maxLine: "70", lowercase: true};
  for (const [id, value] of Object.entries(controls)) await setControl(page, id, value);
  await idle(page);
  const before = await page.evaluate(() => window.voxtrelPage.state());
  await page.click("#exportSettings");
  const exported = await waitForDownload(downloads, "vxt.ini");
  const text = exported.toString("latin1");
  for (const line of ["[style mine]", "header = // ${name}: ${size} bytes\\n", "[style Retro]", "bpl = 12", "dbstyle = db |.byte |DC.B |  DEFB |FCB "]) {
    assert.ok(text.includes(line), "exported vxt.ini lacks " + line + ":\n" + text);
  }

  // vxt reads the desktop's options from the exported file as the page has them.
  const bytes = randomBytes(random(3), 500);
  const plain = native(["--settings", "vxt.ini", "--name", "moved", "--offset", "3", "--length", "90",
    "--eol", "lf", "--max-line", "70", "--lowercase", "-o", "-", "in.bin"], {"in.bin": bytes, "vxt.ini": exported});
  const flagged = native([...(await page.evaluate(() => window.voxtrelPage.flags())), "-o", "-", "in.bin"],
    {"in.bin": bytes, "vxt.ini": kSettings});
  assert.equal(plain.status, 0, plain.stderr);
  assert.equal(plain.stdout.toString("latin1"), flagged.stdout.toString("latin1"), "the exported settings convert as the page's flags do");

  await page.click("#forgetSettings");
  await until(page, () => document.getElementById("settings-status").textContent.startsWith("No settings"));
  await idle(page);
  await importSettings(page, exported);
  await idle(page);
  // The new data directive joined the list in the file.
  const after = {...before, prefixes: [...before.prefixes, "FCB "]};
  assert.deepEqual(await page.evaluate(() => window.voxtrelPage.state()), after);

  // Kept in the browser: a new visit shows the same.
  await page.reload();
  await until(page, () => document.getElementById("status").textContent.startsWith("Ready"));
  assert.deepEqual(await page.evaluate(() => window.voxtrelPage.state()), after);
});

test("a style group of the imported settings converts as vxt's --style", async () => {
  const {page} = site;
  const options = await page.$$eval("#style option", (all) => all.map((o) => o.value));
  assert.ok(options.includes("mine") && options.includes("Retro") && options.includes("c"), options.join(","));
  await setControl(page, "style", "mine");
  await idle(page);
  assert.equal(await page.$eval("#perLine", (e) => e.value), "4");
  for (const id of ["name", "offset", "length", "maxLine"]) await setControl(page, id, "");
  await idle(page);
  const bytes = randomBytes(random(5), 99);
  await (await page.$("#pick")).uploadFile(scratchFile("logo.png", bytes));
  await until(page, () => document.querySelector("#results a[download]")?.download === "logo.inc");
  await idle(page);
  const want = native(["--style", "mine", "-o", "-", "logo.png"], {"logo.png": bytes, "vxt.ini": kSettings});
  assert.equal(want.status, 0, want.stderr);
  const shown = await page.$eval("#results pre", (e) => e.textContent);
  assert.ok(shown.startsWith("// logo_png: 99 bytes"), shown.slice(0, 80));
  assert.equal(shown, want.stdout.toString("utf8"));
});

test("decoding gives the bytes back or the first error; a check compares", async () => {
  const {page, downloads} = site;
  await setControl(page, "style", "nasm");
  await idle(page);
  const bytes = randomBytes(random(9), 700);
  const args = await page.evaluate(() => window.voxtrelPage.flags());
  const converted = native([...args, "--", "rom.bin"], {"rom.bin": bytes, "vxt.ini": kSettings});
  assert.equal(converted.status, 0, converted.stderr);
  const include = fs.readFileSync(path.join(converted.dir, "rom.inc"));

  await (await page.$("#decodePick")).uploadFile(scratchFile("rom.inc", include));
  await until(page, () => document.querySelector("#results a[download]")?.download === "rom");
  await page.click("#results a[download]");
  assert.ok((await waitForDownload(downloads, "rom")).equals(bytes), "decoded bytes");

  // Dropped on "Back to bytes", a text is decoded too.
  await page.evaluate((text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([Uint8Array.from(atob(text), (c) => c.charCodeAt(0))], "dropped.inc"));
    document.getElementById("reverse-title").dispatchEvent(new DragEvent("drop", {dataTransfer: transfer, bubbles: true}));
  }, include.toString("base64"));
  await until(page, () => document.querySelector("#results a[download]")?.download === "dropped");
  await page.click("#results a[download]");
  assert.ok((await waitForDownload(downloads, "dropped")).equals(bytes), "decoded bytes of the dropped text");

  const broken = Buffer.from(include.toString("latin1").replace(/(\r?\n[^\r\n]*?)\$?[0-9A-F]{2}h?,/, "$1zz,"), "latin1");
  assert.ok(!broken.equals(include));
  await (await page.$("#decodePick")).uploadFile(scratchFile("bad.inc", broken));
  await until(page, () => !document.getElementById("message").hidden);
  const decodeWant = native([...args, "--decode", "-o", "-", "bad.inc"], {"bad.inc": broken, "vxt.ini": kSettings});
  assert.notEqual(decodeWant.status, 0);
  assert.equal(await messageOf(page), stderrMessage(decodeWant.stderr));
  assert.match(await messageOf(page), /^bad\.inc:\d+:\d+: /);

  await (await page.$("#checkInput")).uploadFile(scratchFile("rom.bin", bytes));
  await (await page.$("#checkInclude")).uploadFile(scratchFile("rom.inc", include));
  await page.click("#check");
  await until(page, () => document.getElementById("message").classList.contains("good"));
  assert.equal(await messageOf(page), "rom.inc holds exactly the conversion of rom.bin.");

  await (await page.$("#checkInclude")).uploadFile(scratchFile("rom.inc", broken));
  await page.click("#check");
  await until(page, () => !document.getElementById("message").classList.contains("good") && !document.getElementById("message").hidden);
  const checkWant = native([...args, "--check", "rom.bin", "rom.inc"], {"rom.bin": bytes, "rom.inc": broken, "vxt.ini": kSettings});
  assert.equal(checkWant.status, 1);
  assert.equal(await messageOf(page), stderrMessage(checkWant.stderr));
});

test("a long conversion shows progress and can be cancelled", async () => {
  const {page} = site;
  await setControl(page, "style", "");
  await idle(page);
  await setControl(page, "base", "bin");
  await idle(page);
  // A gibibyte, held by the browser as one megabyte repeated; cancelled by the keyboard once
  // progress shows.
  const seen = await page.evaluate(async () => {
    const chunk = new Uint8Array(1 << 20).map((_, i) => (i * 31) & 255);
    window.voxtrelPage.convert([new File(new Array(1024).fill(chunk), "huge.bin")]);
    const progress = document.getElementById("progress");
    while (!(progress.value > 0)) await new Promise((resolve) => setTimeout(resolve, 20));
    const shown = {busy: !document.getElementById("busy").hidden, value: progress.value};
    document.getElementById("cancel").focus();
    return shown;
  });
  await page.keyboard.press("Enter");
  assert.ok(seen.busy && seen.value < 1, JSON.stringify(seen));
  await until(page, () => document.getElementById("status").textContent === "Cancelled.");
  assert.equal(await page.$eval("#busy", (e) => e.hidden && e.offsetHeight === 0), true);
  assert.equal(await page.$$eval("#results article", (a) => a.length), 0);
  // The page converts again afterwards.
  await (await page.$("#pick")).uploadFile(scratchFile("after.bin", Buffer.from("after")));
  await until(page, () => document.querySelector("#results a[download]")?.download === "after.inc");
});

test("bad input gets vxt's message in the page", async () => {
  const {page} = site;
  const bytes = Buffer.from("some bytes");
  const cases = [
    {controls: {perLine: "ten"}},
    {controls: {perLine: "0"}},
    {controls: {style: "c", base: "bin", binaryPrefix: "%"}},
    {controls: {style: "", offset: "x1"}},
    {controls: {style: "c", name: "9 lives"}},
  ];
  for (const c of cases) {
    await setControl(page, "style", c.controls.style ?? "");
    await idle(page);
    for (const [id, value] of Object.entries(c.controls)) if (id !== "style") await setControl(page, id, value);
    await idle(page);
    await (await page.$("#pick")).uploadFile(scratchFile("in.bin", bytes));
    await until(page, () => !document.getElementById("message").hidden);
    await idle(page);
    const args = await page.evaluate(() => window.voxtrelPage.flags());
    const want = native([...args, "-o", "-", "--", "in.bin"], {"in.bin": bytes, "vxt.ini": kSettings});
    assert.notEqual(want.status, 0, "vxt " + args.join(" "));
    assert.equal(await messageOf(page), stderrMessage(want.stderr), JSON.stringify(c));
    assert.equal(await page.$eval("#options", (e) => e.offsetHeight > 0), true);
    await setControl(page, "perLine", "8");
    await setControl(page, "offset", "");
    await setControl(page, "name", "");
  }

  // A file that went away after it was chosen.
  await setControl(page, "style", "");
  await idle(page);
  const gone = scratchFile("gone.bin", bytes);
  await (await page.$("#checkInput")).uploadFile(gone);
  fs.rmSync(gone);
  await page.evaluate(() => window.voxtrelPage.convert([document.getElementById("checkInput").files[0]]));
  await until(page, () => !document.getElementById("message").hidden);
  assert.match(await messageOf(page), /^cannot read: gone\.bin: /);

  // A settings file vxt cannot use for a style.
  await importSettings(page, kSettings + "[style broken]\r\nfrom=nothing\r\n", "odd.ini");
  await setControl(page, "style", "broken");
  await until(page, () => !document.getElementById("message").hidden);
  assert.match(await messageOf(page), /style broken is made from unknown style/);
  await importSettings(page, kSettings);
});

test("at desktop and phone width nothing runs off the side (and screenshots)", async () => {
  if (shots) fs.mkdirSync(shots, {recursive: true});
  const sizes = [
    ["web-desktop.png", {width: 1280, height: 900}],
    ["web-phone.png", {width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true}],
  ];
  for (const [name, viewport] of sizes) {
    const page = await browser.newPage();
    await page.setViewport(viewport);
    await page.goto("file://" + siteDir + "/index.html");
    await until(page, () => document.getElementById("status").textContent.startsWith("Ready"));
    await (await page.$("#pick")).uploadFile(scratchFile("sprite.bin", randomBytes(random(1), 4000)));
    await until(page, () => document.querySelector("#results a[download]")?.download === "sprite.inc");
    await idle(page);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), name);
    if (shots) {
      await page.screenshot({path: path.join(shots, name)});
      await page.screenshot({path: path.join(shots, name.replace(".png", "-full.png")), fullPage: true});
    }
    await page.close();
  }
});

test("every control is labelled and reached by Tab", async () => {
  const {page} = site;
  const unlabelled = await page.$$eval("input, select, button", (all) =>
    all.filter((e) => !(e.labels && e.labels.length) && !e.getAttribute("aria-label") && !e.textContent.trim())
      .map((e) => e.id || e.outerHTML.slice(0, 60)));
  assert.deepEqual(unlabelled, []);
  const wanted = await page.$$eval("form input, form select, form button", (all) => all.map((e) => e.id).filter(Boolean));
  await page.focus("body");
  const reached = new Set();
  for (let i = 0; i < 80; ++i) {
    await page.keyboard.press("Tab");
    reached.add(await page.evaluate(() => document.activeElement.id));
  }
  const missed = wanted.filter((id) => !reached.has(id) && !["lowercase"].includes(id));
  assert.deepEqual(missed, []);
  for (const id of ["pick", "decodePick", "checkInput", "checkInclude", "check"]) assert.ok(reached.has(id), id);
  // A hidden file input shows its focus on the label that stands for it.
  await page.focus("#pick");
  await page.keyboard.down("Shift");
  await page.keyboard.press("Tab");
  await page.keyboard.up("Shift");
  await page.keyboard.press("Tab");
  const outline = await page.$eval("label[for=pick]", (e) => getComputedStyle(e).outlineStyle);
  assert.equal(outline, "solid");
});

test("the page opened from its folder asks for its own files only", async () => {
  const {problems, requests} = site;
  const own = "file://" + siteDir + "/";
  const foreign = requests.filter((u) => !u.startsWith(own) && !u.startsWith("blob:") && !u.startsWith("data:"));
  assert.deepEqual(foreign, []);
  assert.deepEqual(problems, []);
});

test("served over HTTP it works and asks for its own files only", async () => {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
    const file = path.join(siteDir, path.normalize(name));
    if (!file.startsWith(siteDir) || !fs.existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    const types = {".html": "text/html", ".js": "text/javascript", ".css": "text/css"};
    res.writeHead(200, {"content-type": types[path.extname(file)] || "application/octet-stream"});
    res.end(fs.readFileSync(file));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}/`;
  try {
    const served = await openPage(origin);
    const {page} = served;
    await (await page.$("#pick")).uploadFile(scratchFile("served.bin", Buffer.from([0, 255, 16])));
    await until(page, () => document.querySelector("#results a[download]")?.download === "served.inc");
    const want = native(["--no-settings", "-o", "-", "served.bin"], {"served.bin": Buffer.from([0, 255, 16])});
    assert.equal(await page.$eval("#results pre", (e) => e.textContent), want.stdout.toString("utf8"));
    // Served, the text is a file of the origin's private file system.
    await page.click("#results a[download]");
    assert.ok((await waitForDownload(served.downloads, "served.inc")).equals(want.stdout));
    const foreign = served.requests.filter((u) => !u.startsWith(origin) && !u.startsWith("blob:") && !u.startsWith("data:"));
    assert.deepEqual(foreign, []);
    assert.deepEqual(served.problems, []);
    await page.close();
  } finally {
    server.close();
  }
});

// ---- Run them.
let failed = 0;
try {
  ({browser} = await launchChromium().then((b) => ((launchChromium.close = b.close), b)));
  site = await openPage("file://" + siteDir + "/index.html");
  for (const t of tests) {
    const started = Date.now();
    try {
      await t.fn();
      console.log(`ok   ${t.name} (${Date.now() - started} ms)`);
    } catch (e) {
      ++failed;
      console.log(`FAIL ${t.name}\n${e.stack || e}`);
    }
  }
} finally {
  if (launchChromium.close) await launchChromium.close();
  fs.rmSync(scratch, {recursive: true, force: true});
}
console.log(failed ? `${failed} of ${tests.length} failed` : `all ${tests.length} passed`);
process.exit(failed ? 1 : 0);
