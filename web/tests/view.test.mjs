// The page as a viewer kept open: zoom and pan, the chart clipped to its
// page, search without regard to case or accents, print, narrow screens,
// PNG at a chosen size, and large input.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  corpusTool, examplesDir, fixtureTool, giveFiles, hgfilter, launch, nativeSvgs, openGiven, openViewer, outputDir, serve, settle,
} from "./support.mjs";

let server, origin, browser, viewer;

before(async () => {
  fs.mkdirSync(outputDir, { recursive: true });
  ({ server, origin } = await serve());
  browser = await launch();
  viewer = await openViewer(browser, origin);
  await giveFiles(viewer.page, ["slide.ch3", "bars.ch3", "slides.prs", "bullets.ch2", "picture.ch2", "ocean.pal"]
    .map((n) => path.join(examplesDir, n)));
});

after(async () => {
  await browser?.close();
  server?.close();
});

// Opens a file and waits until its first section is drawn.
async function show(page, name) {
  await openGiven(page, name);
  await page.waitForSelector("#canvas .sheet svg text");
}

async function setZoom(page, text) {
  await page.fill("#zoom-level", text);
  await page.press("#zoom-level", "Enter");
}

// The client box of the first text element holding `words`.
function textBox(page, words) {
  return page.evaluate((w) => {
    const t = [...document.querySelectorAll("#canvas text")].find((e) => e.textContent.includes(w));
    const r = t.getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  }, words);
}

const sheetBox = (page) => page.evaluate(() => {
  const r = document.querySelector("#canvas .sheet").getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
});

