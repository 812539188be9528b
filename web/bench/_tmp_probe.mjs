import fs from "node:fs";
import path from "node:path";
import { launch, openViewer, serve, giveFiles } from "../tests/support.mjs";
const dirs = process.argv.slice(3);
const files = fs.readdirSync(process.argv[2]).map((n) => path.join(process.argv[2], n));
const browser = await launch();
const sites = [];
for (const d of dirs) { const s = await serve(path.resolve(d)); s.context = (await openViewer(browser, s.origin)).context; sites.push(s); }
for (let r = 0; r < 5; r++) for (const [k, s] of sites.entries()) {
  const page = await s.context.newPage();
  await page.addInitScript(() => {
    new PerformanceObserver((list) => {
      for (const m of list.getEntries()) {
        if (m.name !== "hgf-shown" || window.hgfPainted) continue;
        requestAnimationFrame(() => requestAnimationFrame(() => { performance.mark("painted"); window.hgfPainted = 1; }));
      }
    }).observe({ type: "mark" });
  });
  await page.goto(s.origin + "/index.html");
  await giveFiles(page, files);
  await page.waitForFunction(() => performance.getEntriesByName("hgf-done").length > 0 && window.hgfPainted);
  await page.waitForTimeout(300);
  const m = await page.evaluate(() => {
    const o = performance.getEntriesByName("hgf-open")[0].startTime;
    return performance.getEntriesByType("mark").map((e) => `${e.name}@${(e.startTime - o).toFixed(0)}`).join(" ");
  });
  console.log(dirs[k], m);
  await page.close();
}
await browser.close();
for (const s of sites) s.server.close();
