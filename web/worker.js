// The decoding side of the page: the filter and renderer in WebAssembly, run
// in a worker so that a large or damaged file never holds up the page.
//
// Messages in:  {type: "files", id, files: [{path, bytes}]}  add (or replace)
//                                                         files
//               {type: "clear"}                           forget every file
//               {type: "open", id, path}                  read one file
//               {type: "size", id, index, dpi, width}     a PNG's size in pixels
//                                                         for a section of the last open
// Messages out: {type: "ready"}
//               {type: "identified", id, kinds: {path: kind}}  what each file
//                                                         given is ("" not a chart)
//               {type: "opened", id, result}               the file's summary
//               {type: "section", id, index, svg, text}    one section drawn:
//                                                         svg as UTF-8 bytes
//               {type: "section", id, index, failed}      one that could not be
//               {type: "done", id}
//               {type: "size", id, width, height}
//               {type: "failed", id, message}              the module stopped; it
//                                                          is started afresh
import createViewer from "./hgfviewer.js";

const files = new Map();  // path -> Uint8Array, kept to refill a fresh module
let compiled = null;      // the WebAssembly.Module, compiled once
let viewer = null;

async function start() {
  if (!compiled) compiled = await WebAssembly.compileStreaming(fetch(new URL("hgfviewer.wasm", import.meta.url)));
  const module = await createViewer({
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance));
      return {};
    },
    print() {},
    printErr() {},
  });
  viewer = new module.Viewer();
  for (const [path, bytes] of files) viewer.addFile(path, bytes);
}

// The largest file the page reads.  Past it a drawing has hundreds of
// thousands of elements, which the browser can neither hold nor show in
// reasonable time; the command converts such files.
const PAGE_HOLDS = 8 << 20;

function megabytes(n) { return `${(n / (1 << 20)).toFixed(1)} MB`; }

function tooLarge(path, size) {
  return `${path}: failed: ${megabytes(size)}, more than the page can hold (files of up to ${megabytes(PAGE_HOLDS)}); ` +
         "convert it with the hgfilter command";
}

function describe(error) {
  if (typeof WebAssembly.Exception === "function" && error instanceof WebAssembly.Exception)
    return "the file needs more memory than the page can have";
  const text = error && error.message ? error.message : String(error);
  if (/memory|Cannot enlarge|out of bounds/i.test(text)) return "the file needs more memory than the page can have";
  return text;
}

async function handle(message) {
  switch (message.type) {
  case "files": {
    const kinds = {};
    for (const { path, bytes } of message.files) {
      const data = new Uint8Array(bytes);
      files.set(path, data);
      viewer.addFile(path, data);
      kinds[path] = viewer.identify(path);
    }
    postMessage({ type: "identified", id: message.id, kinds });
    break;
  }
  case "clear":
    files.clear();
    viewer.clearFiles();
    break;
  case "open": {
    const { id, path } = message;
    const size = files.get(path)?.length ?? 0;
    if (size > PAGE_HOLDS) {
      postMessage({ type: "opened", id, result: { recognised: false, kind: "", outcome: "failed", reasons: [],
                                                  errors: [tooLarge(path, size)], warnings: [], sections: [] } });
      postMessage({ type: "done", id });
      break;
    }
    const result = viewer.open(path);
    postMessage({ type: "opened", id, result });
    for (let i = 0; i < result.sections.length; i++) {
      let svg, text;
      try {
        svg = viewer.svg(i);
        text = viewer.text(i);
      } catch (error) {
        // A drawing too large for the module's memory: the other sections
        // are still shown.
        postMessage({ type: "section", id, index: i, svg: null, text: [],
                      failed: `${path}: section ${result.sections[i].index ?? i + 1} could not be drawn: ${describe(error)}; convert it with the hgfilter command` });
        continue;
      }
      postMessage({ type: "section", id, index: i, svg, text }, [svg.buffer]);
    }
    postMessage({ type: "done", id });
    break;
  }
  case "size": {
    const { id, index, dpi, width } = message;
    postMessage({ type: "size", id, ...viewer.pixelSize(index, dpi, width) });
    break;
  }
  }
}

// One message at a time, in order.
let queue = start().then(() => postMessage({ type: "ready" }),
                         (error) => postMessage({ type: "failed", id: null, message: describe(error) }));

self.onmessage = (event) => {
  const message = event.data;
  queue = queue.then(() => handle(message)).catch(async (error) => {
    postMessage({ type: "failed", id: message.id ?? null, message: describe(error) });
    // A trap leaves the module unusable: start a fresh one with the same files.
    try { await start(); } catch (e) { postMessage({ type: "failed", id: null, message: describe(e) }); }
  });
};