describe("zoom and pan", () => {
  test("at 400 % the slide's footnote is at least 24 pixels high, drawn as vectors", async () => {
    const { page } = viewer;
    await show(page, "slide.ch3");
    const fit = await textBox(page, "Draft for review");
    await setZoom(page, "400");
    assert.equal(await page.inputValue("#zoom-level"), "400 %");
    assert.equal(await page.getAttribute("#zoom-fit", "aria-pressed"), "false");
    const zoomed = await textBox(page, "Draft for review");
    assert.ok(zoomed.height >= 24, `the footnote is ${zoomed.height} pixels high`);
    assert.ok(zoomed.height > fit.height * 2);
    // Still the SVG itself, not a picture of it, at the zoom's size.
    assert.deepEqual(await sheetBox(page).then((b) => [Math.round(b.width), Math.round(b.height)]), [3840, 2880]);
    await page.screenshot({ path: path.join(outputDir, "zoom-400.png") });
  });

  test("buttons, keys and typed levels step within 10 % to 3200 %", async () => {
    const { page } = viewer;
    await show(page, "slide.ch3");
    const cases = [
      [() => setZoom(page, "100"), "100 %"],
      [() => page.click("#zoom-in"), "125 %"],
      [() => page.click("#zoom-out"), "100 %"],
      [async () => { await page.focus("#canvas"); await page.keyboard.press("+"); }, "125 %"],
      [() => page.keyboard.press("-"), "100 %"],
      [() => setZoom(page, "5000"), "3200 %"],
      [() => page.click("#zoom-in"), "3200 %"],
      [() => setZoom(page, "2"), "10 %"],
      [() => page.click("#zoom-out"), "10 %"],
      [() => setZoom(page, "2.5x"), "250 %"],
      [() => page.click("#zoom-one"), "100 %"],
    ];
    for (const [act, level] of cases) {
      await act();
      assert.equal(await page.inputValue("#zoom-level"), level);
    }
    await page.click("#zoom-fit");
    assert.equal(await page.getAttribute("#zoom-fit", "aria-pressed"), "true");
  });

  test("Ctrl+wheel zooms around the pointer", async () => {
    const { page } = viewer;
    await show(page, "slide.ch3");
    await setZoom(page, "100");
    const before = await textBox(page, "Release plan");
    const [x, y] = [before.x + before.width / 4, before.y + before.height / 2];
    await page.mouse.move(x, y);
    await page.keyboard.down("Control");
    await page.mouse.wheel(0, -300);
    await page.keyboard.up("Control");
    await page.waitForFunction(() => document.getElementById("zoom-level").value !== "100 %");
    const z = parseInt(await page.inputValue("#zoom-level"), 10) / 100;
    assert.ok(z > 1.5, `zoom ${z}`);
    const after = await textBox(page, "Release plan");
    // The point under the pointer stayed under it.
    assert.ok(Math.abs(after.x + (x - before.x) * z - x) < 3, `${after.x} from ${before.x}`);
    assert.ok(Math.abs(after.y + (y - before.y) * z - y) < 3, `${after.y} from ${before.y}`);
  });

  test("two fingers pinch: the zoom follows their spread", async () => {
    const touch = await browser.newContext({ hasTouch: true, viewport: { width: 1280, height: 900 } });
    const page = await touch.newPage();
    await page.goto(origin + "/index.html");
    await giveFiles(page, [path.join(examplesDir, "slide.ch3")]);
    await page.waitForSelector("#canvas .sheet svg text");
    await setZoom(page, "100");
    const box = await page.locator("#canvas").boundingBox();
    const [cx, cy] = [box.x + box.width / 2, box.y + box.height / 2];
    const cdp = await touch.newCDPSession(page);
    const fingers = (spread) => [{ x: cx - spread, y: cy, id: 1 }, { x: cx + spread, y: cy, id: 2 }];
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers(50) });
    for (let spread = 60; spread <= 150; spread += 10) {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: fingers(spread) });
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    }
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    assert.equal(await page.inputValue("#zoom-level"), "300 %");
    await touch.close();
  });

  test("dragging pans the chart", async () => {
    const { page } = viewer;
    await show(page, "bars.ch3");
    await setZoom(page, "400");
    const box = await page.locator("#canvas").boundingBox();
    const before = await sheetBox(page);
    const [x, y] = [box.x + box.width / 2, box.y + box.height / 2];
    // Somewhere in the chart without text: the middle of the zoomed bars chart.
    assert.deepEqual(await page.evaluate(([px, py]) => {
      const e = document.elementFromPoint(px, py);
      return [!!e.closest("#canvas .sheet"), !!e.closest("text")];
    }, [x, y]), [true, false]);
    await page.mouse.move(x, y);
    await page.mouse.down();
    await page.mouse.move(x - 120, y - 90, { steps: 5 });
    await page.mouse.up();
    const after = await sheetBox(page);
    assert.ok(Math.abs(after.x - (before.x - 120)) < 2, `moved by ${after.x - before.x}`);
    assert.ok(Math.abs(after.y - (before.y - 90)) < 2, `moved by ${after.y - before.y}`);
  });

  test("each file keeps its zoom while its sections change and other files are open", async () => {
    const { page } = viewer;
    await show(page, "slides.prs");
    await setZoom(page, "150");
    await page.locator("#section-2").click();
    await page.waitForFunction(() => document.querySelector("#canvas svg")?.getAttribute("aria-label")?.startsWith("Section 3"));
    assert.equal(await page.inputValue("#zoom-level"), "150 %");
    assert.equal(Math.round((await sheetBox(page)).width), 1440);
    await show(page, "bullets.ch2");
    assert.equal(await page.getAttribute("#zoom-fit", "aria-pressed"), "true");
    await show(page, "slides.prs");
    assert.equal(await page.inputValue("#zoom-level"), "150 %");
    await page.click("#zoom-fit");
  });

  test("the chart is clipped to its page in every view", async () => {
    const { page } = viewer;
    await show(page, "picture.ch2");
    for (const level of ["Fit", "10", "100", "400"]) {
      if (level === "Fit") await page.click("#zoom-fit");
      else await setZoom(page, level);
      // The SVG fills a sheet of its page's shape, which clips what lies outside.
      const shape = await page.evaluate(() => {
        const sheet = document.querySelector("#canvas .sheet");
        const svg = sheet.querySelector("svg");
        const [, , w, h] = svg.getAttribute("viewBox").split(" ").map(Number);
        const a = sheet.getBoundingClientRect(), b = svg.getBoundingClientRect();
        return { sheet: a.width / a.height, page: w / h, same: a.width === b.width && a.height === b.height,
                 overflow: [getComputedStyle(sheet).overflow, getComputedStyle(svg).overflow] };
      });
      assert.ok(Math.abs(shape.sheet - shape.page) < 0.01, `${level}: ${shape.sheet} against ${shape.page}`);
      assert.ok(shape.same, level);
      assert.deepEqual(shape.overflow, ["hidden", "hidden"]);
    }
    await page.click("#zoom-fit");
  });
});

