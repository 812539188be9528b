// The chart viewer page: takes the files the user gives (picker, folder,
// drag and drop), hands them to the decoding worker, and shows what comes
// back: the files, each section of the open one as a thumbnail, the
// selected section large with its text selectable and searchable, and the
// messages of the read.

const $ = (id) => document.getElementById(id);
const ui = {
  fileInput: $("file-input"), folderInput: $("folder-input"), cancel: $("cancel"), progress: $("progress"),
  drop: $("drop-zone"), messages: $("messages"), files: $("files"), sections: $("sections"),
  title: $("view-title"), canvas: $("canvas"), fit: $("zoom-fit"), one: $("zoom-one"),
  search: $("search"), searchCount: $("search-count"), svgButton: $("download-svg"), pngButton: $("download-png"),
};

const KIND_LABELS = { chart3: "version 3.x chart", chart2: "version 2.x chart", presentation: "presentation" };

const state = {
  files: new Map(),   // path -> File, in the order given
  kinds: new Map(),   // path -> kind reported by the worker ("" when not a chart)
  open: null,         // path of the open file
  sections: [],       // {name, width, height, svg, text, url}
  selected: -1,
  job: 0,             // id of the last open request
  busy: false,
};

// ---- The worker -----------------------------------------------------------

let worker = null;
let ready = null;

function startWorker() {
  worker = new Worker(new URL("worker.js", import.meta.url), { type: "module" });
  ready = new Promise((resolve) => {
    worker.addEventListener("message", function first(event) {
      if (event.data.type === "ready" || event.data.type === "failed") {
        worker.removeEventListener("message", first);
        resolve();
      }
    });
  });
  worker.addEventListener("message", (event) => onWorkerMessage(event.data));
  worker.addEventListener("error", (event) => {
    event.preventDefault();
    say("error", `The page's decoder stopped: ${event.message || "unknown error"}. Give the files again.`);
    setBusy(false);
  });
}

// Sends the files to the worker; resolves once it has said what each is.
let batches = 0;
const pending = new Map();  // batch id -> resolve
async function sendFiles(paths) {
  const payload = [];
  for (const path of paths) payload.push({ path, bytes: await state.files.get(path).arrayBuffer() });
  await ready;
  const id = `files-${++batches}`;
  const done = new Promise((resolve) => pending.set(id, resolve));
  worker.postMessage({ type: "files", id, files: payload }, payload.map((f) => f.bytes));
  return done;
}

function onWorkerMessage(m) {
  switch (m.type) {
  case "identified":
    for (const [path, kind] of Object.entries(m.kinds)) state.kinds.set(path, kind);
    renderFiles();
    pending.get(m.id)?.();
    pending.delete(m.id);
    break;
  case "opened":
    if (m.id === state.job) onOpened(m.result);
    break;
  case "section":
    if (m.id === state.job) onSection(m.index, m.svg, m.text);
    break;
  case "done":
    if (m.id === state.job) {
      performance.mark("hgf-done");
      setBusy(false);
    }
    break;
  case "failed":
    if (pending.has(m.id)) {
      say("error", `The files given could not be taken in: ${m.message}`);
      pending.get(m.id)();
      pending.delete(m.id);
    } else if (m.id === null || m.id === state.job) {
      say("error", `${state.open ?? "The file"}: could not be read: ${m.message}. The page is ready for other files.`);
      setBusy(false);
    }
    break;
  }
}

// Stops whatever the worker is doing: a fresh one takes the same files,
// and whatever is opened next waits until it has them.
let stops = 0;
let filesResent = Promise.resolve();
async function cancel() {
  worker.terminate();
  stops++;
  for (const resolve of pending.values()) resolve();
  pending.clear();
  state.job++;
  setBusy(false);
  say("info", `Stopped reading ${state.open ?? "the file"}.`);
  startWorker();
  filesResent = sendFiles([...state.files.keys()]);
  await filesResent;
}

// ---- Files given --------------------------------------------------------------

