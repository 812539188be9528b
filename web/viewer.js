// The chart viewer page: takes the files the user gives (picker, folder,
// drag and drop), hands them to the decoding worker, and shows what comes
// back: the files, each section of the open one as a thumbnail, the
// selected section large (zoomed, panned, printed) with its text selectable
// and searchable, and the messages of the read.

const $ = (id) => document.getElementById(id);
const ui = {
  fileInput: $("file-input"), folderInput: $("folder-input"), cancel: $("cancel"), progress: $("progress"),
  drop: $("drop-zone"), messages: $("messages"), files: $("files"), sections: $("sections"),
  title: $("view-title"), canvas: $("canvas"), fit: $("zoom-fit"), one: $("zoom-one"),
  zoomIn: $("zoom-in"), zoomOut: $("zoom-out"), zoomLevel: $("zoom-level"),
  search: $("search"), searchCount: $("search-count"), svgButton: $("download-svg"), pngButton: $("download-png"),
  pngSize: $("png-size"), pngWidth: $("png-width"), print: $("print"), printAll: $("print-all"),
  printPages: $("print-pages"),
};

const KIND_LABELS = { chart3: "version 3.x chart", chart2: "version 2.x chart", presentation: "presentation" };

const state = {
  files: new Map(),   // path -> File, in the order given
  kinds: new Map(),   // path -> kind reported by the worker ("" when not a chart)
  open: null,         // path of the open file
  sections: [],       // {index, name, width, height, svg, text, url}
  sectionCount: 0,    // the sections the open file has, as the command counts them (a missing chart counts)
  selected: -1,
  job: 0,             // id of the last open request
  busy: false,
  views: new Map(),   // path -> {fit, zoom}: each file's zoom, kept while it is not open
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
    if (m.id === state.job && m.failed) onSectionFailed(m.index, m.failed);
    else if (m.id === state.job) onSection(m.index, m.svg, m.text);
    break;
  case "size":
    sizeAnswers.get(m.id)?.(m);
    sizeAnswers.delete(m.id);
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
      say("error", `${state.open ?? "The file"}: failed: ${m.message}. The page is ready for other files.`);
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
  for (const resolve of sizeAnswers.values()) resolve(null);
  sizeAnswers.clear();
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
  state.sectionCount = 0;
  state.selected = -1;
  ui.printAll.disabled = true;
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
  sayAll([...result.errors.map((e) => ["error", e]), ...result.warnings.map((w) => ["warning", w])]);
  state.sections = result.sections.map((s) => ({ ...s, svg: null, text: [], url: null }));
  state.sectionCount = result.sectionCount ?? 0;
  ui.progress.max = Math.max(1, state.sections.length);
  ui.progress.value = 0;
  renderSections();
  if (state.sections.length === 0) showSection(-1);
}

const utf8 = new TextDecoder();

function onSectionFailed(index, why) {
  say("error", why);
  ui.progress.value = index + 1;
  ui.sections.children[index]?.setAttribute("aria-busy", "false");
}

function onSection(index, bytes, text) {
  if (index === 0) performance.mark("hgf-first-section");
  const s = state.sections[index];
  s.svg = utf8.decode(bytes);
  s.text = text;
  s.url = URL.createObjectURL(new Blob([bytes], { type: "image/svg+xml" }));
  ui.progress.value = index + 1;
  const item = ui.sections.children[index];
  if (item) {
    showThumbnail(s, index, item.querySelector("img"), bytes);
    item.setAttribute("aria-busy", "false");
  }
  if (state.selected === -1 && index === 0) select(0);
  else if (index === state.selected) showSection(index);
  updateSearch();
}

// A thumbnail waits until the page is idle: the section shown comes first
// (the browser draws an SVG picture on the page's thread, and drawing the
// thumbnail of a drawing of 1500 elements at once put off the section's
// first frame by 150 ms).  A large section's is then drawn by the painter;
// the others as they scroll into view.  `bytes`: the SVG as UTF-8, when
// at hand.
function showThumbnail(s, index, img, bytes) {
  const large = countElements(s.svg, "\n<", LARGE_SECTION) >= LARGE_SECTION;
  requestIdleCallback(() => {
    if (state.sections[index] !== s) return;
    if (large) paintThumbnail(s, bytes ?? new TextEncoder().encode(s.svg), img);
    else img.src = s.url;
  }, { timeout: 2000 });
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

// How many lines of the SVG start with `start`, counted up to `most`.
function countElements(svg, start, most) {
  let n = 0;
  for (let at = svg.indexOf(start); at >= 0 && n < most; at = svg.indexOf(start, at + start.length)) n++;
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
    b.replaceChildren(breakable(path), kind === undefined ? "" : kind ? ` (${KIND_LABELS[kind] ?? "chart"})` : " (not a chart)");
    b.dataset.path = path;
    if (path === state.open) b.setAttribute("aria-current", "true");
    b.addEventListener("click", () => openFile(path));
    li.append(b);
    return li;
  }));
}

