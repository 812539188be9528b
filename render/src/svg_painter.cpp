#include "hgfrender/svg_painter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

#include "hatch.h"
#include "hgfrender/host_choices.h"
#include "hgfrender/text_metrics.h"

namespace hgfrender {

namespace {

constexpr size_t kFlushAt = size_t{64} << 10;

// Appends a number as SVG wants it: fixed point, at most `decimals`
// decimals (0 to 7), no trailing zeros, never an exponent; non-finite
// values and values that round to zero as 0.  Device coordinates need
// three decimals; the factors of a text matrix, which scale chart units of
// thousands down to pixels, need more.
//
// The digits are those of the exact binary value rounded to `decimals`
// (as to_chars and printf give them).  Almost every value takes the
// integer path: scaled to whole units of the last decimal, a value below
// 2^33 units is off its exact product by at most 2^-21 of a unit, so when
// it is more than a millionth of a unit from a tie its nearest integer is
// the exact value's.  Larger values and near-ties are formatted exactly.
void appendNum(std::string &out, double v, int decimals = 3) {
    // Half a unit of the last decimal: below it a value prints as 0.
    static constexpr double kZeroBelow[] = {5e-1, 5e-2, 5e-3, 5e-4, 5e-5, 5e-6, 5e-7, 5e-8};
    static constexpr double kTenTo[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    static constexpr double kIntegerPathBelow = 8589934592.0;  // 2^33
    decimals = std::clamp(decimals, 0, 7);
    if (!std::isfinite(v) || std::fabs(v) < kZeroBelow[decimals]) {
        out += '0';
        return;
    }
    char buffer[400];  // the largest double in fixed point, and its decimals
    double scaled = v * kTenTo[decimals];
    double rounded = std::nearbyint(scaled);
    if (std::fabs(scaled) < kIntegerPathBelow && std::fabs(std::fabs(scaled - rounded) - 0.5) > 1e-6) {
        auto units = static_cast<long long>(rounded);
        unsigned long long rest = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                            : static_cast<unsigned long long>(units);
        // Trailing zeros of the decimals are dropped before the digits are
        // written, last digit first, the point after the decimals left.
        int shown = decimals;
        while (shown > 0 && rest % 10 == 0) {
            rest /= 10;
            --shown;
        }
        char *end = buffer + sizeof buffer;
        char *p = end;
        for (int k = 0; k <= shown || rest != 0; ++k) {
            if (k == shown && shown > 0) *--p = '.';
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        if (units < 0) *--p = '-';
        out.append(p, static_cast<size_t>(end - p));
        return;
    }
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) {
        out += '0';
        return;
    }
#else
    // Standard libraries without floating-point to_chars (libc++ before
    // 16): printf's %f rounds the exact value as to_chars does.
    int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) {
        out += '0';
        return;
    }
    char *end = buffer + n;
#endif
    if (decimals > 0) {
        while (end[-1] == '0') --end;
        if (end[-1] == '.') --end;
    }
    out.append(buffer, static_cast<size_t>(end - buffer));
}

std::string num(double v, int decimals = 3) {
    std::string s;
    appendNum(s, v, decimals);
    return s;
}

void appendColour(std::string &out, Rgb c) {
    static constexpr char kHex[] = "0123456789abcdef";
    char text[7] = {'#', kHex[c.r >> 4], kHex[c.r & 15], kHex[c.g >> 4], kHex[c.g & 15], kHex[c.b >> 4],
                    kHex[c.b & 15]};
    out.append(text, sizeof text);
}

std::string colourOf(Rgb c) {
    std::string s;
    appendColour(s, c);
    return s;
}

// Appends the path's data: M, L, C and Z with their points.
void appendPathData(std::string &d, const Path &path) {
    auto point = [&](const Point &p) {
        appendNum(d, p.x);
        d += ' ';
        appendNum(d, p.y);
    };
    bool first = true;
    for (const PathOp &op : path.ops) {
        if (!first) d += ' ';
        first = false;
        switch (op.kind) {
        case PathOp::Move: d += 'M'; point(op.p[0]); break;
        case PathOp::Line: d += 'L'; point(op.p[0]); break;
        case PathOp::Curve:
            d += 'C';
            point(op.p[0]);
            d += ' ';
            point(op.p[1]);
            d += ' ';
            point(op.p[2]);
            break;
        case PathOp::Close: d += 'Z'; break;
        }
    }
}

bool usable(const Affine &a) {
    double det = a.xx * a.yy - a.xy * a.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(a.x0) && std::isfinite(a.y0) &&
           std::isfinite(a.xx) && std::isfinite(a.yy) && std::isfinite(a.xy) && std::isfinite(a.yx);
}

// The family of a run for font-family: the chart's face name (printable
// ASCII only, without the characters that would end the CSS string), then
// the bundled default and the generic family.
std::string fontFamily(const std::string &family) {
    std::string name;
    for (char c : family)
        if (c >= 0x20 && c < 0x7F && c != '\'' && c != '"' && c != '\\' && c != ';' && c != '<' &&
            c != '>' && c != '&')
            name += c;
    std::string out;
    if (!name.empty() && name != choice::kDefaultFontFamily) out += "'" + name + "', ";
    out += std::string("'") + choice::kDefaultFontFamily + "', sans-serif";
    return out;
}

}  // namespace

std::string xmlEscape(std::string_view s) {
    static const char kReplacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                    out += kReplacement;
                else
                    out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        // A UTF-8 sequence: kept when it is well formed and a character
        // XML allows.
        size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
        if (c > 0xF4) n = 0;
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        if (ok) {
            bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
            bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
            ok = !overlong && !surrogate && cp <= 0x10FFFF && cp != 0xFFFE && cp != 0xFFFF;
        }
        if (ok) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += kReplacement;
            ++i;
        }
    }
    return out;
}

