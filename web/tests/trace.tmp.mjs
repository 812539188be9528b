import fs from "node:fs";
import { launch, serve } from "./support.mjs";
const { server, origin } = await serve();
const browser = await launch();
const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
const page = await context.newPage();
await page.goto(origin + "/index.html");
await browser.startTracing(page, { categories: ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink", "toplevel"], path: "/tmp/h32w/trace.json" });
await page.setInputFiles("#file-input", process.argv[2]);
await page.waitForFunction(() => performance.getEntriesByName("hgf-shown").length > 0 || document.querySelector("#messages p"), null, { timeout: 120000 });
await page.waitForTimeout(1000);
await browser.stopTracing();
await browser.close(); server.close();
const ev = JSON.parse(fs.readFileSync("/tmp/h32w/trace.json", "utf8")).traceEvents;
const top = ev.filter((e) => e.ph === "X" && e.name === "ThreadControllerImpl::RunTask" && e.dur > 80000);
const main = top[0];
for (const t of top.slice(0, 40)) {
  const inside = ev.filter((e) => e.ph === "X" && e.pid === t.pid && e.tid === t.tid && e.ts >= t.ts && e.ts + e.dur <= t.ts + t.dur && e !== t);
  const sums = {};
  for (const e of inside) sums[e.name] = (sums[e.name] ?? 0) + e.dur / 1000;
  const best = Object.entries(sums).sort((a, b) => b[1] - a[1]).slice(0, 6).map(([n, d]) => `${n}=${d.toFixed(0)}`);
  console.log((t.dur / 1000).toFixed(0), t.tid, best.join(" "));
}
