import path from "node:path";
import fs from "node:fs";
import { launch, serve, examplesDir, giveFiles, openGiven } from "./support.mjs";
const { server, origin } = await serve();
const browser = await launch();
for (const [w, h] of [[1400, 900], [360, 740]]) {
  const context = await browser.newContext({ viewport: { width: w, height: h } });
  const page = await context.newPage();
  page.on("pageerror", (e) => console.log("pageerror", String(e)));
  page.on("console", (m) => console.log("console", m.text()));
  page.on("response", (r) => { if (r.status() >= 400) console.log("HTTP", r.status(), r.url()); });
  await page.goto(origin + "/index.html");
  await giveFiles(page, fs.readdirSync(examplesDir).map((n) => path.join(examplesDir, n)));
  await openGiven(page, "bars.ch3");
  await page.waitForSelector("#canvas svg");
  await page.fill("#search", "geneve");
  await page.waitForTimeout(300);
  await page.screenshot({ path: `/tmp/h32w/shot-${w}.png`, fullPage: w < 500 });
  console.log(w, await page.evaluate(() => [document.querySelector("#canvas .sheet").getBoundingClientRect().width, document.querySelector("#search-count").textContent]));
  await page.fill("#zoom-level", "400");
  await page.press("#zoom-level", "Enter");
  await page.waitForTimeout(300);
  await page.screenshot({ path: `/tmp/h32w/shot-${w}-400.png` });
  await page.pdf({ path: `/tmp/h32w/print-${w}.pdf` }).catch((e) => console.log(String(e)));
  await context.close();
}
await browser.close();
server.close();
