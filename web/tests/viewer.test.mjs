// The chart viewer page in headless Chromium, served from 127.0.0.1: every
// example opened through the file input and drawn as the command draws it,
// text search, the messages for files that are not charts or are named but
// not given, and bad input that must leave the page usable.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  compareElements, corpusTool, elementsInPage, examplesDir, giveFiles, hgfilter, launch, nativeSectionCount, nativeSvgs, nativeText,
  openGiven, openViewer, outputDir, serve, settle,
} from "./support.mjs";

// Baselines of text may differ from the native layout's by its rounding to
// 1/1024 of a unit: numbers are compared to within this.
const TOLERANCE = 0.002;

const examples = fs.readdirSync(examplesDir).filter((n) => /\.(ch3|ch2|prs)$/i.test(n)).sort();
const allExampleFiles = fs.readdirSync(examplesDir).map((n) => path.join(examplesDir, n));

let server, origin, browser, viewer;

before(async () => {
  fs.mkdirSync(outputDir, { recursive: true });
  ({ server, origin } = await serve());
  browser = await launch();
  viewer = await openViewer(browser, origin);
  await giveFiles(viewer.page, allExampleFiles);
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function sectionLabels(page) {
  return page.locator("#sections li .label").allTextContents();
}

describe("every example", () => {
  for (const name of examples) {
    test(`${name}: its sections, as the command draws them`, async () => {
      const { page } = viewer;
      const file = path.join(examplesDir, name);
      await openGiven(page, name);
      const native = nativeSvgs(file);
      assert.ok(native.length > 0, `${name}: the command wrote no SVG`);

      // The section list: one entry per section, named as the file names them.
      const labels = await sectionLabels(page);
      assert.equal(labels.length, native.length);
      const names = [...new Set(nativeText(file).map((t) => `${t.section}:${t.name ?? ""}`))];
      // Of as many as the command counts (slides.prs: 4, its missing chart too).
      const count = nativeSectionCount(file);
      labels.forEach((label, i) => assert.match(label, new RegExp(`^Section ${i + 1} of ${count}`)));
      for (const entry of names) {
        const [section, sectionName] = [Number(entry.split(":")[0]), entry.slice(entry.indexOf(":") + 1)];
        if (sectionName) assert.equal(labels[section - 1], `Section ${section} of ${count}: ${sectionName}`);
      }

      let inexact = 0;
      for (let i = 0; i < native.length; i++) {
        await page.locator(`#section-${i}`).click();
        await page.waitForFunction((n) => document.querySelector("#canvas svg")?.getAttribute("aria-label")?.startsWith(`Section ${n}`), i + 1);
        const shown = await elementsInPage(page, "#canvas svg", null);
        const expected = await elementsInPage(page, null, native[i]);
        const { problems, inexact: n } = compareElements(shown, expected, TOLERANCE);
        assert.deepEqual(problems, [], `${name} section ${i + 1}`);
        inexact += n;
        // The SVG the page saves is the document the command writes.
        const download = page.waitForEvent("download");
        await page.click("#download-svg");
        // Under the name the command gives it.
        assert.equal((await download).suggestedFilename(), native.names[i], `${name} section ${i + 1}`);
        const saved = fs.readFileSync(await (await download).path(), "utf8");
        const savedElements = await elementsInPage(page, null, saved);
        assert.deepEqual(compareElements(savedElements, expected, TOLERANCE).problems, []);
        // Byte for byte, where the page's text layout gave the command's numbers.
        if (n === 0) assert.equal(saved, native[i], `${name} section ${i + 1}: the SVG saved is not the command's`);
        await page.screenshot({ path: path.join(outputDir, `${name}-${i + 1}.png`) });
      }
      if (inexact) console.log(`# ${name}: ${inexact} numbers within ${TOLERANCE} of the command's`);
    });
  }
});

describe("text search", () => {
  for (const name of examples) {
    test(`${name}: finds its strings`, async () => {
      const { page } = viewer;
      await openGiven(page, name);
      const strings = nativeText(path.join(examplesDir, name)).filter((t) => t.kind !== "symbol" && t.text.trim());
      assert.ok(strings.length > 0);
      // The first and last string of the file, each found in its section.
      for (const t of [strings[0], strings.at(-1)]) {
        await page.fill("#search", t.text.trim());
        await page.locator(`#section-${t.section - 1}`).click();
        await page.waitForFunction(() => document.querySelectorAll("#canvas rect.hit").length > 0);
        assert.match(await page.textContent("#search-count"), /^[1-9]\d* here/);
        assert.ok(await page.locator(`#section-${t.section - 1}.matched`).count() === 1);
      }
      await page.fill("#search", "no such words anywhere");
      await page.waitForFunction(() => /^0 here, in 0 of/.test(document.getElementById("search-count").textContent));
      assert.equal(await page.locator("#canvas rect.hit").count(), 0);
      await page.fill("#search", "");
    });
  }
});

describe("messages", () => {
  test("a file that is not a chart", async () => {
    const { page } = viewer;
    await openGiven(page, "README.md");
    assert.match(await page.textContent("#messages"), /README\.md: not a chart file the filter reads/);
    assert.equal(await page.locator("#sections li").count(), 0);
    assert.match(await page.textContent("#files"), /README\.md \(not a chart\)/);
  });

  test("a presentation naming a chart not given", async () => {
    const { page } = viewer;
    await openGiven(page, "slides.prs");
    const text = await page.textContent("#messages");
    assert.match(text, /Warning: slides\.prs names "C:\\\\HG\\\\CHARTS\\\\MISSING\.CH2": not found: not among the files given/);
    assert.equal(await page.locator("#sections li").count(), 3);
  });

  test("a chart whose palette is not given is drawn, with the warning", async () => {
    const { page, context } = viewer;
    const alone = await context.newPage();
    await alone.goto(origin + "/index.html");
    await giveFiles(alone, [path.join(examplesDir, "bars.ch3")]);
    assert.match(await alone.textContent("#messages"), /Warning: bars\.ch3 names "OCEAN\.PAL": not found: not among the files given/);
    assert.equal(await alone.locator("#sections li").count(), 1);
    await alone.close();
    assert.ok(page);
  });
});

describe("bad input leaves the page usable", () => {
  const bars = fs.readFileSync(path.join(examplesDir, "bars.ch3"));
  const slides = fs.readFileSync(path.join(examplesDir, "slides.prs"));
  // Reproducible noise: a chain of hashes from the seed.
  const bytes = (n, seed) => {
    const out = Buffer.alloc(n);
    let block = Buffer.from(seed);
    for (let i = 0; i < n; i += 32) {
      block = crypto.createHash("sha256").update(block).digest();
      block.copy(out, i);
    }
    return out;
  };
  const cases = [
    { name: "random.bin", buffer: bytes(64 << 10, "random") },
    { name: "truncated.ch3", buffer: bars.subarray(0, Math.floor(bars.length / 2)) },
    { name: "header-only.prs", buffer: slides.subarray(0, 12) },
    { name: "noise.ch3", buffer: Buffer.concat([bars.subarray(0, 64), bytes(256 << 10, "noise")]) },
    { name: "huge.ch3", buffer: Buffer.concat([bars.subarray(0, 64), bytes(50 << 20, "huge")]) },
  ];
  for (const c of cases) {
    test(`${c.name} (${c.buffer.length} bytes)`, async () => {
      const { context } = viewer;
      const page = await context.newPage();
      const errors = [];
      page.on("pageerror", (e) => errors.push(String(e)));
      await page.goto(origin + "/index.html");
      // Through a file: the input takes at most 50 MB from memory.
      const file = path.join(outputDir, c.name);
      fs.writeFileSync(file, c.buffer);
      await page.setInputFiles("#file-input", file);
      // The page answers while the worker reads.
      const started = Date.now();
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => resolve())));
      assert.ok(Date.now() - started < 5000, "the page stopped answering");
      await settle(page, 120000);
      const shown = (await page.locator("#sections li").count()) > 0 || (await page.textContent("#messages")).length > 0;
      assert.ok(shown, "neither a section nor a message");
      await page.screenshot({ path: path.join(outputDir, `bad-${c.name}.png`) });
      // And it still reads a good file afterwards.
      await giveFiles(page, [path.join(examplesDir, "slide.ch3")]);
      await openGiven(page, "slide.ch3");
      assert.equal(await page.locator("#sections li").count(), 1);
      await page.waitForSelector("#canvas svg text");
      assert.deepEqual(errors, []);
      fs.rmSync(file);
      await page.close();
    });
  }
});