async function giveFiles(entries) {
  if (entries.length === 0) return;
  clearMessages();
  const paths = [];
  for (const { path, file } of entries) {
    state.files.set(path, file);
    state.kinds.delete(path);
    paths.push(path);
  }
  renderFiles();
  // Then the first presentation or chart of what was just given opens,
  // unless the read was stopped meanwhile.
  const stopsBefore = stops;
  await sendFiles(paths);
  if (stops !== stopsBefore) return;
  const sorted = [...paths].sort(comparePaths);
  const first = sorted.find((p) => state.kinds.get(p) === "presentation") ??
                sorted.find((p) => state.kinds.get(p)) ?? sorted[0];
  openFile(first);
}

function comparePaths(a, b) { return a.localeCompare(b, undefined, { numeric: true, sensitivity: "base" }); }

async function openFile(path) {
  state.open = path;
  const job = ++state.job;
  for (const s of state.sections) {
    if (s.url) URL.revokeObjectURL(s.url);
    if (s.thumbnail) URL.revokeObjectURL(s.thumbnail);
  }
  state.sections = [];
  state.selected = -1;
  clearMessages();
  renderFiles();
  renderSections();
  showSection(-1);
  setBusy(true);
  await filesResent;
  if (job !== state.job) return;
  performance.mark("hgf-open");
  worker.postMessage({ type: "open", id: job, path });
}

function onOpened(result) {
  // The host's verdict, in the command's words: shown unless clean.
  if (result.outcome && result.outcome !== "clean") {
    const kinds = [...new Set((result.reasons || []).map((r) => r.kind))];
    say("verdict", kinds.length ? `${result.outcome} (${kinds.join(", ")})` : result.outcome);
    ui.messages.lastChild.dataset.outcome = result.outcome;
  }
  for (const e of result.errors) say("error", e);
  for (const w of result.warnings) say("warning", w);
  state.sections = result.sections.map((s) => ({ ...s, svg: null, text: [], url: null }));
  ui.progress.max = Math.max(1, state.sections.length);
  ui.progress.value = 0;
  renderSections();
  if (state.sections.length === 0) showSection(-1);
}

const utf8 = new TextDecoder();

function onSection(index, bytes, text) {
  if (index === 0) performance.mark("hgf-first-section");
  const s = state.sections[index];
  s.svg = utf8.decode(bytes);
  s.text = text;
  s.url = URL.createObjectURL(new Blob([bytes], { type: "image/svg+xml" }));
  ui.progress.value = index + 1;
  const item = ui.sections.children[index];
  if (item) {
    // Thumbnails wait until the page is idle: the section shown comes first.
    const img = item.querySelector("img");
    const large = countElements(s.svg) >= LARGE_SECTION;
    requestIdleCallback(() => {
      if (state.sections[index] !== s) return;
      if (large) paintThumbnail(s, bytes, img);
      else img.src = s.url;
    }, { timeout: 2000 });
    item.setAttribute("aria-busy", "false");
  }
  if (state.selected === -1 && index === 0) select(0);
  else if (index === state.selected) showSection(index);
  updateSearch();
}

// ---- Thumbnails of large sections ----------------------------------------------
//
// The browser draws an SVG picture on the page's thread: for a section of
// tens of thousands of elements that holds the page up for seconds.  Such
// a section's thumbnail is drawn by the painter worker (painter.js) instead;
// when it cannot draw the SVG, the browser does after all.

const LARGE_SECTION = 10000;
let painter = null;
const thumbnailQueue = [];  // {s, bytes, img} waiting for the painter, in order
let painting = null;        // the one it draws, with its id
let thumbnails = 0;

function countElements(svg) {
  let n = 0;
  for (let at = svg.indexOf("\n<"); at >= 0 && n < LARGE_SECTION; at = svg.indexOf("\n<", at + 2)) n++;
  return n;
}

function startPainter() {
  if (typeof OffscreenCanvas === "undefined") return;
  painter = new Worker(new URL("painter.js", import.meta.url), { type: "module" });
  painter.addEventListener("message", (event) => { if (event.data.id === painting?.id) thumbnailDone(event.data); });
  painter.addEventListener("error", (event) => {
    event.preventDefault();
    painter.terminate();
    painter = null;
    if (painting) thumbnailDone({ declined: "the painter stopped" });
  });
}

function paintThumbnail(s, bytes, img) {
  thumbnailQueue.push({ s, bytes, img });
  nextThumbnail();
}