// ---- The document ----------------------------------------------------------
//
// What most elements share is said once, on the <svg> element, and
// inherited: no fill (a fill says its colour), even-odd filling, round
// joins and caps, the bundled face and geometric text rendering.  An
// element says only where it departs from them.
//
// Shapes that follow one another with the same paint are put into one
// <path> of several sub-paths where that draws what they drew one by one:
//  - strokes alone, of one pen: a stroke paints its pen's colour wherever
//    its outline passes, so strokes of one colour paint the union of their
//    outlines in any order (a dash pattern starts again on every
//    sub-path, as on every element);
//  - fills, alone or each with the stroke of its outline, when each
//    shape's points lie on one side of a line and every earlier shape's on
//    the other: then the sub-paths' windings cannot meet, and (with round
//    joins, a solid pen of one width, closed outlines) wherever a later
//    fill covered an earlier outline, it lay within half a pen of its own
//    outline, which its stroke painted over again.  Fills with a dashed
//    pen are not put together (a gap of the later dash would show the
//    earlier one).
// Only the anti-aliased edge where two of them meet may come out a little
// differently: by at most a quarter of the contrast, where one element
// paints its edge once and two painted it twice.

namespace {

constexpr size_t kMergedSubPathsAtMost = 256;
// Nor are shapes put together across more than this many pixels: a browser
// draws a picture in tiles, each element in every tile its bounds meet, so
// one element over the whole page would cost every tile its sub-paths.
constexpr double kMergedSpanAtMost = 256;

struct Vec {
    double x, y;
};

// The convex hull of the path's points (a curve stays inside its control
// points), counter-clockwise; empty when a point is not finite.
std::vector<Vec> hullOf(const Path &path) {
    std::vector<Vec> points;
    for (const PathOp &op : path.ops) {
        int n = op.kind == PathOp::Curve ? 3 : op.kind == PathOp::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            if (!std::isfinite(op.p[i].x) || !std::isfinite(op.p[i].y)) return {};
            points.push_back({op.p[i].x, op.p[i].y});
        }
    }
    std::sort(points.begin(), points.end(), [](Vec a, Vec b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    if (points.size() < 3) return points;
    auto cross = [](Vec o, Vec a, Vec b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Vec> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], points[i]) <= 0) --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0) --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