function sectionLabel(s, i) {
  // The section's own number and the file's count of them, the host's: a
  // presentation's chart that cannot be had leaves a gap and counts.
  const n = `Section ${s.index ?? i + 1} of ${state.sectionCount}`;
  return s.name ? `${n}: ${s.name}` : n;
}

// The section list, built a hundred entries at a time, so that a file of
// thousands of sections never holds the page up.
let listing = 0;  // counts the lists begun, to stop one being built in parts
function renderSections() {
  const token = ++listing;
  ui.sections.replaceChildren();
  let at = 0;
  const part = () => {
    if (token !== listing) return;
    const start = performance.now();
    const fragment = document.createDocumentFragment();
    while (at < state.sections.length && performance.now() - start < 8)
      for (const end = Math.min(state.sections.length, at + 100); at < end; at++) fragment.append(sectionItem(at));
    ui.sections.append(fragment);
    if (at < state.sections.length) setTimeout(part, 0);
    else if (at > 0) updateSearch();
  };
  part();
}

function sectionItem(i) {
  const s = state.sections[i];
  const li = document.createElement("li");
  li.id = `section-${i}`;
  li.setAttribute("role", "option");
  li.setAttribute("aria-selected", String(i === state.selected));
  li.setAttribute("aria-busy", String(!s.svg));
  li.dataset.index = String(i);
  const img = document.createElement("img");
  img.alt = "";
  // Drawn when scrolled into view: the browser draws an SVG picture on
  // the page's thread, and a file of thousands of sections would hold it.
  img.loading = "lazy";
  img.decoding = "async";
  img.width = 80;
  img.height = 60;
  const label = document.createElement("span");
  label.className = "label";
  label.append(breakable(sectionLabel(s, i)));
  li.append(img, label);
  li.addEventListener("click", () => select(i));
  if (s.svg) showThumbnail(s, i, img, null);
  return li;
}

function select(i) {
  if (i < 0 || i >= state.sections.length) return;
  state.selected = i;
  for (const li of ui.sections.children) li.setAttribute("aria-selected", String(Number(li.dataset.index) === i));
  ui.sections.setAttribute("aria-activedescendant", `section-${i}`);
  ui.sections.children[i]?.scrollIntoView({ block: "nearest" });
  showSection(i);
}

// ---- The selected section -------------------------------------------------------

function showSection(i) {
  const s = state.sections[i];
  ui.svgButton.disabled = ui.pngButton.disabled = ui.print.disabled = !(s && s.svg);
  ui.printAll.disabled = !state.sections.some((x) => x.svg);
  shown++;
  if (!s) {
    setTitle(state.open ? state.open : "No chart open");
    ui.canvas.replaceChildren();
    return;
  }
  setTitle(`${state.open}: ${sectionLabel(s, i)}`);
  if (!s.svg) {
    ui.canvas.replaceChildren();
    return;
  }
  const large = countElements(s.svg, "\n<text ", MANY_TEXTS) >= MANY_TEXTS;
  const sheet = large ? sheetInParts(s, sectionLabel(s, i)) : sheetOf(s, sectionLabel(s, i));
  if (sheet && (large || countElements(s.svg, "\n<", LARGE_SECTION) >= LARGE_SECTION)) sheet.dataset.large = "true";
  if (!sheet) {
    say("error", `${state.open}: section ${s.index ?? i + 1} could not be shown`);
    ui.canvas.replaceChildren();
    return;
  }
  // The view keeps its place: the same point of the page stays in the
  // middle when another section of the file is shown.
  if (preview) {
    clearTimeout(preview.timer);
    preview = null;
  }
  const centre = viewCentre();
  ui.canvas.replaceChildren(sheet);
  applyZoom(centre);
  if (!large) {
    updateSearch();
    performance.mark("hgf-shown");
  }
}

let shown = 0;  // counts the sections shown, so that a drawing built in parts stops when another is