// One at a time, so that the sections of a file closed meanwhile are
// never drawn.
function nextThumbnail() {
  while (!painting && thumbnailQueue.length) {
    const job = thumbnailQueue.shift();
    if (!state.sections.includes(job.s)) continue;
    if (!painter) startPainter();
    if (!painter) {
      job.img.src = job.s.url;
      continue;
    }
    // Twice the thumbnail's size in the list, for sharp screens.
    const k = Math.min(160 / job.s.width, 120 / job.s.height);
    painting = { ...job, id: ++thumbnails };
    painter.postMessage({ id: painting.id, svg: job.bytes, width: Math.max(1, Math.round(job.s.width * k)),
                          height: Math.max(1, Math.round(job.s.height * k)) });
  }
}

function thumbnailDone(answer) {
  const { s, img } = painting;
  painting = null;
  if (state.sections.includes(s)) {
    if (answer.png) {
      s.thumbnail = URL.createObjectURL(answer.png);
      img.src = s.thumbnail;
    } else {
      img.src = s.url;
    }
  }
  nextThumbnail();
}

// ---- Rendering the lists ------------------------------------------------------

function renderFiles() {
  ui.files.replaceChildren(...[...state.files.keys()].sort(comparePaths).map((path) => {
    const li = document.createElement("li");
    const b = document.createElement("button");
    b.type = "button";
    const kind = state.kinds.get(path);
    b.textContent = path + (kind === undefined ? "" : kind ? ` (${KIND_LABELS[kind] ?? "chart"})` : " (not a chart)");
    b.dataset.path = path;
    if (path === state.open) b.setAttribute("aria-current", "true");
    b.addEventListener("click", () => openFile(path));
    li.append(b);
    return li;
  }));
}

function sectionLabel(s, i) {
  // The section's own number: a presentation's chart that cannot be had
  // leaves a gap.
  const n = `Section ${s.index ?? i + 1} of ${state.sections.length}`;
  return s.name ? `${n}: ${s.name}` : n;
}

function renderSections() {
  ui.sections.replaceChildren(...state.sections.map((s, i) => {
    const li = document.createElement("li");
    li.id = `section-${i}`;
    li.setAttribute("role", "option");
    li.setAttribute("aria-selected", String(i === state.selected));
    li.setAttribute("aria-busy", "true");
    li.dataset.index = String(i);
    const img = document.createElement("img");
    img.alt = "";
    img.width = 80;
    img.height = 60;
    const label = document.createElement("span");
    label.className = "label";
    label.textContent = sectionLabel(s, i);
    li.append(img, label);
    li.addEventListener("click", () => select(i));
    return li;
  }));
}

function select(i) {
  if (i < 0 || i >= state.sections.length) return;
  state.selected = i;
  for (const li of ui.sections.children) li.setAttribute("aria-selected", String(Number(li.dataset.index) === i));
  ui.sections.setAttribute("aria-activedescendant", `section-${i}`);
  ui.sections.children[i].scrollIntoView({ block: "nearest" });
  showSection(i);
}

// ---- The selected section -------------------------------------------------------

function showSection(i) {
  const s = state.sections[i];
  ui.svgButton.disabled = ui.pngButton.disabled = !(s && s.svg);
  if (!s) {
    ui.title.textContent = state.open ? state.open : "No chart open";
    ui.canvas.replaceChildren();
    return;
  }
  ui.title.textContent = `${state.open}: ${sectionLabel(s, i)}`;
  if (!s.svg) {
    ui.canvas.replaceChildren();
    return;
  }
  // Parsed as markup of the page (the renderer writes plain SVG: elements,
  // attributes and escaped text, never scripts), much faster than an XML
  // parse and a deep import for large drawings.
  const holder = document.createElement("div");
  holder.innerHTML = s.svg.replace(/^<\?xml[^>]*\?>\s*/, "");
  const svg = holder.querySelector("svg");
  if (!svg) {
    say("error", `${state.open}: section ${i + 1} could not be shown`);
    ui.canvas.replaceChildren();
    return;
  }
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", sectionLabel(s, i));
  ui.canvas.replaceChildren(svg);
  updateSearch();
  performance.mark("hgf-shown");
}

function setZoom(fit) {
  ui.canvas.classList.toggle("fit", fit);
  ui.fit.setAttribute("aria-pressed", String(fit));
  ui.one.setAttribute("aria-pressed", String(!fit));
}