// Whether a line has every point of `a` on one side and every point of
// `b` on the other (points on the line allowed): for convex hulls, when
// one of their edges' normals is such a line's.
bool apart(const std::vector<Vec> &a, const std::vector<Vec> &b) {
    if (a.empty() || b.empty()) return false;
    auto separates = [&](const std::vector<Vec> &edges) {
        for (size_t i = 0; i < edges.size(); ++i) {
            const Vec p = edges[i], q = edges[(i + 1) % edges.size()];
            const Vec n{q.y - p.y, p.x - q.x};
            if (n.x == 0 && n.y == 0) continue;
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (Vec v : a) {
                const double t = n.x * v.x + n.y * v.y;
                minA = std::min(minA, t);
                maxA = std::max(maxA, t);
            }
            for (Vec v : b) {
                const double t = n.x * v.x + n.y * v.y;
                minB = std::min(minB, t);
                maxB = std::max(maxB, t);
            }
            // Shapes that share an edge meet on the line: a rounding's
            // worth of the coordinates is allowed.
            const double slack = 1e-9 * (std::fabs(minA) + std::fabs(maxA) + std::fabs(minB) + std::fabs(maxB) + 1);
            if (maxA <= minB + slack || maxB <= minA + slack) return true;
        }
        return false;
    };
    return separates(a) || separates(b);
}

// Whether every sub-path of the path is closed: its stroke then outlines
// all of what its fill covers.
bool closed(const Path &path) {
    bool open = false;
    for (const PathOp &op : path.ops) {
        if (op.kind == PathOp::Move && open) return false;
        open = op.kind != PathOp::Close;
    }
    return !open;
}

bool whole(double v) { return std::isfinite(v) && v >= 1 && v <= 4096 && v == std::floor(v); }

}  // namespace

struct SvgPainter::Pending {
    // A fill held until the next call says whether the stroke of its
    // outline follows.
    bool held = false;
    std::string heldD, heldPaint;
    Path heldPath;
    // The shapes put together so far.
    enum Kind : uint8_t { None, Fills, Strokes };
    Kind kind = None;
    bool stroked = false;    // Fills: each with the stroke of its outline
    std::string d;           // the sub-paths one after the other
    std::string paint;       // the attributes after d
    size_t shapes = 0;
    std::vector<std::vector<Vec>> hulls;  // Fills: each shape's
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // the bounds of their points
};

namespace {

// The bounds of the path's points (a curve stays inside its control
// points).
void boundsOf(const Path &path, double &x1, double &y1, double &x2, double &y2) {
    x1 = y1 = INFINITY;
    x2 = y2 = -INFINITY;
    for (const PathOp &op : path.ops) {
        int n = op.kind == PathOp::Curve ? 3 : op.kind == PathOp::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            x1 = std::min(x1, op.p[i].x);
            x2 = std::max(x2, op.p[i].x);
            y1 = std::min(y1, op.p[i].y);
            y2 = std::max(y2, op.p[i].y);
        }
    }
}

}  // namespace

SvgPainter::SvgPainter(double width, double height, Writer write, std::unique_ptr<TextMetrics> metrics)
    : width_(width), height_(height), write_(std::move(write)),
      metrics_(metrics ? std::move(metrics) : newTextMetrics()), pending_(std::make_unique<Pending>()) {
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    put("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
        "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\" fill=\"none\" fill-rule=\"evenodd\"" +
        " stroke-linejoin=\"round\" stroke-linecap=\"round\" font-family=\"" +
        xmlEscape(fontFamily(choice::kDefaultFontFamily)) + "\" text-rendering=\"geometricPrecision\">\n");
}

SvgPainter::~SvgPainter() = default;

void SvgPainter::put(std::string_view s) {
    buffer_.append(s);
    flushWhenFull();
}