// A section's SVG in a sheet of its page's size: the sheet clips whatever
// the drawing has outside its page, as the command's PNG does, at every
// zoom.  The SVG is parsed as markup of the page (the renderer writes plain
// SVG: elements, attributes and escaped text, never scripts), much faster
// than an XML parse and a deep import for large drawings.
// `prefix`, when given, goes before every id the drawing holds and every
// reference to one, so that many sections can be in the page at once.
function sheetOf(s, label, prefix = "") {
  const holder = document.createElement("div");
  let markup = s.svg.replace(/^<\?xml[^>]*\?>\s*/, "");
  if (prefix) markup = markup.replace(/ id="/g, ` id="${prefix}`).replace(/url\(#/g, `url(#${prefix}`).replace(/href="#/g, `href="#${prefix}`);
  holder.innerHTML = markup;
  const svg = holder.querySelector("svg");
  return svg ? sheetAround(svg, s, label) : null;
}

function sheetAround(svg, s, label) {
  svg.setAttribute("role", "img");
  svg.setAttribute("aria-label", label);
  const sheet = document.createElement("div");
  sheet.className = "sheet";
  sheet.style.setProperty("--ratio", String(s.width / s.height));
  sheet.append(svg);
  return sheet;
}

// The sheet of a section of many texts, its drawing added a few thousand
// elements at a time, so that the page keeps answering while the browser
// takes them in: the browser lays out each text of an SVG apart, and tens
// of thousands of them laid out at once held the page up for seconds.
// (Other large drawings go in at once: in parts they took several times
// as long to be shown whole, for far shorter holds.)  Each part is an SVG of its own laid over the ones before (the
// browser then lays out and paints only the new part), with the groups
// still open at its start opened again in it.  The renderer writes one
// element per line and a group's start and end on lines of their own;
// anything else is parsed whole.
// A text line whose transform only scales (evenly) and moves, written
// with the scale taken into its position and size instead: the same
// drawing, but the browser keeps one transform, and one piece of paint,
// for each text that has one, and tens of thousands of them made every
// frame of the page slow.  Any other line is kept as it is.
// (The renderer leaves out an x or y of 0, the default.)
const SCALED_TEXT = /^(<text [^>]*?) transform="matrix\(([-\d.e]+) 0 0 \2 ([-\d.e]+) ([-\d.e]+)\)"(?: x="0")?(?: y="([-\d.e]+)")?([^>]*?) font-size="([\d.e]+)"/;
function untransformed(line) {
  const m = line.match(SCALED_TEXT);
  if (!m || /(?:letter|word)-spacing|textLength|dx=|dy=|rotate=/.test(line)) return line;
  const [whole, head, k, e, f, y, middle, size] = m;
  if (/ [xy]="/.test(middle)) return line;  // a position of another form
  const scale = Number(k);
  if (!(scale > 0)) return line;
  return `${head} x="${e}" y="${Number(f) + scale * Number(y ?? 0)}"${middle} font-size="${scale * Number(size)}"` +
         line.slice(whole.length);
}

const PART_MS = 12;
const MANY_TEXTS = 20000;
function sheetInParts(s, label) {
  const lines = s.svg.split("\n");
  let at = lines[0].startsWith("<?xml") ? 1 : 0;
  const holder = document.createElement("div");
  holder.innerHTML = `${lines[at++] ?? ""}</svg>`;
  const first = holder.querySelector("svg");
  if (!first) return sheetOf(s, label);
  const sheet = sheetAround(first, s, label);
  const token = shown;
  let open = [];  // the groups open at the end of the last part
  let layer = null;
  const part = () => {
    if (token !== shown) return;
    const start = performance.now();
    if (layer === null) {
      layer = first;
    } else {
      layer = first.cloneNode(false);
      layer.removeAttribute("role");
      layer.removeAttribute("aria-label");
      layer.setAttribute("aria-hidden", "true");
      layer.classList.add("part");
    }
    const parents = [layer];
    for (const g of open) {
      const again = g.cloneNode(false);
      parents.at(-1).append(again);
      parents.push(again);
    }
    let batch = "";
    const flush = () => {
      if (batch) parents.at(-1).insertAdjacentHTML("beforeend", batch);
      batch = "";
    };
    while (at < lines.length && performance.now() - start < PART_MS) {
      for (const end = Math.min(lines.length, at + 500); at < end; at++) {
        const line = lines[at];
        const depth = (line.match(/<[A-Za-z]/g)?.length ?? 0) - (line.match(/<\//g)?.length ?? 0) - (line.match(/\/>/g)?.length ?? 0);
        if (depth === 0) {
          batch += line.startsWith("<text ") ? untransformed(line) : line;
        } else if (depth === 1 && /^<[A-Za-z][^<]*>$/.test(line)) {
          flush();
          const parent = parents.at(-1);
          parent.insertAdjacentHTML("beforeend", `${line}</${line.match(/^<([A-Za-z][\w:-]*)/)[1]}>`);
          parents.push(parent.lastElementChild);
        } else if (depth === -1 && /^<\/[\w:-]+>$/.test(line)) {
          flush();
          if (parents.length > 1) parents.pop();
        } else {
          if (token === shown) {
            const whole = sheetOf(s, label);
            if (whole) sheet.replaceWith(whole);
            applyZoom();
          }
          return;
        }
      }
      flush();
    }
    flush();
    open = parents.slice(1);
    if (layer !== first) sheet.append(layer);
    if (at < lines.length) {
      setTimeout(part, 0);
    } else {
      updateSearch();
      performance.mark("hgf-shown");
    }
  };
  part();
  return sheet;
}

function setTitle(text) { ui.title.replaceChildren(breakable(text)); }

// Text that may wrap after a path separator, a dot, a dash or an
// underscore, and not inside a word.
function breakable(text) {
  const out = document.createDocumentFragment();
  for (const part of text.split(/(?<=[/\\._\-:])/)) {
    if (out.childNodes.length) out.append(document.createElement("wbr"));
    out.append(part);
  }
  return out;
}

// ---- Zoom and pan -----------------------------------------------------------------
//
// The sheet is sized to the zoom and the browser draws the SVG at that
// size, so the picture is sharp at every zoom; the canvas scrolls it.  A
// file's zoom is kept while it is not open; "fit" follows the canvas's size.

const MIN_ZOOM = 0.1, MAX_ZOOM = 32;
const ZOOM_STEPS = [0.1, 0.125, 0.167, 0.25, 0.333, 0.5, 0.667, 0.75, 1, 1.25, 1.5, 2, 3, 4, 6, 8, 12, 16, 24, 32];

function view() {
  let v = state.views.get(state.open);
  if (!v) state.views.set(state.open, v = { fit: true, zoom: 1 });
  return v;
}

function shownSection() { return ui.canvas.querySelector(".sheet") ? state.sections[state.selected] : null; }

function fitZoom(s) {
  const pad = 16;
  const w = Math.max(1, ui.canvas.clientWidth - pad), h = Math.max(1, ui.canvas.clientHeight - pad);
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, Math.min(w / s.width, h / s.height)));
}

// The point of the page at the middle of the canvas, as fractions of the
// sheet, or null when nothing is shown.
function viewCentre() {
  const sheet = ui.canvas.querySelector(".sheet");
  if (!sheet) return null;
  const r = sheet.getBoundingClientRect(), c = ui.canvas.getBoundingClientRect();
  return { fx: (c.left + c.width / 2 - r.left) / r.width, fy: (c.top + c.height / 2 - r.top) / r.height,
           x: c.left + c.width / 2, y: c.top + c.height / 2 };
}

// Sizes the sheet to the file's zoom; `anchor` ({fx, fy, x, y}: the point
// at fractions fx, fy of the sheet) is brought to client point x, y.
function applyZoom(anchor = null) {
  const v = view();
  const s = shownSection();
  ui.fit.setAttribute("aria-pressed", String(v.fit));
  ui.one.setAttribute("aria-pressed", String(!v.fit && v.zoom === 1));
  if (!s) {
    ui.zoomLevel.value = v.fit ? "Fit" : percent(v.zoom);
    return;
  }
  const z = v.fit ? fitZoom(s) : v.zoom;
  const sheet = ui.canvas.querySelector(".sheet");
  sheet.style.width = `${s.width * z}px`;
  sheet.style.height = `${s.height * z}px`;
  ui.zoomLevel.value = percent(z);
  if (anchor && Number.isFinite(anchor.fx) && Number.isFinite(anchor.fy)) {
    const r = sheet.getBoundingClientRect();
    ui.canvas.scrollLeft += r.left + anchor.fx * r.width - anchor.x;
    ui.canvas.scrollTop += r.top + anchor.fy * r.height - anchor.y;
  }
}

function percent(z) { return `${Math.round(z * 100)} %`; }

function currentZoom() {
  const v = view(), s = shownSection();
  return v.fit && s ? fitZoom(s) : v.zoom;
}

// Zooms to z (clamped), keeping the page's point under client x, y (the
// canvas's middle when not given) where it is.
function zoomTo(z, x, y) {
  if (!Number.isFinite(z)) return;
  settlePreview();
  const sheet = ui.canvas.querySelector(".sheet");
  let anchor = null;
  if (sheet) {
    const c = ui.canvas.getBoundingClientRect();
    if (x === undefined) [x, y] = [c.left + c.width / 2, c.top + c.height / 2];
    const r = sheet.getBoundingClientRect();
    anchor = { fx: (x - r.left) / r.width, fy: (y - r.top) / r.height, x, y };
  }
  const v = view();
  v.fit = false;
  v.zoom = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
  applyZoom(anchor);
}

function zoomStep(direction) {
  const z = currentZoom();
  const next = direction > 0 ? ZOOM_STEPS.find((step) => step > z * 1.001) ?? MAX_ZOOM
                             : ZOOM_STEPS.findLast((step) => step < z / 1.001) ?? MIN_ZOOM;
  zoomTo(next);
}

function setZoom(fit) {
  settlePreview();
  const v = view();
  v.fit = fit;
  if (!fit) v.zoom = 1;
  applyZoom(fit ? null : viewCentre());
}

// A typed zoom level: "250", "250 %" or "2.5x".
function zoomTyped() {
  const text = ui.zoomLevel.value.trim().toLowerCase();
  const m = text.match(/^(\d+(?:[.,]\d+)?)\s*(%|x)?$/);
  if (text === "fit") setZoom(true);
  else if (m) zoomTo(Number(m[1].replace(",", ".")) / (m[2] === "x" ? 1 : 100));
  else applyZoom();
}

// A gesture's zoom, applied once a frame however many events come.  The
// browser lays a drawing out again at each zoom, which for a large one
// takes long: its sheet is scaled (which the browser does without laying
// it out) until the gesture has paused, and then drawn at the zoom.
let gesture = null;   // {z, x, y} waiting for the next frame
let preview = null;   // {zoom, k, tx, ty, sheet, x, y, fx, fy, timer}: a large sheet scaled meanwhile
function zoomSoon(z, x, y) {
  const waiting = gesture !== null;
  gesture = { z, x, y };
  if (waiting) return;
  requestAnimationFrame(() => {
    const { z: zoom, x: px, y: py } = gesture;
    gesture = null;
    const sheet = ui.canvas.querySelector(".sheet");
    if (sheet && sheet.dataset.large) previewZoom(sheet, zoom, px, py);
    else zoomTo(zoom, px, py);
  });
}

// Where the sheet's top left corner is on the screen, unscaled.
function sheetOrigin(sheet) {
  const c = ui.canvas.getBoundingClientRect();
  return { left: c.left + ui.canvas.clientLeft + sheet.offsetLeft - ui.canvas.scrollLeft,
           top: c.top + ui.canvas.clientTop + sheet.offsetTop - ui.canvas.scrollTop };
}

function previewZoom(sheet, z, x, y) {
  z = Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, z));
  if (!preview) preview = { zoom: currentZoom(), k: 1, tx: 0, ty: 0 };
  const o = sheetOrigin(sheet);
  // The sheet's point under x, y stays there.
  const px = (x - o.left - preview.tx) / preview.k, py = (y - o.top - preview.ty) / preview.k;
  preview.k = z / preview.zoom;
  preview.tx = x - o.left - preview.k * px;
  preview.ty = y - o.top - preview.k * py;
  Object.assign(preview, { sheet, x, y, fx: px / sheet.offsetWidth, fy: py / sheet.offsetHeight });
  sheet.style.transformOrigin = "0 0";
  sheet.style.transform = `translate(${preview.tx}px, ${preview.ty}px) scale(${preview.k})`;
  const v = view();
  v.fit = false;
  v.zoom = z;
  ui.zoomLevel.value = percent(z);
  ui.fit.setAttribute("aria-pressed", "false");
  clearTimeout(preview.timer);
  preview.timer = setTimeout(settlePreview, 250);
}

// Draws a scaled sheet at its zoom, the point under the gesture kept.
function settlePreview() {
  if (!preview) return;
  const { sheet, fx, fy, x, y, timer } = preview;
  clearTimeout(timer);
  preview = null;
  sheet.style.transform = "";
  applyZoom({ fx, fy, x, y });
}

// Ctrl+wheel (and a touchpad's pinch, which the browser sends as one)
// zooms around the pointer; the wheel alone scrolls.
function onWheel(e) {
  if (!e.ctrlKey && !e.metaKey) return;
  e.preventDefault();
  const lines = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;
  const from = gesture ? gesture.z : currentZoom();
  zoomSoon(Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, from * Math.exp(-e.deltaY * lines * 0.002))), e.clientX, e.clientY);
}

