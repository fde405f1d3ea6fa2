import fs from "node:fs"; import path from "node:path"; import http from "node:http";
const {launchChromium} = await import(path.resolve("web/test/browser.mjs"));
const [siteDir, input] = process.argv.slice(2);
const {browser, close} = await launchChromium();
try {
  const page = await browser.newPage();
  const server = http.createServer((req, res) => {
    const file = path.join(path.resolve(siteDir), new URL(req.url, "http://x").pathname.slice(1) || "index.html");
    if (!fs.existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, {"content-type": file.endsWith(".js") ? "text/javascript" : "text/html"}); res.end(fs.readFileSync(file));
  });
  await new Promise((r) => server.listen(0, "127.0.0.1", r));
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await (await page.$("#checkInput")).uploadFile(path.resolve(input));
  const out = await page.evaluate(async () => {
    const code = `
    onmessage = async (e) => {
      const file = e.data; const r = [];
      const dir = await navigator.storage.getDirectory();
      for (const pre of [0, 1, 0, 1]) for (const mib of [4, 16]) {
        const h = await dir.getFileHandle("t" + mib, {create: true}); const a = await h.createSyncAccessHandle();
        const blk = mib << 20; const buf = new Uint8Array(blk); crypto.getRandomValues(buf.subarray(0, 65536)); let t = performance.now();
        let cap = 0;
        for (let at = 0; at < 328 << 20; at += blk) { if (pre && at + blk > cap) { cap = Math.max(2 * cap, 32 << 20); a.truncate(cap); } a.write(buf, {at}); }
        if (pre) a.truncate(328 << 20);
        a.flush(); a.close(); r.push("opfs pre=" + pre + " " + mib + " MiB: " + (performance.now() - t).toFixed(0));
        await dir.removeEntry("t" + mib);
      }
      postMessage(r);
    };`;
    const w = new Worker(URL.createObjectURL(new Blob([code])));
    const file = document.getElementById("checkInput").files[0];
    return await new Promise((res) => { w.onmessage = (e) => res(e.data); w.postMessage(file); });
  });
  console.log(out.join("\n"));
  server.close();
} finally { await close(); }