describe("a long read", () => {
  test("Stop ends it, and the page reads the next file", { skip: !fs.existsSync(corpusTool) && `no ${corpusTool}` }, async () => {
    const dir = fs.mkdtempSync(path.join(outputDir, "long-"));
    // 32 MB in 100 charts: each within what the page holds, long to read all.
    execFileSync(corpusTool, ["presentation", "32", dir], { stdio: "ignore" });
    const page = await viewer.context.newPage();
    await page.goto(origin + "/index.html");
    await page.setInputFiles("#file-input", fs.readdirSync(dir).map((n) => path.join(dir, n)));
    await page.waitForSelector("#cancel:not([hidden])");
    await page.click("#cancel");
    await page.waitForFunction(() => document.body.getAttribute("aria-busy") === "false");
    assert.match(await page.textContent("#messages"), /Stopped reading SHOW\.PRS/);
    assert.ok(await page.locator("#cancel").isHidden());
    await giveFiles(page, [path.join(examplesDir, "slide.ch3")]);
    // The presentation's first sections may be on the screen still: the
    // next file's own.
    await page.waitForFunction(() => document.getElementById("view-title").textContent.startsWith("slide.ch3: Section 1"));
    await page.waitForSelector("#canvas svg text");
    assert.equal(await page.locator("#sections li").count(), 1);
    fs.rmSync(dir, { recursive: true, force: true });
    await page.close();
  });
});