// Dragging pans; two fingers pinch.  A drag that starts on text selects it
// instead, with the mouse.
const pointers = new Map();  // pointerId -> {x, y}
let pinch = null;            // {distance, zoom} at the start of a pinch

function onPointerDown(e) {
  if (!ui.canvas.querySelector(".sheet")) return;
  const onText = e.pointerType === "mouse" && e.button === 0 && e.target instanceof Element && e.target.closest("text");
  if (onText || (e.pointerType === "mouse" && e.button !== 0 && e.button !== 1)) return;
  e.preventDefault();
  ui.canvas.setPointerCapture(e.pointerId);
  pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
  ui.canvas.classList.add("panning");
  if (pointers.size === 2) {
    const [a, b] = [...pointers.values()];
    pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y), zoom: currentZoom() };
  }
}

function onPointerMove(e) {
  const last = pointers.get(e.pointerId);
  if (!last) return;
  const before = [...pointers.values()];
  const mid0 = midpoint(before);
  pointers.set(e.pointerId, { x: e.clientX, y: e.clientY });
  const now = [...pointers.values()];
  const mid = midpoint(now);
  if (pinch && now.length === 2) {
    const distance = Math.hypot(now[0].x - now[1].x, now[0].y - now[1].y);
    if (pinch.distance > 0) zoomSoon(pinch.zoom * distance / pinch.distance, mid.x, mid.y);
  }
  ui.canvas.scrollLeft -= mid.x - mid0.x;
  ui.canvas.scrollTop -= mid.y - mid0.y;
}

