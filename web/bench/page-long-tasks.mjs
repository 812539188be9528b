// The page's longest tasks while it reads large input: each file given is
// read in a fresh page under Chromium's long-task observer, until the
// section is drawn and the messages are listed.  Not a test: figures for
// the README, printed as a table (the longest task, the tasks past 100 ms,
// and when the read was over and the drawing complete).
//
//   node web/bench/page-long-tasks.mjs FILE...   (WEB_DIR as for the tests)
import path from "node:path";

import { launch, openViewer, serve, settle } from "../tests/support.mjs";

const { server, origin } = await serve();
const browser = await launch();
console.log("| file | longest task | tasks over 100 ms | read (ms) | all drawn and listed (ms) |");
console.log("|---|---:|---:|---:|---:|");
for (const file of process.argv.slice(2)) {
  const { context, page } = await openViewer(browser, origin);
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(e.duration); })
      .observe({ type: "longtask" });
  });
  const start = Date.now();
  await page.setInputFiles("#file-input", file);
  await settle(page, 600000);
  const read = Date.now() - start;
  // Drawn: the shown mark, or no section to draw; listed: the message
  // count stops changing.
  await page.waitForFunction(() => performance.getEntriesByName("hgf-shown").length > 0 ||
                                   document.querySelectorAll("#sections li").length === 0, null, { timeout: 600000 });
  let count = -1;
  for (;;) {
    const now = await page.evaluate(() => document.querySelectorAll("#messages p").length);
    if (now === count) break;
    count = now;
    await page.waitForTimeout(250);
  }
  const all = Date.now() - start - 250;
  const tasks = await page.evaluate(() => window.longTasks);
  console.log(`| ${path.basename(file)} | ${Math.round(Math.max(0, ...tasks))} ms | ${tasks.filter((t) => t > 100).length} | ${read} | ${all} |`);
  await context.close();
}
await browser.close();
server.close();