describe("a presentation of many charts", () => {
  test("progress counts the sections as they come; every one is listed", { skip: !fs.existsSync(corpusTool) && `no ${corpusTool}` }, async () => {
    const dir = fs.mkdtempSync(path.join(outputDir, "many-"));
    execFileSync(corpusTool, ["presentation", "1", dir], { stdio: "ignore" });
    const page = await viewer.context.newPage();
    // Every value the progress bar takes, and its maximum.
    await page.addInitScript(() => {
      window.progressSeen = [];
      document.addEventListener("DOMContentLoaded", () => {
        const bar = document.getElementById("progress");
        new MutationObserver(() => {
          if (bar.hasAttribute("value")) window.progressSeen.push([bar.value, bar.max]);
        }).observe(bar, { attributes: true, attributeFilter: ["value", "max"] });
      });
    });
    await page.goto(origin + "/index.html");
    await giveFiles(page, fs.readdirSync(dir).map((n) => path.join(dir, n)));
    await page.waitForFunction(() => document.body.getAttribute("aria-busy") === "false");
    const n = await page.locator("#sections li").count();
    assert.ok(n >= 50, `${n} sections`);
    assert.equal(await page.locator('#sections li[aria-busy="false"]').count(), n);
    const seen = await page.evaluate(() => window.progressSeen);
    const values = seen.filter(([, max]) => max === n).map(([v]) => v);
    assert.ok(values.length >= n, `${values.length} progress steps for ${n} sections`);
    assert.equal(values.at(-1), n);
    assert.ok(values.every((v, i) => i === 0 || v >= values[i - 1]), "progress never goes back");
    assert.ok(await page.locator("#progress").isHidden());
    fs.rmSync(dir, { recursive: true, force: true });
    await page.close();
  });
});

