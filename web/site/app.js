// The page: its controls hold vxt's options, and every conversion, decoding, check and settings
// file goes through the engine in a worker (vxt_worker.js), which runs vxt itself over the
// page's files. The controls become vxt's flags, so that the page's text is vxt's.
"use strict";

(() => {
  const kPreviewBytes = 64 * 1024; // the text shown of each output; the download has all of it
  const kCopyLimit = 64 * 1024 * 1024; // larger texts are downloaded, not copied
  const kStoreKey = "voxtrel.page.v1";
  const $ = (id) => document.getElementById(id);

  // ---- The worker: calls by number, replaced by a new one when a run is cancelled.
  let worker = null;
  let nextId = 1;
  const pending = new Map();
  let workerReady = null;

  function startWorker() {
    const source = "(" + vxtWorkerMain.toString() + ")();";
    const url = URL.createObjectURL(new Blob([source], {type: "text/javascript"}));
    worker = new Worker(url);
    URL.revokeObjectURL(url);
    workerReady = new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        const data = event.data;
        if (data.ready) return resolve();
        if (data.failed) return reject(new Error(data.failed));
        const call = pending.get(data.id);
        if (!call) return;
        if (data.progress) return call.onProgress && call.onProgress(data.progress);
        pending.delete(data.id);
        if ("error" in data) call.reject(new Error(data.error));
        else call.resolve(data.result);
      };
    });
    worker.onerror = (event) => {
      event.preventDefault();
      failAll(new Error("the converter stopped: " + (event.message || "unknown error")));
    };
    workerReady.catch(() => {});
  }

  function failAll(error) {
    for (const call of pending.values()) call.reject(error);
    pending.clear();
  }

  function call(name, args = [], extra = {}, onProgress = null) {
    return workerReady.then(
      () =>
        new Promise((resolve, reject) => {
          const id = nextId++;
          pending.set(id, {resolve, reject, onProgress});
          worker.postMessage({id, call: name, args, ...extra});
        })
    );
  }

  function cancelWork() {
    worker.terminate();
    const cancelled = new Error("cancelled");
    cancelled.cancelled = true;
    failAll(cancelled);
    startWorker();
  }

  // ---- Settings: the imported vxt.ini (bytes) and the controls, kept in localStorage.
  let settingsBytes = null; // Uint8Array of vxt.ini, or null when none was imported
  let settingsName = "";
  let styleBase = {lowercase: false}; // what the stored options or the chosen style give

  const textControls = ["perLine", "prefix", "hexTemplate", "binaryPrefix", "decimalWidth",
    "start", "step", "name", "offset", "length", "maxLine"];
  const selectControls = ["base", "lineNumbers", "eol", "style"];
  const checkControls = ["array", "lowercase"];
  const webKeys = ["style", "name", "offset", "length", "eol", "lowercase", "maxline"];

  function toBase64(bytes) {
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(text);
  }
  function fromBase64(text) {
    const raw = atob(text);
    const bytes = new Uint8Array(raw.length);
    for (let i = 0; i < raw.length; ++i) bytes[i] = raw.charCodeAt(i);
    return bytes;
  }

  function lists() {
    const items = (select) => Array.from(select.options).slice(1).map((o) => o.value);
    return {prefixes: items($("prefixList")), hexTemplates: items($("hexTemplateList"))};
  }

  function state() {
    const s = {};
    for (const id of textControls) s[id] = $(id).value;
    for (const id of selectControls) s[id] = $(id).value;
    for (const id of checkControls) s[id] = $(id).checked;
    return Object.assign(s, lists());
  }

  function fillList(select, items, selected) {
    select.textContent = "";
    select.append(new Option("(list)", ""));
    for (const item of items) select.append(new Option(item === "" ? "(empty)" : item, item));
    select.value = items.includes(selected) ? selected : "";
  }

  function applyState(s) {
    for (const id of textControls) if (typeof s[id] === "string") $(id).value = s[id];
    for (const id of selectControls) {
      if (typeof s[id] === "string") {
        const select = $(id);
        select.value = s[id];
        if (select.value !== s[id]) select.value = select.options.length ? select.options[0].value : "";
      }
    }
    for (const id of checkControls) if (typeof s[id] === "boolean") $(id).checked = s[id];
    if (Array.isArray(s.prefixes)) fillList($("prefixList"), s.prefixes, $("prefix").value);
    if (Array.isArray(s.hexTemplates)) fillList($("hexTemplateList"), s.hexTemplates, $("hexTemplate").value);
    syncLowercase();
  }

  // The controls from the options that the engine gives for the settings and the style.
  function applyOptions(o) {
    applyState({
      base: o.base, perLine: String(o.perLine), prefix: o.prefix, prefixes: o.prefixes,
      hexTemplate: o.hexTemplate === null ? "" : o.hexTemplate, hexTemplates: o.hexTemplates,
      binaryPrefix: o.binaryPrefix, decimalWidth: String(o.decimalWidth),
      lineNumbers: o.lineNumbers, start: String(o.start), step: String(o.step), array: o.array,
      lowercase: o.lowercase, eol: o.eol, maxLine: o.maxLine ? String(o.maxLine) : "",
    });
    styleBase = {lowercase: o.lowercase};
    syncLowercase();
  }

  // vxt has no flag that turns a style's lower case off.
  function syncLowercase() {
    const box = $("lowercase");
    box.disabled = styleBase.lowercase;
    if (styleBase.lowercase) box.checked = true;
  }

  function save() {
    try {
      const stored = {state: state(), settings: settingsBytes ? toBase64(settingsBytes) : null, settingsName};
      localStorage.setItem(kStoreKey, JSON.stringify(stored));
    } catch (e) {
      // A browser that keeps nothing (private windows, storage off) still converts.
    }
  }

  function restore() {
    try {
      const stored = JSON.parse(localStorage.getItem(kStoreKey) || "null");
      if (!stored) return null;
      settingsBytes = stored.settings ? fromBase64(stored.settings) : null;
      settingsName = stored.settingsName || "";
      return stored.state || null;
    } catch (e) {
      return null;
    }
  }

  // ---- The flags of vxt that the controls stand for.
  function settingsFlags() {
    return settingsBytes ? ["--settings", "vxt.ini"] : ["--no-settings"];
  }

  function flags(s = state()) {
    const f = settingsFlags();
    if (s.style) f.push("--style", s.style);
    if (s.base) f.push("--base", s.base);
    f.push("--per-line", s.perLine.trim());
    f.push("--prefix", s.prefix);
    if (s.hexTemplate !== "") f.push("--hex-format", s.hexTemplate);
    f.push("--binary-prefix", s.binaryPrefix);
    f.push("--decimal-width", s.decimalWidth.trim());
    if (s.lineNumbers) f.push("--line-numbers", s.lineNumbers);
    f.push("--start", s.start.trim(), "--step", s.step.trim());
    f.push(s.array ? "--array" : "--no-array");
    if (s.lowercase) f.push("--lowercase");
    f.push("--eol", s.eol);
    if (s.maxLine.trim()) f.push("--max-line", s.maxLine.trim());
    if (s.name.trim()) f.push("--name", s.name.trim());
    if (s.offset.trim() && s.offset.trim() !== "0") f.push("--offset", s.offset.trim());
    if (s.length.trim()) f.push("--length", s.length.trim());
    return f;
  }

  // A page file's name as vxt reads it: "-" would be standard input.
  const pathOf = (file) => (file.name === "-" ? "./-" : file.name || "unnamed");

  // ---- Messages.
  function showMessage(text, good = false) {
    const box = $("message");
    box.textContent = text;
    box.classList.toggle("good", good);
    box.hidden = !text;
  }
  const vxtMessage = (errors) => errors.map((line) => line.replace(/^vxt: /, "")).join("\n");
  function setStatus(text) {
    $("status").textContent = text;
  }
  function formatSize(bytes) {
    if (bytes < 1024) return bytes + " bytes";
    const units = ["KiB", "MiB", "GiB", "TiB"];
    let value = bytes;
    let unit = -1;
    do {
      value /= 1024;
      ++unit;
    } while (value >= 1024 && unit < units.length - 1);
    return value.toFixed(value < 10 ? 2 : 1) + " " + units[unit] + " (" + bytes.toLocaleString("en") + " bytes)";
  }

  // ---- Runs with progress and cancel; one at a time.
  let busy = null;
  function runVxt(args, files, label, type = "text/plain") {
    $("busy").hidden = false;
    $("progress").value = 0;
    setStatus(label + "…");
    files = files.map((f) => ({...f, size: f.file.size}));
    const started = call("run", args,
      {files, settings: settingsBytes, previewBytes: kPreviewBytes, type},
      (p) => {
        $("progress").value = p.total ? p.done / p.total : 0;
        setStatus(label + ": " + Math.floor((100 * p.done) / Math.max(1, p.total)) + "%");
      });
    busy = started;
    return started.finally(() => {
      if (busy === started) {
        busy = null;
        $("busy").hidden = true;
      }
    });
  }

  let lastFiles = [];
  const downloads = [];

  function releaseDownloads() {
    for (const url of downloads.splice(0)) URL.revokeObjectURL(url);
    call("releaseOutputs").catch(() => {});
  }

  function previewText(preview, size) {
    let text = new TextDecoder("utf-8").decode(preview);
    if (preview.length < size) {
      const cut = text.lastIndexOf("\n");
      if (cut > 0) text = text.slice(0, cut + 1);
    }
    return text;
  }

  function showResult(title, name, output, kind) {
    const box = document.createElement("article");
    box.className = "result";
    box.setAttribute("aria-label", title);
    const heading = document.createElement("h3");
    heading.append(title);
    const size = document.createElement("span");
    size.className = "size";
    size.textContent = formatSize(output.size);
    heading.append(size);
    box.append(heading);

    const buttons = document.createElement("div");
    buttons.className = "buttons";
    const url = URL.createObjectURL(output.blob);
    downloads.push(url);
    const link = document.createElement("a");
    link.className = "button primary";
    link.href = url;
    link.download = name;
    link.textContent = "Download " + name;
    buttons.append(link);
    if (kind === "text") {
      const copy = document.createElement("button");
      copy.type = "button";
      copy.textContent = "Copy text";
      copy.addEventListener("click", () => copyText(output));
      buttons.append(copy);
    }
    box.append(buttons);

    if (kind === "text") {
      const shown = output.preview.length;
      if (shown < output.size) {
        const note = document.createElement("p");
        note.className = "note";
        note.textContent = "Showing the first " + formatSize(shown) + " of the text; the download holds all of it.";
        box.append(note);
      }
      const pre = document.createElement("pre");
      pre.tabIndex = 0;
      pre.setAttribute("aria-label", "Text of " + name);
      pre.textContent = previewText(output.preview, output.size);
      box.append(pre);
    }
    $("results").append(box);
  }

  async function copyText(output) {
    if (output.size > kCopyLimit) {
      showMessage("The text is " + formatSize(output.size) + ", too large for the clipboard: download it instead.");
      return;
    }
    try {
      const text = await output.blob.text();
      await navigator.clipboard.writeText(text);
      setStatus("Copied " + formatSize(output.size) + " to the clipboard.");
    } catch (e) {
      showMessage("The browser did not allow copying: " + e.message);
    }
  }

  async function convert(files) {
    if (!files.length) return;
    lastFiles = files;
    if (busy) cancelWork();
    const args = flags();
    releaseDownloads();
    $("results").textContent = "";
    showMessage("");
    const problems = [];
    for (const file of files) {
      const path = pathOf(file);
      let result;
      try {
        result = await runVxt([...args, "--output", "-", "--", path], [{path, file}], "Converting " + file.name);
      } catch (e) {
        if (e.cancelled) {
          setStatus("Cancelled.");
          return;
        }
        problems.push(e.message);
        continue;
      }
      if (result.exitCode !== 0) {
        problems.push(vxtMessage(result.errors) || "the conversion failed");
        continue;
      }
      const name = await call("outputName", [path]);
      showResult(file.name, name, result, "text");
    }
    showMessage(problems.join("\n"));
    setStatus(problems.length ? "" : files.length === 1 ? "Converted." : "Converted " + files.length + " files.");
  }

  async function decode(file) {
    if (busy) cancelWork();
    showMessage("");
    releaseDownloads();
    $("results").textContent = "";
    const path = pathOf(file);
    try {
      // Decoding reads whole texts: the slice is the conversion's.
      const args = flags({...state(), offset: "", length: ""});
      const result = await runVxt([...args, "--decode", "--output", "-", "--", path], [{path, file}], "Decoding " + file.name, "application/octet-stream");
      if (result.exitCode !== 0) {
        showMessage(vxtMessage(result.errors) || "the text does not decode");
        setStatus("");
        return;
      }
      const name = (await call("decodedName", [path])) || path + ".bin";
      showResult("Bytes of " + file.name, name, result, "bytes");
      setStatus("Decoded " + formatSize(result.size) + ".");
    } catch (e) {
      if (e.cancelled) setStatus("Cancelled.");
      else showMessage(e.message);
    }
  }

  async function check() {
    const input = $("checkInput").files[0];
    const include = $("checkInclude").files[0];
    if (!input || !include) {
      showMessage("Choose the input file and the include text to check.");
      return;
    }
    if (busy) cancelWork();
    showMessage("");
    const inputPath = pathOf(input);
    let includePath = pathOf(include);
    if (includePath === inputPath) includePath = "./" + includePath;
    try {
      const result = await runVxt([...flags(), "--check", "--", inputPath, includePath],
        [{path: inputPath, file: input}, {path: includePath, file: include}], "Checking");
      setStatus("");
      if (result.exitCode === 0) showMessage(include.name + " holds exactly the conversion of " + input.name + ".", true);
      else showMessage(vxtMessage(result.errors) || include.name + " differs");
    } catch (e) {
      if (e.cancelled) setStatus("Cancelled.");
      else showMessage(e.message);
    }
  }

  // ---- Settings files.
  async function refreshStyles(selected) {
    const select = $("style");
    select.textContent = "";
    select.append(new Option("(none: the options above)", ""));
    for (const style of builtInStyles) select.append(new Option(style.name + " — " + style.description, style.name));
    const users = settingsBytes ? await call("userStyles", [settingsBytes]) : [];
    for (const name of users) select.append(new Option(name + " — from " + settingsName, name));
    select.value = selected || "";
    if (select.value !== (selected || "")) select.value = "";
  }

  function showSettingsStatus() {
    $("settings-status").textContent = settingsBytes
      ? "Using the settings of " + settingsName + " (kept in this browser)."
      : "No settings file imported: the desktop program's initial values.";
    $("forgetSettings").disabled = !settingsBytes;
  }

  // Loads the controls from the settings and the style, as vxt would use them.
  async function loadOptions(style) {
    const args = settingsFlags();
    if (style) args.push("--style", style);
    const o = await call("options", [args, settingsBytes]);
    if (o.error) throw new Error(o.error);
    applyOptions(o);
  }

  async function importSettings(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    const previous = [settingsBytes, settingsName];
    settingsBytes = bytes;
    settingsName = file.name;
    try {
      const keys = await call("webKeys", [settingsBytes, webKeys]);
      await refreshStyles(keys.style || "");
      await loadOptions($("style").value);
      if ("name" in keys) $("name").value = keys.name;
      if ("offset" in keys) $("offset").value = keys.offset;
      if ("length" in keys) $("length").value = keys.length;
      if (keys.eol === "lf" || keys.eol === "crlf") $("eol").value = keys.eol;
      if ("maxline" in keys) $("maxLine").value = keys.maxline === "0" ? "" : keys.maxline;
      if (!styleBase.lowercase && "lowercase" in keys) $("lowercase").checked = keys.lowercase === "1";
      showSettingsStatus();
      save();
      showMessage("Imported " + file.name + ".", true);
      reconvert();
    } catch (e) {
      [settingsBytes, settingsName] = previous;
      showMessage("Cannot use " + file.name + ": " + e.message);
    }
  }

  async function exportSettings() {
    const s = state();
    const web = {style: s.style, name: s.name, offset: s.offset, length: s.length, eol: s.eol,
      lowercase: s.lowercase ? "1" : "0", maxline: s.maxLine};
    try {
      const bytes = await call("exportSettings", [settingsBytes, s, web]);
      const url = URL.createObjectURL(new Blob([bytes], {type: "text/plain"}));
      const link = document.createElement("a");
      link.href = url;
      link.download = "vxt.ini";
      document.body.append(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(url), 60000);
      setStatus("Exported vxt.ini.");
    } catch (e) {
      showMessage("Cannot export the settings: " + e.message);
    }
  }

  // ---- Wiring.
  let builtInStyles = [];
  let reconvertTimer = 0;
  function reconvert() {
    save();
    clearTimeout(reconvertTimer);
    reconvertTimer = setTimeout(() => {
      reconvertTimer = 0;
      convert(lastFiles).catch((e) => showMessage(e.message));
    }, 250);
  }

  function wire() {
    const form = $("options");
    form.addEventListener("submit", (e) => e.preventDefault());
    form.addEventListener("input", (event) => {
      const id = event.target.id;
      if (id === "importSettings" || id === "style" || id === "prefixList" || id === "hexTemplateList") return;
      reconvert();
    });
    for (const [list, field] of [["prefixList", "prefix"], ["hexTemplateList", "hexTemplate"]]) {
      $(list).addEventListener("change", () => {
        if ($(list).selectedIndex > 0) $(field).value = $(list).value;
        reconvert();
      });
      $(field).addEventListener("input", () => {
        const select = $(list);
        select.value = Array.from(select.options).some((o) => o.index > 0 && o.value === $(field).value) ? $(field).value : "";
      });
    }
    $("style").addEventListener("change", async () => {
      try {
        await loadOptions($("style").value);
        reconvert();
      } catch (e) {
        showMessage(e.message);
      }
    });
    $("importSettings").addEventListener("change", (e) => {
      const file = e.target.files[0];
      e.target.value = "";
      if (file) importSettings(file);
    });
    $("exportSettings").addEventListener("click", exportSettings);
    $("forgetSettings").addEventListener("click", async () => {
      settingsBytes = null;
      settingsName = "";
      await refreshStyles("");
      await loadOptions("");
      showSettingsStatus();
      reconvert();
    });
    $("pick").addEventListener("change", (e) => {
      const files = Array.from(e.target.files);
      e.target.value = "";
      convert(files).catch((err) => showMessage(err.message));
    });
    $("decodePick").addEventListener("change", (e) => {
      const file = e.target.files[0];
      e.target.value = "";
      if (file) decode(file);
    });
    $("check").addEventListener("click", check);
    $("cancel").addEventListener("click", () => {
      if (busy) cancelWork();
    });
    document.addEventListener("keydown", (e) => {
      if (e.key === "Escape" && busy) cancelWork();
    });
    // Files dropped on "Back to bytes" are decoded; anywhere else on the page, converted. The
    // zone that takes them shows it.
    const drop = $("drop");
    const reverse = $("reverse");
    const decodes = (e) => reverse.contains(e.target);
    document.addEventListener("dragover", (e) => {
      e.preventDefault();
      drop.classList.toggle("over", !decodes(e));
      reverse.classList.toggle("over", decodes(e));
    });
    document.addEventListener("dragleave", (e) => {
      if (!e.relatedTarget) {
        drop.classList.remove("over");
        reverse.classList.remove("over");
      }
    });
    document.addEventListener("drop", (e) => {
      e.preventDefault();
      drop.classList.remove("over");
      reverse.classList.remove("over");
      const files = Array.from(e.dataTransfer ? e.dataTransfer.files : []);
      if (!files.length) return;
      if (decodes(e)) decode(files[0]);
      else convert(files).catch((err) => showMessage(err.message));
    });
  }

  async function start() {
    window.addEventListener("unhandledrejection", (e) => {
      e.preventDefault();
      if (!(e.reason && e.reason.cancelled)) showMessage(String(e.reason && e.reason.message ? e.reason.message : e.reason));
    });
    window.addEventListener("error", (e) => {
      e.preventDefault();
      showMessage(e.message || "unexpected error");
    });
    wire();
    startWorker();
    const described = await call("describe");
    builtInStyles = described.styles;
    for (const element of document.querySelectorAll("[data-tooltip]")) {
      element.textContent = described.toolTips[element.dataset.tooltip] || "";
    }
    const stored = restore();
    await refreshStyles(stored ? stored.style : "");
    try {
      await loadOptions($("style").value);
    } catch (e) {
      showMessage(e.message);
    }
    if (stored) applyState(stored);
    showSettingsStatus();
    setStatus("Ready: drop or choose files.");
  }

  window.voxtrelPage = {flags, state, applyState, call, convert, decode, cancelWork,
    get busy() { return busy; }, settingsBytes: () => settingsBytes,
    // Nothing asked of the worker and no conversion waiting to start.
    get settled() { return pending.size === 0 && !reconvertTimer; }};
  start().catch((e) => showMessage("The converter could not start: " + e.message));
})();