function onPointerUp(e) {
  if (!pointers.delete(e.pointerId)) return;
  if (pointers.size < 2) pinch = null;
  if (pointers.size === 0) ui.canvas.classList.remove("panning");
}

function midpoint(points) {
  const n = points.length || 1;
  return { x: points.reduce((t, p) => t + p.x, 0) / n, y: points.reduce((t, p) => t + p.y, 0) / n };
}

// ---- Search ------------------------------------------------------------------------
//
// Case and accents are ignored: both the query and the text are taken
// apart (NFD), their combining marks dropped and their letters lowered,
// so "geneve" finds "Genève".  A match is marked on the text as drawn.

const MARKS = /\p{M}/gu;
const ASCII = /^[\x00-\x7f]*$/;
function fold(text) { return ASCII.test(text) ? text.toLowerCase() : text.normalize("NFD").replace(MARKS, "").toLowerCase(); }

// The folded text with, for each of its UTF-16 units, the unit of the
// original it comes from (and one past the end for the end).
function foldMapped(text) {
  let folded = "";
  const from = [];
  let at = 0;
  for (const ch of text) {
    const f = fold(ch);
    folded += f;
    for (let k = 0; k < f.length; k++) from.push(at);
    at += ch.length;
  }
  from.push(at);
  return { folded, from };
}