// The share of pixels of an SVG drawn by the browser and of a picture
// (a URL the page can show, or the painter's PNG of the SVG when null) that
// are alike at `width` × `height`; or what the painter declined.
function alikeInPage(page, svg, url, width, height) {
  return page.evaluate(async ([svg, url, width, height]) => {
    const pixels = async (source) => {
      const canvas = new OffscreenCanvas(width, height);
      const ctx = canvas.getContext("2d");
      ctx.drawImage(source, 0, 0, width, height);
      return ctx.getImageData(0, 0, width, height).data;
    };
    const image = async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return img;
    };
    let picture;
    if (url) {
      picture = await image(url);
    } else {
      const answer = await new Promise((resolve) => {
        const painter = new Worker("painter.js", { type: "module" });
        painter.onmessage = (e) => { painter.terminate(); resolve(e.data); };
        painter.postMessage({ id: 1, svg: new TextEncoder().encode(svg), width, height });
      });
      if (!answer.png) return { declined: answer.declined };
      picture = await createImageBitmap(answer.png);
    }
    const a = await pixels(picture);
    const b = await pixels(await image(URL.createObjectURL(new Blob([svg], { type: "image/svg+xml" }))));
    let alike = 0;
    for (let i = 0; i < a.length; i += 4)
      if (Math.max(Math.abs(a[i] - b[i]), Math.abs(a[i + 1] - b[i + 1]), Math.abs(a[i + 2] - b[i + 2])) <= 64) alike++;
    return { alike: alike / (width * height) };
  }, [svg, url, width, height]);
}

describe("thumbnails of large sections", () => {
  test("the painter draws every example's sections as the browser draws their SVG", async () => {
    const { page } = viewer;
    for (const name of examples) {
      for (const [i, svg] of nativeSvgs(path.join(examplesDir, name)).entries()) {
        const result = await alikeInPage(page, svg, null, 160, 120);
        // Underlined and struck text it leaves to the browser.
        if (result.declined) assert.match(svg, /text-decoration=/, `${name} section ${i + 1}: ${result.declined}`);
        else assert.ok(result.alike > 0.99, `${name} section ${i + 1}: ${result.alike} of the pixels alike`);
      }
    }
  });

  test("a section of 50 000 elements: its thumbnail is the painter's", { skip: !fs.existsSync(corpusTool) && `no ${corpusTool}` }, async () => {
    const dir = fs.mkdtempSync(path.join(outputDir, "large-"));
    execFileSync(corpusTool, ["records3", "1", dir], { stdio: "ignore" });
    const files = fs.readdirSync(dir).map((n) => path.join(dir, n));
    const page = await viewer.context.newPage();
    await page.goto(origin + "/index.html");
    await giveFiles(page, files);
    // The painter's PNG is 160 pixels wide; the browser's picture of the SVG would be 960.
    await page.waitForFunction(() => document.querySelector("#sections img")?.complete &&
                                     document.querySelector("#sections img").naturalWidth > 0, null, { timeout: 60000 });
    const img = await page.evaluate(() => [document.querySelector("#sections img").src, document.querySelector("#sections img").naturalWidth]);
    assert.equal(img[1], 160);
    const [svg] = nativeSvgs(files.find((f) => f.endsWith(".CH3")));
    const { alike } = await alikeInPage(page, svg, img[0], 160, 120);
    assert.ok(alike > 0.97, `${alike} of the pixels alike`);
    await page.locator("#sections li").first().screenshot({ path: path.join(outputDir, "large-thumbnail.png") });
    fs.rmSync(dir, { recursive: true, force: true });
    await page.close();
  });
});