describe("search", () => {
  const cases = [
    { file: "bars.ch3", query: "geneve", match: "Genève" },
    { file: "bars.ch3", query: "ZURICH", match: "Zürich" },
    { file: "bars.ch3", query: "GENÈVE", match: "Genève" },
    { file: "slide.ch3", query: "creme, naive", match: "crème, naïve" },
  ];
  for (const c of cases) {
    test(`"${c.query}" finds "${c.match}", marked on the words matched`, async () => {
      const { page } = viewer;
      await show(page, c.file);
      await page.fill("#search", c.query);
      await page.waitForFunction(() => /^1 here, in 1 of 1/.test(document.getElementById("search-count").textContent));
      // The mark covers the matched words, not the whole line.
      const [mark, line] = await page.evaluate(() => {
        const r = document.querySelector("#canvas rect.hit");
        const t = r.nextElementSibling;
        return [r.getBoundingClientRect().width, t.getBoundingClientRect().width];
      });
      const whole = await page.evaluate((m) => {
        const t = [...document.querySelectorAll("#canvas text")].find((e) => e.textContent.includes(m));
        const n = t.textContent.indexOf(m);
        return t.getSubStringLength(n, m.length) / t.getComputedTextLength();
      }, c.match);
      assert.ok(Math.abs(mark / line - whole) < 0.05, `the mark is ${mark} of ${line} pixels, the words ${whole} of the line`);
      await page.fill("#search", "");
    });
  }
});

// The text of a PDF, through poppler's pdftotext, and its page count.
function pdfText(pdf) {
  const file = path.join(outputDir, "print.pdf");
  fs.writeFileSync(file, pdf);
  const text = execFileSync("pdftotext", ["-layout", file, "-"], { encoding: "utf8" });
  const pages = Number(execFileSync("pdfinfo", [file], { encoding: "utf8" }).match(/^Pages:\s+(\d+)/m)[1]);
  return { text, pages };
}

const INTERFACE_WORDS = ["Chart viewer", "Open files", "Files", "Sections", "Find text", "Download", "Print all", "Fit"];

