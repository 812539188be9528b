// How long the page takes to show a generated chart, beside the native
// command's SVG conversion of the same file, and the size of the module.
// Not a test: figures for the README, printed as a table.
//
//   node web/bench/page-bench.mjs FOLDER...   (WEB_DIR, HGFILTER as for the tests)
//
// Each folder holds one generated file with what it names; the file timed
// is its presentation, or else its largest file.  With BASELINE_HGFILTER
// (another build's command) its SVG and this build's are also drawn alone
// in the page in turn, round by round, and compared; with BASELINE_WEB_DIR
// (another build of the page) the two pages show the file in turn, round
// by round.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import { giveFiles, hgfilter, launch, openViewer, serve, webDir } from "../tests/support.mjs";

const rounds = Number(process.env.ROUNDS ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The command's time, and the first SVG it wrote.
function nativeMs(file, command = hgfilter) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "hgf-bench-"));
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const t = process.hrtime.bigint();
    execFileSync(command, ["convert", file, "-o", out, "--format", "svg"], { stdio: "ignore" });
    times.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const first = fs.readdirSync(out).filter((n) => n.endsWith(".svg")).sort()[0];
  const svg = fs.readFileSync(path.join(out, first), "utf8");
  fs.rmSync(out, { recursive: true, force: true });
  return { ms: median(times), svg };
}

// Runs `run` on `page` under a trace of the browser's raster work and
// returns what it returns, and when the drawing it put in place was on
// the screen, in ms after the mark `from`.  Two frames after the section
// is in place the page's thread is done with it, but the raster threads
// then still draw its tiles, for seconds for a large one: the first run
// of raster work after the mark `shown` (tiles following one another with
// gaps under 30 ms) is the section's, a later one apart from it its
// thumbnail's, and the screen has the drawing when it ends.
async function onScreen(browser, page, from, shown, run) {
  const file = path.join(os.tmpdir(), `hgf-bench-trace-${process.pid}.json`);
  await browser.startTracing(page, { categories: ["cc", "blink.user_timing"], path: file });
  const value = await run();
  await new Promise((resolve) => setTimeout(resolve, 2000));
  await browser.stopTracing();
  const events = JSON.parse(fs.readFileSync(file, "utf8")).traceEvents;
  fs.rmSync(file, { force: true });
  const mark = (name) => events.find((e) => e.name === name && e.cat?.includes("blink.user_timing"));
  const start = mark(from), put = mark(shown);
  const raster = events.filter((e) => e.ph === "X" && e.name === "DisplayItemList::Raster" && e.pid === put.pid && e.ts >= put.ts)
    .sort((a, b) => a.ts - b.ts);
  let end = raster.length ? raster[0].ts + raster[0].dur : put.ts;
  for (const e of raster) {
    if (e.ts > end + 30000) break;
    end = Math.max(end, e.ts + e.dur);
  }
  return { value, screenMs: (end - start.ts) / 1000 };
}

// The browser's own share: the command's SVG put into the page's view, as
// the page puts a section there, until it is painted (two frames) and on
// the screen.
async function browserAloneMs(browser, context, svg, times_ = rounds) {
  const times = [], screen = [];
  for (let i = 0; i < times_; i++) {
    const page = await context.newPage();
    await page.goto(origin + "/index.html");
    await page.evaluate((text) => { window.hgfText = text; }, svg);
    const { value, screenMs } = await onScreen(browser, page, "hgf-alone", "hgf-alone", () => page.evaluate(async () => {
      const t = performance.now();
      performance.mark("hgf-alone");
      const holder = document.createElement("div");
      holder.innerHTML = window.hgfText.replace(/^<\?xml[^>]*\?>\s*/, "");
      document.getElementById("canvas").replaceChildren(holder.querySelector("svg"));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return performance.now() - t;
    }));
    times.push(value);
    screen.push(Math.max(value, screenMs));
    await page.close();
  }
  return { ms: median(times), screenMs: median(screen) };
}

// The SVG of another build of the command (BASELINE_HGFILTER) and this
// one's alone in the page, round by round in turn, so that both meet the
// same load of the machine.
async function pairedAloneMs(browser, context, baseline, svg) {
  const a = [], b = [];
  const saved = rounds;
  for (let i = 0; i < saved; i++) {
    a.push(await browserAloneMs(browser, context, baseline, 1));
    b.push(await browserAloneMs(browser, context, svg, 1));
  }
  const med = (xs, k) => median(xs.map((x) => x[k]));
  return [{ ms: med(a, "ms"), screenMs: med(a, "screenMs") }, { ms: med(b, "ms"), screenMs: med(b, "screenMs") }];
}

