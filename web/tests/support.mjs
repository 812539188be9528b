// What the page's browser tests share: a static server on 127.0.0.1 for the
// built page, headless Chromium from the machine through playwright-core,
// the native command, and a comparison of SVG documents by their elements
// and attributes.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
export const root = path.resolve(here, "../..");
// The built page (scripts/build-web), the native command, the examples.
export const webDir = path.resolve(process.env.WEB_DIR ?? path.join(root, "out/web"));
export const hgfilter = path.resolve(process.env.HGFILTER ?? path.join(root, "build/cli/hgfilter"));
export const examplesDir = path.join(root, "examples");
// The tool that writes the benchmarks' generated files, beside the command's build.
export const corpusTool = path.resolve(process.env.HGF_BENCH_CORPUS ?? path.join(path.dirname(hgfilter), "../bench/hgf-bench-corpus"));
// The tool that writes the chart writer's fixtures, beside the command's build.
export const fixtureTool = path.resolve(process.env.HGF_WRITE_FIXTURE ??
                                        path.join(path.dirname(hgfilter), "../tools/chartwriter/hgf-write-fixture"));
// Screenshots go here.
export const outputDir = path.resolve(process.env.TEST_OUTPUT ?? path.join(root, "out/web-tests"));

const types = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8", ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm", ".ttf": "font/ttf", ".svg": "image/svg+xml",
};

// Serves `dir` (webDir unless told) on 127.0.0.1 at a free port; files
// outside it are never served.
export async function serve(dir = webDir) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    const rel = decodeURIComponent(url.pathname).replace(/^\/+/, "") || "index.html";
    const file = path.resolve(dir, rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { "Content-Type": types[path.extname(file)] ?? "application/octet-stream" });
    fs.createReadStream(file).pipe(res);
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

function chromiumPath() {
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch { /* not this one */ }
  }
  throw new Error("chromium not found on PATH (apt-get install chromium)");
}

// The machine's Chromium, headless, quiet on the network, without a GPU
// unless `gpu`; `extra` are more command line switches.
export function launch(extra = [], { gpu = false } = {}) {
  return chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    args: ["--headless", ...(gpu ? [] : ["--disable-gpu"]), "--disable-quic", "--no-first-run",
           "--disable-background-networking", "--disable-component-update", "--disable-sync", ...extra],
  });
}

// A new page on the viewer that refuses, and records, every request that
// leaves the page's own folder, and records every request of it that fails.
export async function openViewer(browser, origin, viewport = { width: 1280, height: 900 }) {
  const context = await browser.newContext({ acceptDownloads: true, viewport });
  const page = await context.newPage();
  const outside = [];
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(origin + "/") || url.startsWith("blob:") || url.startsWith("data:")) return route.continue();
    outside.push(url);
    return route.abort();
  });
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const failed = [];
  page.on("response", (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); });
  page.on("requestfailed", (r) => { if (r.url().startsWith(origin + "/")) failed.push(`${r.failure()?.errorText} ${r.url()}`); });
  await page.goto(origin + "/index.html");
  return { context, page, outside, errors, failed };
}

// Gives files through the picker and waits until the file opened first is read.
export async function giveFiles(page, files) {
  await page.setInputFiles("#file-input", files);
  await settle(page);
}

// Opens one of the files given from the Files list and waits for its read.
export async function openGiven(page, name) {
  await page.locator("#files button", { hasText: name }).first().click();
  await settle(page);
}

// The read is over: the page is no longer busy and has a section or a message.
export async function settle(page, timeout = 60000) {
  await page.waitForFunction(() => document.body.getAttribute("aria-busy") === "false" &&
    (document.querySelectorAll("#sections li").length > 0 || document.querySelector("#messages p")), null, { timeout });
}

// The command's SVG for every section of a file: [svg text, ...].
export function nativeSvgs(file) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "hgf-web-"));
  try {
    execFileSync(hgfilter, ["convert", file, "-o", dir, "--format", "svg"], { stdio: ["ignore", "ignore", "ignore"] });
  } catch { /* warnings give a non-zero status; the files written are what counts */ }
  const stem = path.basename(file).replace(/\.[^.]*$/, "");
  const names = fs.readdirSync(dir).filter((n) => n.endsWith(".svg"));
  const index = (n) => (n === `${stem}.svg` ? 0 : Number(n.slice(stem.length + 1, -4)) - 1);
  names.sort((a, b) => index(a) - index(b));
  const out = names.map((n) => fs.readFileSync(path.join(dir, n), "utf8"));
  out.names = names;  // the files' names, as the command gave them
  fs.rmSync(dir, { recursive: true, force: true });
  return out;
}