describe("print", () => {
  test("the selected section alone, scaled to the page, without the interface", async () => {
    const { page } = viewer;
    await show(page, "bars.ch3");
    await setZoom(page, "400");
    const { text, pages } = pdfText(await page.pdf({ format: "A4" }));
    assert.equal(pages, 1);
    assert.match(text, /Quarterly sales/);
    assert.match(text, /Q1.*Q2.*Q3.*Q4/s);
    for (const w of INTERFACE_WORDS) assert.ok(!text.includes(w), `"${w}" printed`);
    // Scaled to the page: the sheet is as wide as the page's printable width.
    await page.emulateMedia({ media: "print" });
    const width = await page.evaluate(() => document.querySelector("#canvas .sheet").getBoundingClientRect().width);
    await page.emulateMedia({ media: null });
    assert.ok(width > 600, `${width} pixels wide on paper`);
    await page.click("#zoom-fit");
  });

  test("Print all: every section of the file, one a page", async () => {
    const { page } = viewer;
    await show(page, "slides.prs");
    // The hatched bars shown, so that their drawing is in the page twice.
    await page.locator("#section-1").click();
    await page.waitForFunction(() => document.querySelector("#canvas svg")?.getAttribute("aria-label")?.startsWith("Section 2"));
    await page.evaluate(() => { window.print = () => {}; });
    await page.click("#print-all");
    // Each page's references (the hatches' clips) lead into its own drawing.
    const refs = await page.evaluate(() => [...document.querySelectorAll("#print-pages .sheet")].flatMap((sheet) =>
      [...sheet.querySelectorAll("*")].flatMap((e) => [...e.attributes].map((a) => a.value.match(/url\(#([^)]+)\)/)?.[1]))
        .filter(Boolean).map((id) => sheet.contains(document.getElementById(id)))));
    assert.ok(refs.length > 0);
    assert.ok(refs.every(Boolean), "a reference leads outside its page");
    const { text, pages } = pdfText(await page.pdf({ format: "A4" }));
    assert.equal(pages, 3);
    for (const words of ["Project goals", "Quarterly sales"]) assert.match(text, new RegExp(words));
    assert.equal(text.split("\f").filter((p) => p.trim()).length, 3);
    for (const w of INTERFACE_WORDS) assert.ok(!text.includes(w), `"${w}" printed`);
    // Once printed, the page is as it was.
    await page.evaluate(() => window.dispatchEvent(new Event("afterprint")));
    assert.equal(await page.locator("#print-pages > *").count(), 0);
  });
});

describe("narrow screens", () => {
  test("at 360 pixels wide the chart is at least 300 pixels wide, and nothing is wider than the screen", async () => {
    const narrow = await openViewer(browser, origin, { width: 360, height: 740 });
    const { page } = narrow;
    await giveFiles(page, [path.join(examplesDir, "slides.prs"), path.join(examplesDir, "bars.ch3"),
                           path.join(examplesDir, "bullets.ch2"), path.join(examplesDir, "picture.ch2")]);
    await page.waitForSelector("#canvas .sheet svg text");
    const box = await sheetBox(page);
    assert.ok(box.width >= 300, `the chart is ${box.width} pixels wide`);
    assert.ok(await page.evaluate(() => document.documentElement.scrollWidth) <= 360);
    // The sections are a strip across the screen, above the chart.
    const strip = await page.evaluate(() => [...document.querySelectorAll("#sections li")].map((li) => li.getBoundingClientRect().top));
    assert.equal(new Set(strip.map(Math.round)).size, 1);
    await page.screenshot({ path: path.join(outputDir, "narrow-360.png"), fullPage: true });
    await narrow.context.close();
  });

  test("file names wrap at their separators, not inside words", async () => {
    const narrow = await openViewer(browser, origin, { width: 360, height: 740 });
    const { page } = narrow;
    const dir = fs.mkdtempSync(path.join(outputDir, "names-"));
    const name = "quarterly-results_north.region.final-version.ch3";
    fs.copyFileSync(path.join(examplesDir, "bars.ch3"), path.join(dir, name));
    await giveFiles(page, [path.join(dir, name)]);
    // Where each line of the button's text starts: after a separator or a space.
    const breaks = await page.evaluate(() => {
      const b = document.querySelector("#files button");
      const walker = document.createTreeWalker(b, NodeFilter.SHOW_TEXT);
      const chars = [];
      for (let n = walker.nextNode(); n; n = walker.nextNode())
        for (let i = 0; i < n.length; i++) {
          const r = document.createRange();
          r.setStart(n, i);
          r.setEnd(n, i + 1);
          chars.push([n.data[i], r.getBoundingClientRect().top]);
        }
      const out = [];
      for (let i = 1; i < chars.length; i++) if (chars[i][1] > chars[i - 1][1] + 2) out.push(chars[i - 1][0]);
      return out;
    });
    assert.ok(breaks.length > 0, "the name fits on one line: the test needs a longer one");
    for (const c of breaks) assert.match(c, /[-_./ ]/, `a line breaks after "${c}"`);
    fs.rmSync(dir, { recursive: true, force: true });
    await narrow.context.close();
  });
});

describe("PNG download", () => {
  const sizes = [
    { choice: "96", size: [960, 720] },
    { choice: "150", size: [1500, 1125] },
    { choice: "300", size: [3000, 2250] },   // 3.125 × the 96 dpi width
    { choice: "width", width: "500", size: [500, 375] },
  ];
  for (const c of sizes) {
    test(`${c.width ? `${c.width} pixels wide` : `${c.choice} dpi`}: ${c.size.join(" × ")}, as the command makes it`, async () => {
      const { page } = viewer;
      await show(page, "slide.ch3");
      await page.selectOption("#png-size", c.choice);
      if (c.width) await page.fill("#png-width", c.width);
      const download = page.waitForEvent("download");
      await page.click("#download-png");
      const png = fs.readFileSync(await (await download).path());
      assert.equal(png.subarray(1, 4).toString(), "PNG");
      const size = [png.readUInt32BE(16), png.readUInt32BE(20)];
      assert.deepEqual(size, c.size);
      const args = c.width ? ["--width", c.width] : ["--dpi", c.choice];
      const dir = fs.mkdtempSync(path.join(outputDir, "png-"));
      execFileSync(hgfilter, ["convert", path.join(examplesDir, "slide.ch3"), "--format", "png", ...args, "-o", dir], { stdio: "ignore" });
      const native = fs.readFileSync(path.join(dir, "slide.png"));
      assert.deepEqual([native.readUInt32BE(16), native.readUInt32BE(20)], size);
      fs.rmSync(dir, { recursive: true, force: true });
      await page.selectOption("#png-size", "96");
    });
  }

  test("the favicon is there", async () => {
    const { page } = viewer;
    const answer = await page.evaluate(async () => {
      const r = await fetch(document.querySelector("link[rel=icon]").href);
      return [r.status, r.headers.get("content-type"), (await r.text()).startsWith("<svg")];
    });
    assert.deepEqual(answer, [200, "image/svg+xml", true]);
  });
});

// Large input: each file read in a fresh page, which must come through
// with everything listed and answer afterwards.  How long the page's
// tasks take is measured by web/bench/page-long-tasks.mjs.
describe("large input", { skip: !fs.existsSync(fixtureTool) && `no ${fixtureTool}` }, () => {
  let dir;
  before(() => {
    dir = fs.mkdtempSync(path.join(outputDir, "large-input-"));
    execFileSync(fixtureTool, ["many-texts", path.join(dir, "texts.ch3")]);
    execFileSync(fixtureTool, ["many-missing", path.join(dir, "missing.prs")]);
    execFileSync(fixtureTool, ["many-sections", path.join(dir, "sections.ch3")]);
  });
  after(() => fs.rmSync(dir, { recursive: true, force: true }));

  async function read(file) {
    const page = await viewer.context.newPage();
    await page.bringToFront();
    await page.goto(origin + "/index.html");
    await page.setInputFiles("#file-input", file);
    await settle(page, 120000);
    return page;
  }

  test("60,000 texts: drawn in parts, every one of them, and searchable", async () => {
    const page = await read(path.join(dir, "texts.ch3"));
    await page.waitForFunction(() => performance.getEntriesByName("hgf-shown").length > 0, null, { timeout: 120000 });
    assert.equal(await page.locator("#canvas text").count(), 60000);
    assert.ok(await page.locator("#canvas .sheet svg").count() > 1);
    // Each text placed by its position and size, without a transform of
    // its own (the renderer's form of a scaled text is recognised).
    assert.equal(await page.locator("#canvas text[transform]").count(), 0);
    // The parts, drawn one over the other, are the command's drawing.
    const [native] = nativeSvgs(path.join(dir, "texts.ch3"));
    const alike = await page.evaluate(async (svg) => {
      const parts = [...document.querySelectorAll("#canvas .sheet svg")];
      const shown = parts[0].outerHTML.replace(/<\/svg>$/, parts.slice(1).map((p) => p.innerHTML).join("") + "</svg>");
      const [w, h] = [1200, 800];
      const pixels = async (text) => {
        const img = new Image();
        img.src = URL.createObjectURL(new Blob([text], { type: "image/svg+xml" }));
        await img.decode();
        const ctx = new OffscreenCanvas(w, h).getContext("2d");
        ctx.drawImage(img, 0, 0, w, h);
        return ctx.getImageData(0, 0, w, h).data;
      };
      const [a, b] = [await pixels(shown), await pixels(svg)];
      let same = 0;
      for (let i = 0; i < a.length; i += 4)
        if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) <= 64) same++;
      return same / (w * h);
    }, native);
    assert.ok(alike > 0.999, `${alike} of the pixels alike`);
    await page.fill("#search", "t59999");
    await page.waitForFunction(() => /^1 here/.test(document.getElementById("search-count").textContent), null, { timeout: 60000 });
    // Ctrl+wheel on it: scaled while the wheel turns, then drawn at the
    // zoom with the point under the pointer kept.
    const box = await page.locator("#canvas").boundingBox();
    const [x, y] = [box.x + 300, box.y + 200];
    const at = () => page.evaluate(([px, py]) => {
      const sheet = document.querySelector("#canvas .sheet");
      const r = sheet.getBoundingClientRect();
      return { fx: (px - r.left) / r.width, fy: (py - r.top) / r.height, width: r.width, transform: sheet.style.transform };
    }, [x, y]);
    const before = await at();
    await page.mouse.move(x, y);
    await page.keyboard.down("Control");
    for (let i = 0; i < 5; i++) await page.mouse.wheel(0, -100);
    await page.keyboard.up("Control");
    await page.waitForFunction((w) => {
      const sheet = document.querySelector("#canvas .sheet");
      return sheet.style.transform === "" && parseFloat(sheet.style.width) > 2 * w;
    }, before.width);
    const after = await at();
    assert.ok(after.width > before.width * 2, `${after.width} from ${before.width}`);
    assert.ok(Math.abs(after.fx - before.fx) < 0.005 && Math.abs(after.fy - before.fy) < 0.005, JSON.stringify([before, after]));
    await page.close();
  });

  test("80,000 warnings: the first listed, the rest counted", async () => {
    const page = await read(path.join(dir, "missing.prs"));
    await page.waitForFunction(() => [...document.querySelectorAll("#messages p")].some((p) => /\band [\d,]+ more\b/.test(p.textContent)),
                               null, { timeout: 120000 });
    assert.match(await page.textContent("#messages p.warning"), /missing\.prs names "GONE0\.CH3": not found/);
    // Every warning and the error, listed or counted.
    const last = await page.locator("#messages p").last().textContent();
    if (/more messages?$/.test(last)) {
      const more = Number(last.match(/and ([\d,]+) more/)[1].replace(/,/g, ""));
      const errors = await page.locator("#messages p.error").count();
      assert.ok(await page.locator("#messages p").count() - 1 + more >= 80000 + errors);
    }
    await page.close();
  });

  test("3000 sections: every one listed, and one far down the list shown", async () => {
    const page = await read(path.join(dir, "sections.ch3"));
    await page.waitForFunction(() => document.querySelectorAll('#sections li[aria-busy="false"]').length === 3000);
    await page.locator("#section-2899").click();
    await page.waitForFunction(() => document.querySelector("#canvas svg")?.getAttribute("aria-label")?.startsWith("Section 2900"));
    assert.match(await page.textContent("#canvas svg"), /Chart 2900/);
    await page.close();
  });

  test("a chart past what the page holds: its name, its size and the page's limit", { skip: !fs.existsSync(corpusTool) && `no ${corpusTool}` }, async () => {
    const big = fs.mkdtempSync(path.join(outputDir, "too-large-"));
    execFileSync(corpusTool, ["records3-nopal", "9", big], { stdio: "ignore" });
    const page = await read(path.join(big, "NOPAL.CH3"));
    assert.equal(await page.getAttribute("#messages [data-outcome]", "data-outcome"), "failed");
    assert.match(await page.textContent("#messages p.error"),
                 /^Error: NOPAL\.CH3: failed: 9\.0 MB, more than the page can hold \(files of up to 8\.0 MB\); convert it with the hgfilter command$/);
    assert.equal(await page.locator("#sections li").count(), 0);
    await giveFiles(page, [path.join(examplesDir, "slide.ch3")]);
    await page.waitForSelector("#canvas svg text");
    fs.rmSync(big, { recursive: true, force: true });
    await page.close();
  });
});
