// The page's worker: runs the module's calls one at a time. Messages from the page:
//   {id, call, args}       one of the module's calls (options, exportSettings, webKeys, ...)
//   {id, call: "run", args, files, settings, previewBytes}
//                          vxt over page files (File objects); what it writes to standard
//                          output becomes a Blob, and its first previewBytes a preview
// Answers: {id, result} or {id, error}; during a run also {id, progress: {done, total}}.
// Cancelling is the page's: it ends this worker and starts another.
"use strict";

const kReadBlock = 16 << 20; // the bytes read from a page file at a time
const kBlobPart = 16 << 20; // output gathered before it becomes one part of the Blob
const kFileReserve = 32 << 20; // the least the output file is lengthened by ahead of its writes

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

// Standard output of a run, kept in one of two ways, neither of which holds the whole text here:
// - where the page's origin has a private file system (served over HTTP or HTTPS), the text is
//   written to a file there as it is made, and the download is that file;
// - elsewhere (a page opened from a folder has none), the text becomes a Blob made of parts of
//   kBlobPart bytes: only one part is ever held here, and the browser keeps the parts (moving
//   big ones to disk).
class OutputSink {
  constructor(previewBytes) {
    this.size = 0;
    this.preview = new Uint8Array(previewBytes);
    this.previewUsed = 0;
  }
  // Keeps the start of the text for the preview and hands view to keep(view), which tells
  // whether the bytes were kept.
  write(view) {
    if (this.previewUsed < this.preview.length) {
      const n = Math.min(view.length, this.preview.length - this.previewUsed);
      this.preview.set(view.subarray(0, n), this.previewUsed);
      this.previewUsed += n;
    }
    if (!this.keep(view)) return false;
    this.size += view.length;
    return true;
  }
  result(blob) {
    return {blob, size: this.size, preview: this.preview.slice(0, this.previewUsed)};
  }
}

// A Blob costs more the more parts it has: the engine's pieces are gathered into parts of
// kBlobPart bytes.
class BlobSink extends OutputSink {
  constructor(previewBytes) {
    super(previewBytes);
    this.parts = [];
    this.buffer = new Uint8Array(kBlobPart);
    this.used = 0;
  }
  keep(view) {
    let at = 0;
    while (at < view.length) {
      const n = Math.min(view.length - at, this.buffer.length - this.used);
      this.buffer.set(view.subarray(at, at + n), this.used);
      this.used += n;
      at += n;
      if (this.used === this.buffer.length) this.flush();
    }
    return true;
  }
  flush() {
    if (this.used === 0) return;
    this.parts.push(new Blob([this.buffer.subarray(0, this.used)]));
    this.used = 0;
  }
  async finish(type) {
    this.flush();
    const blob = new Blob(this.parts, {type});
    this.parts = [];
    return this.result(blob);
  }
  abandon() {
    this.parts = [];
  }
}

// The engine's pieces are written to the file as they come, straight from its memory. The file
// is lengthened ahead of the writes, doubling, and cut to the text's size at the end: each
// lengthening asks the browser for room, which costs far more than a write.
class FileSink extends OutputSink {
  constructor(previewBytes, handle, access) {
    super(previewBytes);
    this.handle = handle;
    this.access = access;
    this.written = 0;
    this.reserved = 0;
  }
  keep(view) {
    try {
      const end = this.written + view.length;
      if (end > this.reserved) {
        const reserved = Math.max(end, 2 * this.reserved, kFileReserve);
        try {
          this.access.truncate(reserved);
          this.reserved = reserved;
        } catch (e) {
          // Not that much room: lengthen the file only as far as the text goes.
          this.access.truncate(end);
          this.reserved = end;
        }
      }
      if (this.access.write(view, {at: this.written}) !== view.length) return false;
    } catch (e) {
      return false; // the disk or the origin's quota is full: vxt reports the write as failed
    }
    this.written += view.length;
    return true;
  }
  async finish(type) {
    // Closing makes the writes visible to getFile(); the file is only the download's source, so
    // it is not forced to the disk.
    let cut = true;
    try {
      this.access.truncate(this.written);
    } catch (e) {
      cut = false;
    }
    this.access.close();
    if (!cut) throw new Error("cannot write the text: the disk or the browser's storage is full");
    const file = await this.handle.getFile();
    return this.result(new Blob([file], {type}));
  }
  abandon() {
    try {
      this.access.close();
    } catch (e) {}
  }
}

// The folder of this worker's outputs in the origin's private file system; null where there is
// none. Outputs of visits more than a day old are removed when a worker starts.
let outputFolder = null;
let outputCount = 0;
const kOutputsName = "voxtrel-outputs";
async function openOutputFolder() {
  try {
    const root = await (await navigator.storage.getDirectory()).getDirectoryHandle(kOutputsName, {create: true});
    const now = Date.now();
    for await (const name of root.keys()) {
      const started = Number(name.split("-")[0]);
      if (!(now - started < 24 * 3600 * 1000)) await root.removeEntry(name, {recursive: true}).catch(() => {});
    }
    outputFolder = await root.getDirectoryHandle(now + "-" + Math.random().toString(36).slice(2), {create: true});
  } catch (e) {
    outputFolder = null;
  }
}

async function newSink(previewBytes) {
  if (outputFolder) {
    try {
      const handle = await outputFolder.getFileHandle("output-" + ++outputCount, {create: true});
      const access = await handle.createSyncAccessHandle();
      access.truncate(0);
      return new FileSink(previewBytes, handle, access);
    } catch (e) {
      // No room or no access: the Blob parts instead.
    }
  }
  return new BlobSink(previewBytes);
}

// Removes the files of earlier outputs, whose downloads the page no longer offers.
async function releaseOutputs() {
  if (!outputFolder) return true;
  for await (const name of outputFolder.keys()) await outputFolder.removeEntry(name).catch(() => {});
  return true;
}

let sink = null;
function writeOutput(view) {
  return sink ? sink.write(view) : true;
}

async function run(id, message) {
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
  sink = await newSink(message.previewBytes || 0);
  const files = message.files.map((f, i) => ({path: f.path, id: i, size: pageFiles[i].size}));
  let finished = false;
  try {
    const answer = module.run(message.args, files, message.settings || null);
    const output = await sink.finish(message.type || "text/plain");
    finished = true;
    // The engine's memory, for the benchmark.
    return {exitCode: answer.exitCode, errors: answer.errors, wasmBytes: module.HEAPU8.length, ...output};
  } finally {
    if (!finished && sink) sink.abandon();
    sink = null;
    progress = null;
    pageFiles = [];
    readCache = {id: -1, offset: 0, bytes: new Uint8Array(0)};
  }
}

async function answer(message) {
  const {id, call} = message;
  try {
    let result;
    if (call === "run") {
      result = await run(id, message);
    } else if (call === "releaseOutputs") {
      result = await releaseOutputs();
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

// One call at a time, in the order asked: a run waits for its output file, and nothing may come
// between.
let queue = Promise.resolve();
const enqueue = (message) => {
  queue = queue.then(() => answer(message));
};

self.onmessage = (event) => {
  if (module) enqueue(event.data);
  else waiting.push(event.data);
};

Promise.all([createVxtModule({readPageFile, writeOutput}), openOutputFolder()])
  .then(([m]) => {
    module = m;
    self.postMessage({ready: true});
    for (const message of waiting.splice(0)) enqueue(message);
  })
  .catch((e) => self.postMessage({failed: String(e && e.message ? e.message : e)}));