void SvgPainter::flushWhenFull() {
    if (buffer_.size() >= kFlushAt) flush();
}

void SvgPainter::flush() {
    if (buffer_.empty()) return;
    write_(buffer_);
    buffer_.clear();
}

void SvgPainter::finish() {
    if (finished_) return;
    writePending();
    put("</svg>\n");
    flush();
    finished_ = true;
}

// Adds a shape to those put together, or writes them and starts anew.
void SvgPainter::addShape(uint8_t kindOf, bool stroked, std::string d, std::string paint, const Path &path) {
    const auto kind = static_cast<Pending::Kind>(kindOf);
    Pending &p = *pending_;
    std::vector<Vec> hull;
    if (kind == Pending::Fills) hull = hullOf(path);
    double x1, y1, x2, y2;
    boundsOf(path, x1, y1, x2, y2);
    const double ux1 = std::min(x1, p.x1), uy1 = std::min(y1, p.y1), ux2 = std::max(x2, p.x2),
                 uy2 = std::max(y2, p.y2);
    bool joins = p.kind == kind && p.stroked == stroked && p.paint == paint && p.shapes < kMergedSubPathsAtMost &&
                 ux2 - ux1 <= kMergedSpanAtMost && uy2 - uy1 <= kMergedSpanAtMost;
    if (joins && kind == Pending::Fills) {
        // A dashed pen, or an outline left open, is not put together
        // with the fills it outlines.
        joins = (!stroked || (paint.find("stroke-dasharray") == std::string::npos && closed(path))) &&
                std::all_of(p.hulls.begin(), p.hulls.end(), [&](const std::vector<Vec> &h) { return apart(h, hull); });
    }
    if (!joins) {
        writeShapes();
        p.kind = kind;
        p.stroked = stroked;
        p.paint = std::move(paint);
        p.d = std::move(d);
        p.x1 = x1, p.y1 = y1, p.x2 = x2, p.y2 = y2;
    } else {
        p.d += ' ';
        p.d += d;
        p.x1 = ux1, p.y1 = uy1, p.x2 = ux2, p.y2 = uy2;
    }
    ++p.shapes;
    if (kind == Pending::Fills) p.hulls.push_back(std::move(hull));
}

// The held fill, as a shape without a stroke.
void SvgPainter::releaseFill() {
    Pending &p = *pending_;
    if (!p.held) return;
    p.held = false;
    addShape(Pending::Fills, false, std::move(p.heldD), std::move(p.heldPaint), p.heldPath);
}

void SvgPainter::writeShapes() {
    Pending &p = *pending_;
    if (p.kind == Pending::None) return;
    buffer_ += "<path d=\"";
    buffer_ += p.d;
    buffer_ += '"';
    buffer_ += p.paint;
    buffer_ += "/>\n";
    p.kind = Pending::None;
    p.d.clear();
    p.paint.clear();
    p.shapes = 0;
    p.hulls.clear();
    flushWhenFull();
}

void SvgPainter::writePending() {
    releaseFill();
    writeShapes();
}

void SvgPainter::clear(Rgb colour) {
    writePending();
    put("<rect width=\"" + num(width_) + "\" height=\"" + num(height_) + "\" fill=\"" + colourOf(colour) +
        "\"/>\n");
}