// ---- Search ------------------------------------------------------------------------

function query() { return ui.search.value.trim().toLocaleLowerCase(); }

// Marks every text element of the shown section holding the query with a
// box behind it, in the text's own coordinates.
function highlight() {
  for (const r of ui.canvas.querySelectorAll("rect.hit")) r.remove();
  const q = query();
  let hits = 0;
  if (!q) return 0;
  for (const t of ui.canvas.querySelectorAll("text")) {
    if (!t.textContent.toLocaleLowerCase().includes(q) || t.getAttribute("fill-opacity") === "0") continue;
    const box = t.getBBox();
    const r = document.createElementNS("http://www.w3.org/2000/svg", "rect");
    r.setAttribute("class", "hit");
    for (const [k, v] of [["x", box.x], ["y", box.y], ["width", box.width], ["height", box.height]])
      r.setAttribute(k, String(v));
    if (t.hasAttribute("transform")) r.setAttribute("transform", t.getAttribute("transform"));
    r.setAttribute("stroke-width", String(box.height / 20));
    t.before(r);
    t.classList.add("match");
    hits++;
  }
  return hits;
}

function updateSearch() {
  const q = query();
  const here = highlight();
  let sections = 0;
  state.sections.forEach((s, i) => {
    const found = !!q && s.text.some((t) => t.toLocaleLowerCase().includes(q));
    if (found) sections++;
    ui.sections.children[i]?.classList.toggle("matched", found);
  });
  ui.searchCount.textContent = q ? `${here} here, in ${sections} of ${state.sections.length} sections` : "";
}

function nextMatch(step) {
  const q = query();
  const n = state.sections.length;
  if (!q || n === 0) return;
  for (let k = 1; k <= n; k++) {
    const i = (state.selected + step * k + n * k) % n;
    if (state.sections[i].text.some((t) => t.toLocaleLowerCase().includes(q))) { select(i); updateSearch(); return; }
  }
}

// ---- Downloads --------------------------------------------------------------------

function outputName(ext) {
  const base = (state.open ?? "chart").split("/").pop();
  const stem = base.includes(".") ? base.slice(0, base.lastIndexOf(".")) : base;
  return (state.sections.length === 1 ? stem : `${stem}-${state.selected + 1}`) + "." + ext;
}

function save(blob, name) {
  const a = document.createElement("a");
  a.href = URL.createObjectURL(blob);
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 10000);
}

function downloadSvg() {
  const s = state.sections[state.selected];
  if (s && s.svg) save(new Blob([s.svg], { type: "image/svg+xml" }), outputName("svg"));
}

// The page's faces as CSS with data URLs: a picture of an SVG is drawn
// apart from the page and cannot use its fonts, so a PNG carries them.
let embeddedFaces = null;
function facesCss() {
  if (!embeddedFaces) {
    const faces = [["DejaVuSans.ttf", 400, "normal"], ["DejaVuSans-Bold.ttf", 700, "normal"],
                   ["DejaVuSans-Oblique.ttf", 400, "italic"], ["DejaVuSans-BoldOblique.ttf", 700, "italic"]];
    embeddedFaces = Promise.all(faces.map(async ([file, weight, style]) => {
      const blob = await (await fetch(new URL(`fonts/${file}`, import.meta.url))).blob();
      const url = await new Promise((resolve, reject) => {
        const reader = new FileReader();
        reader.onload = () => resolve(String(reader.result).replace(/^data:[^;,]*/, "data:font/ttf"));
        reader.onerror = () => reject(reader.error);
        reader.readAsDataURL(blob);
      });
      return `@font-face{font-family:"DejaVu Sans";src:url(${url});font-weight:${weight};font-style:${style}}`;
    })).then((rules) => rules.join(""), () => "");
  }
  return embeddedFaces;
}