function query() { return fold(ui.search.value.trim()); }

// The folded strings of a section, made once.
function foldedText(s) {
  if (!s.folded) s.folded = s.text.map(fold);
  return s.folded;
}

function sectionMatches(s, q) { return foldedText(s).some((t) => t.includes(q)); }

// Marks every match of the query `q` in text element `t` with a box
// behind the matched characters, in the text's own coordinates; returns
// how many.
function mark(t, q) {
  const text = t.textContent;
  if (!fold(text).includes(q) || t.getAttribute("fill-opacity") === "0") return 0;
  const { folded, from } = foldMapped(text);
  let hits = 0;
  for (let at = folded.indexOf(q); at >= 0; at = folded.indexOf(q, at + q.length)) {
    const box = charactersBox(t, from[at], from[at + q.length]);
    if (!box) continue;
    const r = document.createElementNS("http://www.w3.org/2000/svg", "rect");
    r.setAttribute("class", "hit");
    for (const [k, v] of [["x", box.x], ["y", box.y], ["width", box.width], ["height", box.height]])
      r.setAttribute(k, String(v));
    if (t.hasAttribute("transform")) r.setAttribute("transform", t.getAttribute("transform"));
    r.setAttribute("stroke-width", String(box.height / 20));
    t.before(r);
    hits++;
  }
  t.classList.add("match");
  return hits;
}

