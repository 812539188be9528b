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

function describe(error) {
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
    const result = viewer.open(path);
    postMessage({ type: "opened", id, result });
    for (let i = 0; i < result.sections.length; i++) {
      const svg = viewer.svg(i);
      const text = viewer.text(i);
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