describe("the page", () => {
  test("loads nothing from outside its folder, asks for nothing it lacks (the icon too) and raises no error", async () => {
    assert.deepEqual(viewer.outside, []);
    assert.deepEqual(viewer.failed, []);
    assert.deepEqual(viewer.errors, []);
  });

  test("a folder given whole: charts found in subfolders by their stored names", async () => {
    const page = await viewer.context.newPage();
    await page.goto(origin + "/index.html");
    // The presentation names C:\HG\CHARTS\BULLETS.CH2: found as
    // hg/charts/bullets.ch2 below its folder, whatever the case.
    const dir = fs.mkdtempSync(path.join(outputDir, "folder-"));
    fs.mkdirSync(path.join(dir, "set/hg/charts"), { recursive: true });
    for (const n of ["slides.prs", "bars.ch3", "picture.ch2", "ocean.pal"])
      fs.copyFileSync(path.join(examplesDir, n), path.join(dir, "set", n));
    fs.copyFileSync(path.join(examplesDir, "bullets.ch2"), path.join(dir, "set/hg/charts/bullets.ch2"));
    await page.setInputFiles("#folder-input", path.join(dir, "set"));
    await settle(page);
    assert.equal(await page.textContent("#view-title"), "set/slides.prs: Section 1 of 4: C:\\HG\\CHARTS\\BULLETS.CH2");
    const messages = await page.locator("#messages p").allTextContents();
    // Stored names are shown escaped, as the command shows them.
    assert.deepEqual(messages, ["This file is partial (chart missing)",
      String.raw`Warning: set/slides.prs names "C:\\HG\\CHARTS\\MISSING.CH2": not found: not among the files given`]);
    await page.waitForSelector("#canvas svg text");
    assert.match(await page.textContent("#canvas svg"), /Project goals/);
    fs.rmSync(dir, { recursive: true, force: true });
    await page.close();
  });

  test("keyboard: the section list moves with the arrow keys", async () => {
    const { page } = viewer;
    await openGiven(page, "slides.prs");
    await page.focus("#sections");
    await page.keyboard.press("End");
    assert.equal(await page.getAttribute("#section-2", "aria-selected"), "true");
    await page.keyboard.press("ArrowUp");
    assert.equal(await page.getAttribute("#section-1", "aria-selected"), "true");
    await page.keyboard.press("Home");
    assert.equal(await page.getAttribute("#section-0", "aria-selected"), "true");
    // Zoom buttons say which is on.
    await page.click("#zoom-one");
    assert.equal(await page.getAttribute("#zoom-one", "aria-pressed"), "true");
    await page.click("#zoom-fit");
    assert.equal(await page.getAttribute("#zoom-fit", "aria-pressed"), "true");
    await page.screenshot({ path: path.join(outputDir, "page.png") });
  });

  test("a PNG download is the section's size", async () => {
    const { page } = viewer;
    await openGiven(page, "slide.ch3");
    await page.waitForSelector("#canvas svg");
    const download = page.waitForEvent("download");
    await page.click("#download-png");
    const file = await (await download).path();
    const png = fs.readFileSync(file);
    assert.equal(png.subarray(1, 4).toString(), "PNG");
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [960, 720]);
  });
});

describe("the verdict", () => {
  test("the page gives each file the command's verdict", async () => {
    // The fixture set the command's and the package's tests use; names are
    // bytes (one is not UTF-8), so they go to the page as payloads.
    const top = fs.mkdtempSync(path.join(outputDir, "verdicts-"));
    const fixtures = path.join(examplesDir, "../python/tests/verdict_fixtures.py");
    const rows = execFileSync("python3", [fixtures, examplesDir, top]).toString("latin1").trim().split("\n");
    for (const row of rows) {
      const [name, file, outcome] = row.split("\t");
      const bytes = Buffer.from(file, "latin1");
      // The path as printf escapes: an argument of bytes that are not UTF-8.
      const escaped = [...bytes].map((b) => `\\${b.toString(8).padStart(3, "0")}`).join("");
      const native = JSON.parse(execFileSync("/bin/sh", ["-c", '"$0" identify --json "$(printf "$1")" || true', hgfilter, escaped],
        { stdio: ["ignore", "pipe", "ignore"] }).toString().trim().split("\n").pop());
      assert.equal(native.outcome, outcome, name);
      const folder = bytes.subarray(0, bytes.lastIndexOf(0x2f));
      const payloads = fs.readdirSync(folder, { encoding: "buffer" }).map((n) => ({
        name: n.toString("latin1"), mimeType: "application/octet-stream",
        buffer: fs.readFileSync(Buffer.concat([folder, Buffer.from("/"), n])),
      }));
      const page = await viewer.context.newPage();
      await page.goto(origin + "/index.html");
      await page.setInputFiles("#file-input", payloads);
      await settle(page);
      await openGiven(page, bytes.subarray(bytes.lastIndexOf(0x2f) + 1).toString("latin1"));
      const marked = page.locator("#messages [data-outcome]");
      const shown = (await marked.count()) ? await marked.first().getAttribute("data-outcome") : "clean";
      assert.equal(shown, outcome, name);
      await page.close();
    }
  });
});