function unmark() {
  for (const r of ui.canvas.querySelectorAll("rect.hit")) r.remove();
  for (const t of ui.canvas.querySelectorAll("text.match")) {
    t.classList.remove("match");
    if (t.classList.length === 0) t.removeAttribute("class");
  }
}

// The box of characters [start, end) of a text element (UTF-16 units), or
// of the whole element when the browser cannot say.
function charactersBox(t, start, end) {
  try {
    let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
    const n = t.getNumberOfChars();
    for (let i = start; i < Math.min(end, n); i++) {
      const e = t.getExtentOfChar(i);
      x0 = Math.min(x0, e.x); y0 = Math.min(y0, e.y);
      x1 = Math.max(x1, e.x + e.width); y1 = Math.max(y1, e.y + e.height);
    }
    if (x1 > x0 && y1 > y0) return { x: x0, y: y0, width: x1 - x0, height: y1 - y0 };
  } catch { /* a character the browser did not lay out */ }
  const b = t.getBBox();
  return b.width > 0 ? b : null;
}

// Once per frame however many sections arrive meanwhile.
let searchQueued = false;
function updateSearch() {
  if (searchQueued) return;
  searchQueued = true;
  requestAnimationFrame(() => {
    searchQueued = false;
    searchNow();
  });
}

// The sections holding the query are marked in the list at once; its
// matches in the section shown are marked a few thousand texts at a time,
// and counted when all are.
let searching = 0;  // counts the searches begun, to stop one marking in parts
function searchNow() {
  const token = ++searching;
  unmark();
  const q = query();
  let sections = 0;
  state.sections.forEach((s, i) => {
    const found = !!q && sectionMatches(s, q);
    if (found) sections++;
    ui.sections.children[i]?.classList.toggle("matched", found);
  });
  if (!q) {
    ui.searchCount.textContent = "";
    return;
  }
  const shownHere = shownSection();
  const texts = shownHere && sectionMatches(shownHere, q) ? [...ui.canvas.querySelectorAll("text")] : [];
  let at = 0, hits = 0;
  const part = () => {
    if (token !== searching) return;
    const start = performance.now();
    while (at < texts.length && performance.now() - start < 10)
      for (const end = Math.min(texts.length, at + 200); at < end; at++) hits += mark(texts[at], q);
    if (at < texts.length) setTimeout(part, 0);
    else ui.searchCount.textContent = `${hits} here, in ${sections} of ${state.sections.length} sections`;
  };
  part();
}

function nextMatch(step) {
  const q = query();
  const n = state.sections.length;
  if (!q || n === 0) return;
  for (let k = 1; k <= n; k++) {
    const i = (state.selected + step * k + n * k) % n;
    if (sectionMatches(state.sections[i], q)) { select(i); return; }
  }
}

// ---- Downloads --------------------------------------------------------------------