// The id of the pattern of a hatch, written before its first use: the
// hatch lines of one period (hatch.h places them on multiples of the
// spacing from the page's origin, as the pattern's tiles are), crisp, over
// the background colour when it is opaque.
std::string SvgPainter::patternFor(const Fill &f) {
    const double s = f.spacing;
    std::string key;
    key.reserve(48);
    appendNum(key, s);
    key += ' ';
    appendNum(key, f.lineWidth);
    key += ' ' + std::to_string(f.hatch) + ' ';
    appendColour(key, f.colour);
    if (f.opaque) appendColour(key, f.background);
    auto found = patterns_.find(key);
    if (found != patterns_.end()) return found->second;
    // A drawing of many colours and sizes has as many patterns: past the
    // bound those held are forgotten (a later use writes its pattern again,
    // under a new id), which keeps memory flat and every pixel the same.
    constexpr size_t kPatternsHeld = 4096;
    if (patterns_.size() >= kPatternsHeld) patterns_.clear();
    std::string id = "h" + std::to_string(++patternIds_);
    patterns_.emplace(key, id);
    // Lines a pixel past the tile on every side, so that the tile is
    // covered as the page's lines cover it.
    Path lines = detail::hatchLines(f, 0, 0, s, s);
    // One path draws the tile: the background as the fill of a square
    // whose outline lies outside the tile (the tile clips its stroke
    // away), the lines as its open sub-paths, which enclose no area.
    std::string &out = buffer_;
    out += "<pattern id=\"" + id + "\" patternUnits=\"userSpaceOnUse\" width=\"" + num(s) + "\" height=\"" +
           num(s) + "\"><path d=\"";
    if (f.opaque) {
        const std::string near = num(-2 - f.lineWidth), far = num(s + 2 + f.lineWidth);
        out += "M" + near + " " + near + " L" + far + " " + near + " L" + far + " " + far + " L" + near + " " +
               far + " Z ";
    }
    appendPathData(out, lines);
    out += '"';
    if (f.opaque) {
        out += " fill=\"";
        appendColour(out, f.background);
        out += '"';
    }
    out += " stroke=\"";
    appendColour(out, f.colour);
    out += "\" stroke-width=\"";
    appendNum(out, f.lineWidth);
    out += "\" stroke-linecap=\"butt\" shape-rendering=\"crispEdges\"/></pattern>\n";
    return id;
}

void SvgPainter::fill(const Path &path, const Fill &f) {
    if (path.empty()) return;
    if (f.kind == Fill::Hatch && !(whole(f.spacing) && whole(f.lineWidth))) {
        writePending();
        clippedHatch(path, f);
        return;
    }
    releaseFill();
    std::string paint;
    // A hatch over a background of its own colour is that colour.
    if (f.kind == Fill::Solid || (f.opaque && f.background == f.colour)) {
        paint = " fill=\"";
        appendColour(paint, f.colour);
        paint += '"';
    } else {
        // A hatch on whole pixels: its pattern, whose tiles then meet the
        // pixels as the lines drawn across the shape did.  (Written at
        // once, before the shapes held: its definition draws nothing.)
        paint = " fill=\"url(#" + patternFor(f) + ")\"";
    }
    if (!f.evenOdd) paint += " fill-rule=\"nonzero\"";
    Pending &p = *pending_;
    p.held = true;
    p.heldD.clear();
    appendPathData(p.heldD, path);
    p.heldPaint = std::move(paint);
    p.heldPath = path;
}

// A hatch whose spacing or lines are not whole pixels (a picture scaled to
// a width of the user's) is not a pattern, whose tiles a renderer would
// resample: its lines are drawn over the shape's bounds and clipped to it.
void SvgPainter::clippedHatch(const Path &path, const Fill &f) {
    double x1, y1, x2, y2;
    boundsOf(path, x1, y1, x2, y2);
    x1 = std::min(x1, width_), y1 = std::min(y1, height_), x2 = std::max(x2, 0.0), y2 = std::max(y2, 0.0);
    x1 = std::max(0.0, std::floor(x1));
    y1 = std::max(0.0, std::floor(y1));
    x2 = std::min(width_, std::ceil(x2));
    y2 = std::min(height_, std::ceil(y2));
    Path lines = detail::hatchLines(f, x1, y1, x2, y2);
    if (lines.empty() && !f.opaque) return;
    std::string d;
    appendPathData(d, path);
    std::string id = "hatch" + std::to_string(++clips_);
    std::string &out = buffer_;
    out += "<clipPath id=\"" + id + "\"><path d=\"" + d + "\"" +
           (f.evenOdd ? " clip-rule=\"evenodd\"" : "") + "/></clipPath>\n";
    out += "<g clip-path=\"url(#" + id + ")\">\n";
    if (f.opaque) {
        out += "<path d=\"" + d + "\" fill=\"";
        appendColour(out, f.background);
        out += '"';
        if (!f.evenOdd) out += " fill-rule=\"nonzero\"";
        out += "/>\n";
    }
    if (!lines.empty()) {
        out += "<path d=\"";
        appendPathData(out, lines);
        out += "\" stroke=\"";
        appendColour(out, f.colour);
        out += "\" stroke-width=\"";
        appendNum(out, f.lineWidth);
        out += "\" stroke-linecap=\"butt\" shape-rendering=\"crispEdges\"/>\n";
    }
    out += "</g>\n";
    flushWhenFull();
}

