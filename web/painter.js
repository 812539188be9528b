// The thumbnail painter: draws a section's SVG, as the renderer writes it,
// small, on a canvas of its own, and gives it back as a PNG.  The browser
// draws an SVG picture on the page's one thread, and one of tens of
// thousands of elements holds the page up for seconds; drawn here, the
// page goes on answering while the thumbnail is made.
//
// It knows only what the renderer writes: one element per line, the
// attributes every element inherits on the <svg> line (no fill, even-odd,
// round joins and caps, the default face), a <rect> background, <path>
// fills and strokes (a fill by a hatch <pattern> defined on a line before
// it), hatches scaled off whole pixels as a <clipPath> and a <g> clipped
// by it, and <text> runs.  Anything else and it declines, and the page has
// the browser draw the thumbnail.
//
// Message in:  {id, svg: Uint8Array, width, height}  (the PNG's pixels)
// Message out: {id, png: Blob} or {id, declined: reason}

// The page's faces: a worker does not see the page's @font-face rules.
const faces = Promise.all([["DejaVuSans.ttf", "400", "normal"], ["DejaVuSans-Bold.ttf", "700", "normal"],
                           ["DejaVuSans-Oblique.ttf", "400", "italic"], ["DejaVuSans-BoldOblique.ttf", "700", "italic"]]
  .map(([file, weight, style]) => {
    const face = new FontFace("DejaVu Sans", `url(${new URL(`fonts/${file}`, import.meta.url)})`, { weight, style });
    self.fonts.add(face);
    return face.load().catch(() => null);
  }));

// The value of attribute `name` in one element's line, or null.
function attr(line, name) {
  const key = ` ${name}="`;
  const i = line.indexOf(key);
  if (i < 0) return null;
  return line.slice(i + key.length, line.indexOf('"', i + key.length));
}

const entities = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
function unescape(s) { return s.replace(/&(amp|lt|gt|quot|apos);/g, (_, e) => entities[e]); }

// The lines this painter draws as the browser draws the SVG: the elements
// and attributes the renderer writes, nothing else.
const ATTRIBUTES = {
  rect: "width|height|fill",
  path: "d|fill|fill-rule|stroke|stroke-width|stroke-linejoin|stroke-linecap|stroke-dasharray|shape-rendering",
  text: "xml:space|text-rendering|transform|x|y|font-family|font-size|font-weight|font-style|text-anchor|fill|fill-opacity",
};
const PATTERN = /^<pattern id="([^"]+)" patternUnits="userSpaceOnUse" width="([\d.]+)" height="([\d.]+)">(<path(?: [a-z-]+="[^"]*")+\/>)<\/pattern>$/;
const LINE = new RegExp(`^(?:<rect(?: (?:${ATTRIBUTES.rect})="[^"]*")+/>` +
                        `|<path(?: (?:${ATTRIBUTES.path})="[^"]*")+/>` +
                        `|<text(?: (?:${ATTRIBUTES.text})="[^"]*")+>[^<]*</text>` +
                        `|${PATTERN.source.slice(1, -1)}` +
                        `|<clipPath id="[^"]+"><path d="[^"]*"(?: clip-rule="evenodd")?/></clipPath>` +
                        `|<g clip-path="url\\(#[^)"]+\\)">|</g>|</svg>|)$`);

class Declined extends Error {}

// What the <svg> line gives every element that does not say otherwise.
const INHERITED = { fill: "none", "fill-rule": "evenodd", "stroke-linejoin": "round", "stroke-linecap": "round",
                    "font-family": "'DejaVu Sans', sans-serif" };

// A fill by a hatch pattern: its background, then its lines repeated over
// the shape's bounds, clipped to the shape (drawn as lines at the
// picture's scale, as the browser draws the pattern's tiles).
function hatch(ctx, d, rule, pattern) {
  const xs = [], ys = [];
  const numbers = d.match(/-?[\d.]+/g) ?? [];
  for (let i = 0; i + 1 < numbers.length; i += 2) { xs.push(Number(numbers[i])); ys.push(Number(numbers[i + 1])); }
  if (!xs.length) return;
  const path = new Path2D(d);
  ctx.save();
  ctx.clip(path, rule);
  if (pattern.background) {
    ctx.fillStyle = pattern.background;
    ctx.fill(path, rule);
  }
  const { size, segments } = pattern;
  const x1 = Math.floor(Math.min(...xs) / size) * size, x2 = Math.max(...xs);
  const y1 = Math.floor(Math.min(...ys) / size) * size, y2 = Math.max(...ys);
  const lines = new Path2D();
  for (let y = y1; y <= y2; y += size)
    for (let x = x1; x <= x2; x += size)
      for (const [a, b, c, e] of segments) { lines.moveTo(x + a, y + b); lines.lineTo(x + c, y + e); }
  ctx.strokeStyle = pattern.colour;
  ctx.lineWidth = pattern.width;
  ctx.lineCap = "butt";
  ctx.setLineDash([]);
  ctx.stroke(lines);
  ctx.restore();
}