// The name the command gives the download, from the host's output plan.
function outputName(ext) {
  return state.sections[state.selected]?.names?.[ext] ?? `chart.${ext}`;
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

// The size the command gives the section's PNG at the chosen dpi or width.
let sizes = 0;
const sizeAnswers = new Map();  // request id -> resolve
function pngSize(index) {
  const choice = ui.pngSize.value;
  const width = choice === "width" ? Math.round(Number(ui.pngWidth.value)) : 0;
  if (choice === "width" && !(width >= 1 && width <= 16384)) return Promise.resolve(null);
  const id = `size-${++sizes}`;
  const answer = new Promise((resolve) => sizeAnswers.set(id, resolve));
  worker.postMessage({ type: "size", id, index, dpi: choice === "width" ? 96 : Number(choice), width });
  return answer;
}

async function downloadPng() {
  const index = state.selected;
  const s = state.sections[index];
  if (!s || !s.svg) return;
  const name = outputName("png");
  const size = await pngSize(index);
  if (!size || !size.width) {
    say("error", `${name}: give a width from 1 to 16384 pixels`);
    return;
  }
  const css = await facesCss();
  const svg = s.svg.replace(/(<svg[^>]*>)/, `$1<defs><style>${css}</style></defs>`);
  const url = URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }));
  const img = new Image();
  img.onload = () => {
    URL.revokeObjectURL(url);
    const canvas = document.createElement("canvas");
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext("2d");
    if (!ctx) {
      say("error", `${name}: the picture is too large to save as PNG here`);
      return;
    }
    ctx.drawImage(img, 0, 0, size.width, size.height);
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

// ---- Print -------------------------------------------------------------------------
//
// The print stylesheet leaves the interface off paper: "Print" prints the
// selected section alone, scaled to the page; "Print all" every section of
// the file, one a page.

function printAll() {
  const sheets = [];
  state.sections.forEach((s, i) => {
    const sheet = s.svg && sheetOf(s, sectionLabel(s, i), `print${i + 1}-`);
    if (sheet) sheets.push(sheet);
  });
  if (sheets.length === 0) return;
  ui.printPages.replaceChildren(...sheets);
  document.body.classList.add("print-all");
  window.print();
}

// The browser may head each sheet of paper with the page's title: the
// file's name then, rather than the viewer's.
let pageTitle = document.title;
window.addEventListener("beforeprint", () => {
  pageTitle = document.title;
  if (state.open) document.title = state.open;
});

window.addEventListener("afterprint", () => {
  document.title = pageTitle;
  document.body.classList.remove("print-all");
  ui.printPages.replaceChildren();
});

// ---- Messages and progress ----------------------------------------------------------

let saying = 0;  // counts the lists of messages cleared, to stop one being added in parts
function clearMessages() {
  saying++;
  ui.messages.replaceChildren();
}

function message(kind, text) {
  const p = document.createElement("p");
  p.className = kind;
  p.textContent = (kind === "error" ? "Error: " : kind === "warning" ? "Warning: " : kind === "verdict" ? "This file is " : "") + text;
  return p;
}

function say(kind, text) { ui.messages.append(message(kind, text)); }

// Many messages ([kind, text] pairs) are added a few hundred at a time, so
// that tens of thousands of warnings never hold the page up; past the
// first MESSAGES_SHOWN they are counted.
const MESSAGES_SHOWN = 1000;
function sayAll(list) {
  const token = saying;
  const shownCount = Math.min(list.length, MESSAGES_SHOWN);
  let at = 0;
  const part = () => {
    if (token !== saying) return;
    const start = performance.now();
    const fragment = document.createDocumentFragment();
    while (at < shownCount && performance.now() - start < 8)
      for (const end = Math.min(shownCount, at + 100); at < end; at++) fragment.append(message(...list[at]));
    if (at === shownCount && list.length > shownCount) {
      const more = list.length - shownCount;
      fragment.append(message("info", `…and ${more.toLocaleString("en")} more ${more === 1 ? "message" : "messages"}`));
    }
    ui.messages.append(fragment);
    if (at < shownCount) setTimeout(part, 0);
  };
  part();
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
ui.zoomIn.addEventListener("click", () => zoomStep(1));
ui.zoomOut.addEventListener("click", () => zoomStep(-1));
ui.zoomLevel.addEventListener("change", zoomTyped);
ui.zoomLevel.addEventListener("keydown", (e) => { if (e.key === "Enter") { e.preventDefault(); zoomTyped(); } });
ui.canvas.addEventListener("wheel", onWheel, { passive: false });
ui.canvas.addEventListener("pointerdown", onPointerDown);
ui.canvas.addEventListener("pointermove", onPointerMove);
ui.canvas.addEventListener("pointerup", onPointerUp);
ui.canvas.addEventListener("pointercancel", onPointerUp);
new ResizeObserver(() => { if (view().fit) applyZoom(); }).observe(ui.canvas);
ui.pngSize.addEventListener("change", () => { ui.pngWidth.hidden = ui.pngSize.value !== "width"; });
ui.print.addEventListener("click", () => window.print());
ui.printAll.addEventListener("click", printAll);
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

// Shortcuts outside text fields: f fit, 1 one to one, + and - zoom, / find,
// n and p the next and previous section with a match, Escape stops a read.
document.addEventListener("keydown", (e) => {
  if (e.key === "Escape" && state.busy) { cancel(); return; }
  if (e.target instanceof HTMLInputElement || e.target instanceof HTMLSelectElement || e.ctrlKey || e.metaKey || e.altKey) return;
  if (e.key === "f") setZoom(true);
  else if (e.key === "1") setZoom(false);
  else if (e.key === "+" || e.key === "=") zoomStep(1);
  else if (e.key === "-" || e.key === "_") zoomStep(-1);
  else if (e.key === "/") { e.preventDefault(); ui.search.focus(); }
  else if (e.key === "n") nextMatch(1);
  else if (e.key === "p") nextMatch(-1);
});

startWorker();