// From the page asking the worker for the file (right after it is given)
// to its first section drawn and painted (two frames on; and on the
// screen) and every section read, in a fresh page each round:
// decode and SVG in the worker, the page's DOM, style, layout, paint and
// raster.
async function pageMs(browser, context, file, all, times_ = rounds, at = origin) {
  const times = [], screen = [];
  for (let i = 0; i < times_; i++) {
    const page = await context.newPage();
    // Two frames after the section is in place, the frame that paints it
    // has been drawn.
    await page.addInitScript(() => {
      new PerformanceObserver((list) => {
        for (const m of list.getEntries()) {
          if (m.name !== "hgf-shown" || window.hgfPainted) continue;
          requestAnimationFrame(() => requestAnimationFrame(() => {
            window.hgfPainted = performance.now() - performance.getEntriesByName("hgf-open")[0].startTime;
          }));
        }
      }).observe({ type: "mark" });
    });
    await page.goto(at + "/index.html");
    const { value, screenMs } = await onScreen(browser, page, "hgf-open", "hgf-shown", async () => {
      await giveFiles(page, all);
      await page.waitForFunction(() => window.hgfPainted !== undefined, null, { timeout: 120000 });
      await page.waitForFunction(() => performance.getEntriesByName("hgf-done").length > 0, null, { timeout: 120000 });
      return page.evaluate(() => [window.hgfPainted, performance.getEntriesByName("hgf-done")[0].startTime -
                                                     performance.getEntriesByName("hgf-open")[0].startTime]);
    });
    const [painted, done] = value;
    times.push(Math.max(painted, done));
    screen.push(Math.max(painted, screenMs, done));
    await page.close();
  }
  return { ms: median(times), screenMs: median(screen) };
}

const wasm = fs.readFileSync(path.join(webDir, "hgfviewer.wasm"));
const gz = zlib.gzipSync(wasm, { level: 9 }).length;
console.log(`hgfviewer.wasm: ${(wasm.length / 1024).toFixed(0)} KiB, ${(gz / 1024).toFixed(0)} KiB gzipped (-9)`);

// Another build's page and this one's showing the file in turn, round by
// round.
async function pairedPageMs(browser, context, file, all, baseline) {
  const a = [], b = [];
  for (let i = 0; i < rounds; i++) {
    a.push(await pageMs(browser, baseline.context, file, all, 1, baseline.origin));
    b.push(await pageMs(browser, context, file, all, 1, origin));
  }
  const med = (xs, k) => median(xs.map((x) => x[k]));
  return [{ ms: med(a, "ms"), screenMs: med(a, "screenMs") }, { ms: med(b, "ms"), screenMs: med(b, "screenMs") }];
}

const { server, origin } = await serve();
const baseline = process.env.BASELINE_WEB_DIR ? await serve(path.resolve(process.env.BASELINE_WEB_DIR)) : null;
const browser = await launch();
const { context } = await openViewer(browser, origin);
if (baseline) baseline.context = (await openViewer(browser, baseline.origin)).context;
console.log("| file | size | native convert (SVG) | page: painted | on the screen | on the screen / native | " +
            "the command's SVG alone in the page: painted, on the screen |");
console.log("|---|---:|---:|---:|---:|---:|---:|");
const paired = [], pages = [];
for (const folder of process.argv.slice(2)) {
  const all = fs.readdirSync(folder).map((n) => path.join(folder, n));
  const size = (f) => fs.statSync(f).size;
  const file = all.find((f) => /\.prs$/i.test(f)) ?? all.reduce((a, b) => (size(a) >= size(b) ? a : b));
  const native = nativeMs(file);
  const shown = await pageMs(browser, context, file, all);
  const alone = await browserAloneMs(browser, context, native.svg);
  const kb = all.reduce((n, f) => n + size(f), 0) / 1024;
  console.log(`| ${path.basename(file)} | ${kb.toFixed(0)} KiB | ${native.ms.toFixed(0)} ms | ${shown.ms.toFixed(0)} ms | ` +
              `${shown.screenMs.toFixed(0)} ms | ${(shown.screenMs / native.ms).toFixed(2)} | ` +
              `${alone.ms.toFixed(0)} ms, ${alone.screenMs.toFixed(0)} ms |`);
  if (baseline) {
    const [a, b] = await pairedPageMs(browser, context, file, all, baseline);
    pages.push(`| ${path.basename(file)} | ${a.ms.toFixed(0)} → ${b.ms.toFixed(0)} ms (${(b.ms / a.ms).toFixed(2)}) | ` +
               `${a.screenMs.toFixed(0)} → ${b.screenMs.toFixed(0)} ms (${(b.screenMs / a.screenMs).toFixed(2)}) |`);
  }
  if (process.env.BASELINE_HGFILTER) {
    const elements = (svg) => (svg.match(/<[a-zA-Z]/g) ?? []).length;
    const base = nativeMs(file, process.env.BASELINE_HGFILTER);
    const [a, b] = await pairedAloneMs(browser, context, base.svg, native.svg);
    paired.push(`| ${path.basename(file)} | ${elements(base.svg)} → ${elements(native.svg)} | ` +
                `${a.ms.toFixed(0)} → ${b.ms.toFixed(0)} ms (${(b.ms / a.ms).toFixed(2)}) | ` +
                `${a.screenMs.toFixed(0)} → ${b.screenMs.toFixed(0)} ms (${(b.screenMs / a.screenMs).toFixed(2)}) |`);
  }
}
if (paired.length) {
  console.log("\n| file | elements: baseline → this build | alone in the page, painted | on the screen |");
  console.log("|---|---:|---:|---:|");
  for (const line of paired) console.log(line);
}
if (pages.length) {
  console.log("\n| file | page: painted, baseline's page → this one | on the screen |");
  console.log("|---|---:|---:|");
  for (const line of pages) console.log(line);
}
await browser.close();
server.close();
baseline?.server.close();