function drawPath(ctx, line, patterns) {
  const d = attr(line, "d");
  const path = new Path2D(d);
  const fill = attr(line, "fill") ?? INHERITED.fill;
  const stroke = attr(line, "stroke");
  const rule = (attr(line, "fill-rule") ?? INHERITED["fill-rule"]) === "evenodd" ? "evenodd" : "nonzero";
  const ref = fill.match(/^url\(#([^)"]+)\)$/);
  if (ref) {
    if (!patterns.has(ref[1])) throw new Declined(`no pattern ${ref[1]}`);
    hatch(ctx, d, rule, patterns.get(ref[1]));
  } else if (fill !== "none") {
    ctx.fillStyle = fill;
    ctx.fill(path, rule);
  }
  if (stroke && stroke !== "none") {
    ctx.strokeStyle = stroke;
    ctx.lineWidth = Number(attr(line, "stroke-width") ?? 1);
    ctx.lineJoin = attr(line, "stroke-linejoin") ?? INHERITED["stroke-linejoin"];
    ctx.lineCap = attr(line, "stroke-linecap") ?? INHERITED["stroke-linecap"];
    const dash = attr(line, "stroke-dasharray");
    ctx.setLineDash(dash ? dash.split(/[ ,]+/).map(Number) : []);
    ctx.stroke(path);
  }
}

const ANCHOR = { middle: "center", end: "right" };
function drawText(ctx, line) {
  if (attr(line, "fill-opacity") === "0") return;
  const m = (attr(line, "transform") ?? "matrix(1 0 0 1 0 0)").match(/^matrix\(([^)]*)\)$/);
  const matrix = m ? m[1].split(/[ ,]+/).map(Number) : [];
  if (matrix.length !== 6 || (attr(line, "x") ?? "0") !== "0") throw new Declined(line.slice(0, 80));
  ctx.save();
  ctx.transform(...matrix);
  ctx.font = `${attr(line, "font-style") ?? "normal"} ${attr(line, "font-weight") ?? "400"} ${attr(line, "font-size")}px ` +
             unescape(attr(line, "font-family") ?? INHERITED["font-family"]);
  ctx.textAlign = ANCHOR[attr(line, "text-anchor")] ?? "left";
  ctx.fillStyle = attr(line, "fill") ?? "#000";
  ctx.fillText(unescape(line.slice(line.indexOf(">") + 1, line.lastIndexOf("</text>"))), 0, Number(attr(line, "y")));
  ctx.restore();
}

// A hatch's pattern, as the renderer writes it: one path of a square
// filled with the background (when the hatch has one) and the lines of
// one tile as its open sub-paths, "M x y L x y" each.
function definePattern(line, patterns) {
  const m = line.match(PATTERN);
  if (!m || m[2] !== m[3]) throw new Declined(line.slice(0, 80));
  const [, id, size, , path] = m;
  const d = attr(path, "d");
  const lines = d.slice(d.indexOf("Z") + 1);
  const segments = [...lines.matchAll(/M(-?[\d.]+) (-?[\d.]+) L(-?[\d.]+) (-?[\d.]+)/g)].map((s) => s.slice(1).map(Number));
  patterns.set(id, { size: Number(size), segments, background: d.includes("Z") ? attr(path, "fill") : null,
                     colour: attr(path, "stroke"), width: Number(attr(path, "stroke-width") ?? 1) });
}

function drawLine(ctx, line, clips, patterns) {
  if (line.startsWith("<path ")) drawPath(ctx, line, patterns);
  else if (line.startsWith("<text ")) drawText(ctx, line);
  else if (line.startsWith("<pattern ")) definePattern(line, patterns);
  else if (line.startsWith("<clipPath ")) {
    const d = line.match(/^<clipPath id="([^"]+)"><path d="([^"]*)"( clip-rule="evenodd")?\/><\/clipPath>$/);
    if (!d) throw new Declined(line.slice(0, 80));
    clips.set(d[1], [new Path2D(d[2]), d[3] ? "evenodd" : "nonzero"]);
  } else if (line.startsWith("<rect ")) {
    ctx.fillStyle = attr(line, "fill") ?? "#000";
    ctx.fillRect(0, 0, Number(attr(line, "width")), Number(attr(line, "height")));
  } else {
    throw new Declined(line.slice(0, 80));
  }
}

// Draws the elements after the <svg> line, in order.
function draw(ctx, lines) {
  const clips = new Map(), patterns = new Map();
  for (let i = 2; i < lines.length; i++) {
    const line = lines[i];
    if (line === "" || line === "</svg>") continue;
    if (!line.startsWith("<g ")) {
      drawLine(ctx, line, clips, patterns);
      continue;
    }
    const ref = line.match(/^<g clip-path="url\(#([^)"]+)\)">$/);
    const clip = ref && clips.get(ref[1]);
    if (!clip) throw new Declined(line.slice(0, 80));
    ctx.save();
    ctx.clip(...clip);
    for (i++; i < lines.length && lines[i] !== "</g>"; i++) drawLine(ctx, lines[i], clips, patterns);
    ctx.restore();
  }
}

self.onmessage = async (event) => {
  const { id, svg, width, height } = event.data;
  try {
    await faces;
    const lines = new TextDecoder().decode(svg).split("\n");
    const size = lines[1]?.match(/^<svg xmlns="http:\/\/www.w3.org\/2000\/svg" width="([\d.]+)" height="([\d.]+)" viewBox="0 0 \1 \2" fill="none" fill-rule="evenodd" stroke-linejoin="round" stroke-linecap="round" font-family="&apos;DejaVu Sans&apos;, sans-serif" text-rendering="geometricPrecision">$/);
    if (lines[0] !== '<?xml version="1.0" encoding="UTF-8"?>' || !size) throw new Declined("not the renderer's SVG");
    for (let i = 2; i < lines.length; i++) if (!LINE.test(lines[i])) throw new Declined(lines[i].slice(0, 80));
    const canvas = new OffscreenCanvas(width, height);
    const ctx = canvas.getContext("2d");
    ctx.scale(width / Number(size[1]), height / Number(size[2]));
    draw(ctx, lines);
    postMessage({ id, png: await canvas.convertToBlob({ type: "image/png" }) });
  } catch (error) {
    postMessage({ id, declined: error instanceof Declined ? error.message : String(error) });
  }
};
