// The page's worker: runs the module's calls one at a time. Messages from the page:
//   {id, call, args}       one of the module's calls (options, exportSettings, webKeys, ...)
//   {id, call: "run", args, files, settings, previewBytes}
//                          vxt over page files (File objects); what it writes to standard
//                          output becomes a Blob, and its first previewBytes a preview
// Answers: {id, result} or {id, error}; during a run also {id, progress: {done, total}}.
// Cancelling is the page's: it ends this worker and starts another.
"use strict";

const kReadBlock = 4 << 20; // the bytes read from a page file at a time
const kBlobPart = 4 << 20; // output gathered before it becomes one part of the Blob

let module = null;
const waiting = [];

// The files of the current run and a window onto the one read last.
let pageFiles = [];
let readCache = {id: -1, offset: 0, bytes: new Uint8Array(0)};
let progress = null;

function readPageFile(id, offset, view) {
  try {
    const file = pageFiles[id].file;
    let cache = readCache;
    if (cache.id !== id || offset < cache.offset || offset >= cache.offset + cache.bytes.length) {
      const end = Math.min(pageFiles[id].size, offset + Math.max(kReadBlock, view.length));
      const buffer = new FileReaderSync().readAsArrayBuffer(file.slice(offset, end));
      // A File keeps the size it had when it was chosen; fewer bytes mean that the file on the
      // disk went away or changed (Chromium then may give no bytes rather than an error).
      if (buffer.byteLength !== end - offset) return -1;
      cache = readCache = {id, offset, bytes: new Uint8Array(buffer)};
      if (progress) progress.read(id, end);
    }
    const start = offset - cache.offset;
    const count = Math.min(view.length, cache.bytes.length - start);
    view.set(cache.bytes.subarray(start, start + count));
    return count;
  } catch (e) {
    return -1; // vxt reports the file as unreadable
  }
}

// Standard output of a run: a Blob made of parts of kBlobPart bytes, so that only one part is
// ever held here; the browser keeps the parts (and moves big ones to disk).
class OutputSink {
  constructor(previewBytes) {
    this.parts = [];
    this.buffer = new Uint8Array(kBlobPart);
    this.used = 0;
    this.size = 0;
    this.preview = new Uint8Array(previewBytes);
    this.previewUsed = 0;
  }
  write(view) {
    if (this.previewUsed < this.preview.length) {
      const n = Math.min(view.length, this.preview.length - this.previewUsed);
      this.preview.set(view.subarray(0, n), this.previewUsed);
      this.previewUsed += n;
    }
    let at = 0;
    while (at < view.length) {
      const n = Math.min(view.length - at, this.buffer.length - this.used);
      this.buffer.set(view.subarray(at, at + n), this.used);
      this.used += n;
      at += n;
      if (this.used === this.buffer.length) this.flush();
    }
    this.size += view.length;
    return true;
  }
  flush() {
    if (this.used === 0) return;
    this.parts.push(new Blob([this.buffer.subarray(0, this.used)]));
    this.used = 0;
  }
  finish(type) {
    this.flush();
    const blob = new Blob(this.parts, {type});
    this.parts = [];
    return {blob, size: this.size, preview: this.preview.slice(0, this.previewUsed)};
  }
}

let sink = null;
function writeOutput(view) {
  return sink ? sink.write(view) : true;
}

function run(id, message) {
  // The sizes the page saw: a file that went away since may arrive here as an empty one.
  pageFiles = message.files.map((f) => ({file: f.file, size: f.size ?? f.file.size}));
  // A file that went away after it was chosen may show as empty: one that cannot be read is
  // handed to vxt as a byte that fails to read, so that vxt reports it instead of converting
  // nothing.
  for (const f of pageFiles) {
    if (f.size !== 0) continue;
    try {
      new FileReaderSync().readAsArrayBuffer(f.file);
    } catch (e) {
      f.size = 1;
    }
  }
  readCache = {id: -1, offset: 0, bytes: new Uint8Array(0)};
  const total = pageFiles.reduce((sum, f) => sum + f.size, 0);
  let lastPost = 0;
  progress = {
    read(fileId, end) {
      let done = end;
      for (let i = 0; i < fileId; ++i) done += pageFiles[i].size;
      const now = Date.now();
      if (now - lastPost > 100) {
        lastPost = now;
        self.postMessage({id, progress: {done, total}});
      }
    },
  };
  sink = new OutputSink(message.previewBytes || 0);
  const files = message.files.map((f, i) => ({path: f.path, id: i, size: pageFiles[i].size}));
  try {
    const answer = module.run(message.args, files, message.settings || null);
    const output = sink.finish(message.type || "text/plain");
    // The engine's memory, for the benchmark.
    return {exitCode: answer.exitCode, errors: answer.errors, wasmBytes: module.HEAPU8.length, ...output};
  } finally {
    sink = null;
    progress = null;
    pageFiles = [];
    readCache = {id: -1, offset: 0, bytes: new Uint8Array(0)};
  }
}

function answer(message) {
  const {id, call} = message;
  try {
    let result;
    if (call === "run") {
      result = run(id, message);
    } else if (call === "describe") {
      result = {styles: module.builtInStyles(), toolTips: module.toolTips()};
    } else if (typeof module[call] === "function" && call !== "run") {
      result = module[call](...message.args);
    } else {
      throw new Error("no such call: " + call);
    }
    self.postMessage({id, result});
  } catch (e) {
    self.postMessage({id, error: String(e && e.message ? e.message : e)});
  }
}

self.onmessage = (event) => {
  if (module) answer(event.data);
  else waiting.push(event.data);
};

createVxtModule({readPageFile, writeOutput})
  .then((m) => {
    module = m;
    self.postMessage({ready: true});
    for (const message of waiting.splice(0)) answer(message);
  })
  .catch((e) => self.postMessage({failed: String(e && e.message ? e.message : e)}));