async function downloadPng() {
  const s = state.sections[state.selected];
  if (!s || !s.svg) return;
  const name = outputName("png");
  const css = await facesCss();
  const svg = s.svg.replace(/(<svg[^>]*>)/, `$1<defs><style>${css}</style></defs>`);
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  const img = new Image();
  img.onload = () => {
    URL.revokeObjectURL(url);
    const canvas = document.createElement("canvas");
    canvas.width = s.width;
    canvas.height = s.height;
    canvas.getContext("2d").drawImage(img, 0, 0, s.width, s.height);
    canvas.toBlob((blob) => {
      if (blob) save(blob, name);
      else say("error", `${name}: the picture is too large to save as PNG here`);
    }, "image/png");
  };
  img.onerror = () => {
    URL.revokeObjectURL(url);
    say("error", `${name}: could not be drawn`);
  };
  img.src = url;
}

// ---- Messages and progress ----------------------------------------------------------

function clearMessages() { ui.messages.replaceChildren(); }

function say(kind, text) {
  const p = document.createElement("p");
  p.className = kind;
  p.textContent = (kind === "error" ? "Error: " : kind === "warning" ? "Warning: " : kind === "verdict" ? "This file is " : "") + text;
  ui.messages.append(p);
}

function setBusy(busy) {
  state.busy = busy;
  ui.progress.hidden = !busy;
  ui.cancel.hidden = !busy;
  document.body.setAttribute("aria-busy", String(busy));
  if (busy) ui.progress.removeAttribute("value");
}

// ---- Input: picker, folder, drag and drop -------------------------------------------

function fromInput(input, relative) {
  const entries = [...input.files].map((file) => ({ path: relative && file.webkitRelativePath ? file.webkitRelativePath : file.name, file }));
  input.value = "";
  return entries;
}

async function fromDrop(items) {
  const out = [];
  async function walk(entry) {
    if (entry.isFile) {
      const file = await new Promise((resolve, reject) => entry.file(resolve, reject));
      out.push({ path: entry.fullPath.replace(/^\/+/, ""), file });
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
        if (batch.length === 0) break;
        for (const e of batch) await walk(e);
      }
    }
  }
  const roots = [...items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
  for (const e of roots) await walk(e);
  return out;
}

ui.fileInput.addEventListener("change", () => giveFiles(fromInput(ui.fileInput, false)));
ui.folderInput.addEventListener("change", () => giveFiles(fromInput(ui.folderInput, true)));
document.addEventListener("dragover", (e) => { e.preventDefault(); ui.drop.classList.add("dragging"); });
document.addEventListener("dragleave", (e) => { if (!e.relatedTarget) ui.drop.classList.remove("dragging"); });
document.addEventListener("drop", async (e) => {
  e.preventDefault();
  ui.drop.classList.remove("dragging");
  const entries = e.dataTransfer.items && e.dataTransfer.items.length
    ? await fromDrop(e.dataTransfer.items)
    : [...e.dataTransfer.files].map((file) => ({ path: file.name, file }));
  giveFiles(entries);
});

ui.cancel.addEventListener("click", cancel);
ui.fit.addEventListener("click", () => setZoom(true));
ui.one.addEventListener("click", () => setZoom(false));
ui.svgButton.addEventListener("click", downloadSvg);
ui.pngButton.addEventListener("click", downloadPng);
ui.search.addEventListener("input", updateSearch);
ui.search.addEventListener("keydown", (e) => {
  if (e.key === "Enter") { e.preventDefault(); nextMatch(e.shiftKey ? -1 : 1); }
});

// The section list as a listbox: arrows, Home and End move the selection.
ui.sections.addEventListener("keydown", (e) => {
  const n = state.sections.length;
  if (n === 0) return;
  const moves = { ArrowDown: state.selected + 1, ArrowRight: state.selected + 1, ArrowUp: state.selected - 1,
                  ArrowLeft: state.selected - 1, Home: 0, End: n - 1 };
  if (e.key in moves) {
    e.preventDefault();
    select(Math.min(n - 1, Math.max(0, moves[e.key])));
  }
});

// Shortcuts outside text fields: f fit, 1 one to one, / find, n and p the
// next and previous section with a match, Escape stops a read.
document.addEventListener("keydown", (e) => {
  if (e.key === "Escape" && state.busy) { cancel(); return; }
  if (e.target instanceof HTMLInputElement || e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.key === "f") setZoom(true);
  else if (e.key === "1") setZoom(false);
  else if (e.key === "/") { e.preventDefault(); ui.search.focus(); }
  else if (e.key === "n") nextMatch(1);
  else if (e.key === "p") nextMatch(-1);
});

startWorker();