// The number of sections a file has as the command counts them (a
// presentation's chart that cannot be had counts): what it says when asked
// for a section past them.
export function nativeSectionCount(file) {
  const run = spawnSync(hgfilter, ["text", "--section", "65535", file], { encoding: "utf8", stdio: ["ignore", "ignore", "pipe"] });
  const count = run.stderr.match(/\(it has (\d+)\)/);
  if (!count) throw new Error(`hgfilter text --section 65535 ${file}: ${run.stderr}`);
  return Number(count[1]);
}

// The strings of every section, as the command prints them.
export function nativeText(file) {
  // Status 4: all printed, but the file is damaged or partial (slides.prs
  // names a chart that is not there); any other failure is one.
  const run = spawnSync(hgfilter, ["text", "--json", file], { encoding: "utf8", stdio: ["ignore", "pipe", "ignore"] });
  if (run.status !== 0 && run.status !== 4) throw new Error(`hgfilter text --json ${file}: status ${run.status}`);
  // Its last line for each file is the verdict, without text.
  return run.stdout.split("\n").filter(Boolean).map((l) => JSON.parse(l)).filter((l) => !l.end);
}

// The elements of an SVG document in order: name, attributes (sorted) and,
// for text, the characters.  `skip` names attributes to leave out.
export function elementsInPage(page, selector, svgText) {
  return page.evaluate(([sel, text]) => {
    const rootOf = () => {
      if (text === null) return document.querySelector(sel);
      return new DOMParser().parseFromString(text, "image/svg+xml").documentElement;
    };
    const out = [];
    const walk = (el) => {
      if (el.localName === "rect" && el.classList.contains("hit")) return;
      // The page's own marks: the search's "match" class, the SVG's role and label.
      const attrs = [...el.attributes].filter((a) => !(el.localName === "svg" && (a.name === "role" || a.name === "aria-label")))
        .map((a) => [a.name, a.name === "class" ? a.value.split(" ").filter((c) => c !== "match").join(" ") : a.value])
        .filter(([name, value]) => !(name === "class" && value === ""))
        .sort((x, y) => (x[0] < y[0] ? -1 : 1));
      out.push({ name: el.localName, attrs, text: el.localName === "text" ? el.textContent : "" });
      for (const c of el.children) walk(c);
    };
    walk(rootOf());
    return out;
  }, [selector, svgText]);
}

// Compares two element lists; numbers may differ by `tolerance`.  Returns
// the differences (empty when they agree) and how many numbers differed.
export function compareElements(a, b, tolerance) {
  const problems = [];
  let inexact = 0;
  const numbers = /-?\d+(?:\.\d+)?/g;
  const same = (x, y) => {
    if (x === y) return true;
    const xs = x.split(numbers), ys = y.split(numbers);
    if (xs.join("|") !== ys.join("|")) return false;
    const xn = x.match(numbers) ?? [], yn = y.match(numbers) ?? [];
    if (xn.length !== yn.length) return false;
    for (let i = 0; i < xn.length; i++) {
      if (xn[i] === yn[i]) continue;
      if (Math.abs(Number(xn[i]) - Number(yn[i])) > tolerance) return false;
      inexact++;
    }
    return true;
  };
  if (a.length !== b.length) problems.push(`${a.length} elements against ${b.length}`);
  for (let i = 0; i < Math.min(a.length, b.length) && problems.length < 5; i++) {
    const x = a[i], y = b[i];
    const ax = JSON.stringify(x.attrs.map((p) => p[0])), ay = JSON.stringify(y.attrs.map((p) => p[0]));
    if (x.name !== y.name || ax !== ay || x.text !== y.text) {
      problems.push(`element ${i}: <${x.name}> ${ax} "${x.text}" against <${y.name}> ${ay} "${y.text}"`);
      continue;
    }
    x.attrs.forEach(([name, value], k) => {
      if (!same(value, y.attrs[k][1])) problems.push(`element ${i} <${x.name}> ${name}: "${value}" against "${y.attrs[k][1]}"`);
    });
  }
  return { problems, inexact };
}