void SvgPainter::stroke(const Path &path, const Stroke &s) {
    if (path.empty()) return;
    Pending &p = *pending_;
    std::string d;
    appendPathData(d, path);
    std::string pen = " stroke=\"";
    appendColour(pen, s.colour);
    pen += "\" stroke-width=\"";
    appendNum(pen, s.width);
    pen += '"';
    if (!s.pattern.empty()) {
        pen += " stroke-linecap=\"butt\" stroke-dasharray=\"";
        for (size_t i = 0; i < s.pattern.size(); ++i) {
            if (i != 0) pen += ' ';
            appendNum(pen, s.pattern[i]);
        }
        pen += '"';
    }
    // The fill of the same path just before it: one element paints both,
    // the fill first, as the two did.
    if (p.held && p.heldD == d) {
        p.held = false;
        addShape(Pending::Fills, true, std::move(d), p.heldPaint + pen, p.heldPath);
        return;
    }
    releaseFill();
    addShape(Pending::Strokes, true, std::move(d), std::move(pen), path);
}

double SvgPainter::lineHeight(const TextRun &run) { return metrics_->lineHeight(run); }

void SvgPainter::text(const TextRun &run) {
    if (run.utf8.empty() || !usable(run.toDevice) || !(run.height > 0)) return;
    writePending();
    double em = metrics_->emSize(run);
    TextMetrics::Extents e = metrics_->lineBox(run);
    // The layout's top is at lineOffset (less its height when anchored at
    // the bottom); SVG places text by its baseline.
    double top = run.lineOffset + (run.anchor == TextRun::Bottom ? -e.height : 0);
    const Affine &m = run.toDevice;
    std::string &out = buffer_;
    out += "<text xml:space=\"preserve\" transform=\"matrix(";
    for (double factor : {m.xx, m.yx, m.xy, m.yy}) {
        appendNum(out, factor, 7);
        out += ' ';
    }
    appendNum(out, m.x0);
    out += ' ';
    appendNum(out, m.y0);
    out += ")\" y=\"";
    appendNum(out, top + e.baseline);
    out += '"';
    const std::string family = fontFamily(run.family);
    if (family != fontFamily(choice::kDefaultFontFamily)) out += " font-family=\"" + xmlEscape(family) + "\"";
    out += " font-size=\"";
    appendNum(out, em);
    out += '"';
    if (run.weight != 400) out += " font-weight=\"" + std::to_string(run.weight) + "\"";
    if (run.italic) out += " font-style=\"italic\"";
    if (run.underline || run.strikeOut)
        out += std::string(" text-decoration=\"") + (run.underline ? "underline" : "") +
               (run.underline && run.strikeOut ? " " : "") + (run.strikeOut ? "line-through" : "") + "\"";
    if (run.align == TextRun::Centre) out += " text-anchor=\"middle\"";
    if (run.align == TextRun::Right) out += " text-anchor=\"end\"";
    out += " fill=\"";
    appendColour(out, run.colour);
    out += '"';
    if (run.kind == TextRun::Symbol) out += " fill-opacity=\"0\"";
    out += '>';
    out += xmlEscape(run.utf8);
    out += "</text>\n";
    flushWhenFull();
}

}  // namespace hgfrender
