// How far two SVGs of the same files draw apart: each pair drawn by
// librsvg (rsvg-convert) and by Chromium (a screenshot at the SVG's own
// size), and the share of pixels whose channels differ by more than 64
// (the tests' measure), by more than 16, and at all.  Not a test: figures
// for the README, printed as a table.
//
//   node web/bench/svg-pixels.mjs NAME OLD.svg NEW.svg [NAME OLD.svg NEW.svg]...
import { execFileSync } from "node:child_process";
import fs from "node:fs";

import { launch } from "../tests/support.mjs";

const browser = await launch();
const page = await browser.newPage();
await page.setContent("<body></body>");

async function chromiumPng(svg) {
  const text = fs.readFileSync(svg, "utf8");
  const m = text.match(/<svg[^>]* width="([\d.]+)" height="([\d.]+)"/);
  const shot = await browser.newPage({ viewport: { width: Math.ceil(+m[1]), height: Math.ceil(+m[2]) }, deviceScaleFactor: 1 });
  await shot.goto("file://" + svg);
  const png = await shot.screenshot();
  await shot.close();
  return png;
}

const rsvgPng = (svg) => execFileSync("rsvg-convert", [svg], { maxBuffer: 1 << 30 });

// Shares (in %) of pixels apart by more than 64, 16 and 0 in a channel.
function apart(a, b) {
  return page.evaluate(async ([a, b]) => {
    const load = async (base64) => createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
    const [x, y] = [await load(a), await load(b)];
    if (x.width !== y.width || x.height !== y.height) return null;
    const pixels = (image) => {
      const canvas = new OffscreenCanvas(image.width, image.height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(image, 0, 0);
      return ctx.getImageData(0, 0, image.width, image.height).data;
    };
    const p = pixels(x), q = pixels(y);
    const counts = [0, 0, 0];
    for (let i = 0; i < p.length; i += 4) {
      const d = Math.max(Math.abs(p[i] - q[i]), Math.abs(p[i + 1] - q[i + 1]), Math.abs(p[i + 2] - q[i + 2]));
      if (d > 64) counts[0]++;
      if (d > 16) counts[1]++;
      if (d > 0) counts[2]++;
    }
    return counts.map((n) => (100 * n) / (x.width * x.height));
  }, [a.toString("base64"), b.toString("base64")]);
}

const shares = (s) => (s ? s.map((v, i) => v.toFixed(i === 0 ? 3 : 2) + " %").join(", ") : "sizes differ");
console.log("| file | rsvg-convert: > 64, > 16, any | Chromium: > 64, > 16, any |");
console.log("|---|---:|---:|");
const args = process.argv.slice(2);
for (let i = 0; i + 2 < args.length; i += 3) {
  const [name, before, after] = args.slice(i, i + 3);
  const r = await apart(rsvgPng(before), rsvgPng(after));
  const c = await apart(await chromiumPng(before), await chromiumPng(after));
  console.log(`| ${name} | ${shares(r)} | ${shares(c)} |`);
}
await browser.close();
