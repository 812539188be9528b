// Where Chromium's time goes when the page shows a large SVG: each SVG
// given is put into the viewer's view as the page puts a section there,
// under a trace of the browser, and the work of the page's thread (parse,
// style, layout, pre-paint, paint, layerize) and of the raster threads is
// summed from the trace.  Not a test: figures for the README, as a table.
//
//   node web/bench/page-trace.mjs FILE.svg...   (WEB_DIR as for the tests)
//
//   ROUNDS          rounds per file, each in a fresh page (default 3)
//   CHROMIUM_FLAGS  more Chromium switches, e.g. "--num-raster-threads=8"
//   GPU=1           without --disable-gpu (the tests' and benchmark's default)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

import { launch, openViewer, serve } from "../tests/support.mjs";

const rounds = Number(process.env.ROUNDS ?? 3);
const flags = (process.env.CHROMIUM_FLAGS ?? "").split(" ").filter(Boolean);
const gpu = process.env.GPU === "1";
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Trace event names of each phase, on the page's thread.
const PHASES = {
  parse: ["ParseHTML"], style: ["UpdateLayoutTree"], layout: ["Layout"], prepaint: ["PrePaint"],
  paint: ["LocalFrameView::RunPaintLifecyclePhase"], layerize: ["Layerize"],
};
const CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "cc", "benchmark", "toplevel",
                    "blink.user_timing"];

async function traceOne(browser, context, origin, svg) {
  const page = await context.newPage();
  await page.goto(origin + "/index.html");
  await page.evaluate((text) => { window.hgfText = text; }, svg);
  const file = path.join(os.tmpdir(), `hgf-trace-${process.pid}.json`);
  await browser.startTracing(page, { categories: CATEGORIES, path: file });
  const shown = await page.evaluate(async () => {
    const t = performance.now();
    performance.mark("hgf-trace-start");
    const holder = document.createElement("div");
    holder.innerHTML = window.hgfText.replace(/^<\?xml[^>]*\?>\s*/, "");
    document.getElementById("canvas").replaceChildren(holder.querySelector("svg"));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    performance.mark("hgf-trace-end");
    return performance.now() - t;
  });
  // Raster goes on after the frame is sent; give it time to finish.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await browser.stopTracing();
  await page.close();
  const events = JSON.parse(fs.readFileSync(file, "utf8")).traceEvents;
  fs.rmSync(file, { force: true });
  const mark = (name) => events.find((e) => e.name === name && e.cat?.includes("blink.user_timing"));
  const start = mark("hgf-trace-start"), end = mark("hgf-trace-end");
  // The page's thread: the one that parsed.
  const main = events.find((e) => e.name === "ParseHTML" && e.ts >= start.ts);
  const onMain = (e) => e.ph === "X" && e.pid === main.pid && e.tid === main.tid && e.ts >= start.ts && e.ts <= end.ts;
  const out = { shown };
  for (const [phase, names] of Object.entries(PHASES))
    out[phase] = events.filter((e) => onMain(e) && names.includes(e.name)).reduce((n, e) => n + e.dur, 0) / 1000;
  const raster = events.filter((e) => e.ph === "X" && e.name === "DisplayItemList::Raster" && e.pid === main.pid && e.ts >= start.ts);
  out.raster = raster.reduce((n, e) => n + e.dur, 0) / 1000;
  out.rasterThreads = new Set(raster.map((e) => e.tid)).size;
  out.rasterEnd = raster.length ? (Math.max(...raster.map((e) => e.ts + e.dur)) - start.ts) / 1000 : 0;
  return out;
}

const { server, origin } = await serve();
const browser = await launch(flags, { gpu });
const { context } = await openViewer(browser, origin);
console.log(`Chromium switches: ${gpu ? "" : "--disable-gpu "}${flags.join(" ")}`);
console.log("| file | elements | shown (2 frames) | parse | style | layout | pre-paint | paint | layerize | raster (CPU, threads) | raster done |");
console.log("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|");
for (const file of process.argv.slice(2)) {
  const svg = fs.readFileSync(file, "utf8");
  const elements = (svg.match(/\n</g) ?? []).length;
  const runs = [];
  for (let i = 0; i < rounds; i++) runs.push(await traceOne(browser, context, origin, svg));
  const m = (key) => median(runs.map((r) => r[key])).toFixed(0);
  console.log(`| ${path.basename(file)} | ${elements} | ${m("shown")} ms | ${m("parse")} | ${m("style")} | ${m("layout")} | ` +
              `${m("prepaint")} | ${m("paint")} | ${m("layerize")} | ${m("raster")} (${m("rasterThreads")}) | ${m("rasterEnd")} ms |`);
}
await browser.close();
server.close();
