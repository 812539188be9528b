// How long the page takes to show a generated chart, beside the native
// command's SVG conversion of the same file, and the size of the module.
// Not a test: figures for the README, printed as a table.
//
//   node web/bench/page-bench.mjs FOLDER...   (WEB_DIR, HGFILTER as for the tests)
//
// Each folder holds one generated file with what it names; the file timed
// is its presentation, or else its largest file.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import { giveFiles, hgfilter, launch, openViewer, serve, webDir } from "../tests/support.mjs";

const rounds = Number(process.env.ROUNDS ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The command's time, and the first SVG it wrote.
function nativeMs(file) {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "hgf-bench-"));
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const t = process.hrtime.bigint();
    execFileSync(hgfilter, ["convert", file, "-o", out, "--format", "svg"], { stdio: "ignore" });
    times.push(Number(process.hrtime.bigint() - t) / 1e6);
  }
  const first = fs.readdirSync(out).filter((n) => n.endsWith(".svg")).sort()[0];
  const svg = fs.readFileSync(path.join(out, first), "utf8");
  fs.rmSync(out, { recursive: true, force: true });
  return { ms: median(times), svg };
}

// The browser's own share: the command's SVG put into the page's view, as
// the page puts a section there, until it is painted.
async function browserAloneMs(context, svg) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
    const page = await context.newPage();
    await page.goto(origin + "/index.html");
    times.push(await page.evaluate(async (text) => {
      const t = performance.now();
      const holder = document.createElement("div");
      holder.innerHTML = text.replace(/^<\?xml[^>]*\?>\s*/, "");
      document.getElementById("canvas").replaceChildren(holder.querySelector("svg"));
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      return performance.now() - t;
    }, svg));
    await page.close();
  }
  return median(times);
}

// From the page asking the worker for the file (right after it is given)
// to its first section drawn and painted and every section read, in a
// fresh page each round:
// decode and SVG in the worker, the page's DOM, style, layout and paint.
async function pageMs(context, file, all) {
  const times = [];
  for (let i = 0; i < rounds; i++) {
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
    await page.goto(origin + "/index.html");
    await giveFiles(page, all);
    await page.waitForFunction(() => window.hgfPainted !== undefined, null, { timeout: 120000 });
    await page.waitForFunction(() => performance.getEntriesByName("hgf-done").length > 0, null, { timeout: 120000 });
    times.push(await page.evaluate(() => Math.max(window.hgfPainted, performance.getEntriesByName("hgf-done")[0].startTime -
                                                  performance.getEntriesByName("hgf-open")[0].startTime)));
    await page.close();
  }
  return median(times);
}

const wasm = fs.readFileSync(path.join(webDir, "hgfviewer.wasm"));
const gz = zlib.gzipSync(wasm, { level: 9 }).length;
console.log(`hgfviewer.wasm: ${(wasm.length / 1024).toFixed(0)} KiB, ${(gz / 1024).toFixed(0)} KiB gzipped (-9)`);

const { server, origin } = await serve();
const browser = await launch();
const { context } = await openViewer(browser, origin);
console.log("| file | size | native convert (SVG) | page | page / native | the command's SVG alone in the page |");
console.log("|---|---:|---:|---:|---:|---:|");
for (const folder of process.argv.slice(2)) {
  const all = fs.readdirSync(folder).map((n) => path.join(folder, n));
  const size = (f) => fs.statSync(f).size;
  const file = all.find((f) => /\.prs$/i.test(f)) ?? all.reduce((a, b) => (size(a) >= size(b) ? a : b));
  const native = nativeMs(file);
  const shown = await pageMs(context, file, all);
  const alone = await browserAloneMs(context, native.svg);
  const kb = all.reduce((n, f) => n + size(f), 0) / 1024;
  console.log(`| ${path.basename(file)} | ${kb.toFixed(0)} KiB | ${native.ms.toFixed(0)} ms | ${shown.toFixed(0)} ms | ` +
              `${(shown / native.ms).toFixed(2)} | ${alone.toFixed(0)} ms |`);
}
await browser.close();
server.close();
