import path from "node:path";
import { launch, serve } from "./support.mjs";
const { server, origin } = await serve();
const browser = await launch();
for (const file of process.argv.slice(2)) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("pageerror", String(e)));
  await page.addInitScript(() => {
    window.longTasks = [];
    new PerformanceObserver((l) => { for (const e of l.getEntries()) window.longTasks.push(Math.round(e.duration)); }).observe({ type: "longtask", buffered: true });
  });
  await page.goto(origin + "/index.html");
  const t0 = Date.now();
  await page.setInputFiles("#file-input", file);
  await page.waitForFunction(() => document.body.getAttribute("aria-busy") === "false" &&
    (document.querySelectorAll("#sections li").length > 0 || document.querySelector("#messages p")), null, { timeout: 120000 });
  const t1 = Date.now();
  await page.waitForFunction(() => performance.getEntriesByName("hgf-shown").length > 0 || document.querySelector("#messages p"), null, { timeout: 60000 }).catch(() => {}); await page.waitForTimeout(500);
  const r = await page.evaluate(() => ({ texts: document.querySelectorAll("#canvas text").length, shown: performance.getEntriesByName("hgf-shown").map((e) => Math.round(e.startTime)), long: window.longTasks, messages: document.querySelectorAll("#messages p").length, first: [...document.querySelectorAll("#messages p")].filter((p) => !/names "GONE/.test(p.textContent)).map((p) => p.textContent.slice(0, 300)), sections: document.querySelectorAll("#sections li").length }));
  console.log(path.basename(file), t1 - t0, "ms", JSON.stringify(r));
  await page.screenshot({ path: `/tmp/h32w/long-${path.basename(file)}.png` });
  await context.close();
}
await browser.close();
server.close();
