#include "hgfrender/svg_painter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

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

// The start of a path element drawn as lines, up to its stroke width.
void appendStrokeStart(std::string &out, const Path &path, Rgb colour, double width) {
    out += "<path d=\"";
    appendPathData(out, path);
    out += "\" fill=\"none\" stroke=\"";
    appendColour(out, colour);
    out += "\" stroke-width=\"";
    appendNum(out, width);
    out += '"';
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

SvgPainter::SvgPainter(double width, double height, Writer write, std::unique_ptr<TextMetrics> metrics)
    : width_(width), height_(height), write_(std::move(write)),
      metrics_(metrics ? std::move(metrics) : newTextMetrics()) {
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    put("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(width) + "\" height=\"" + num(height) +
        "\" viewBox=\"0 0 " + num(width) + " " + num(height) + "\">\n");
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
    put("</svg>\n");
    flush();
    finished_ = true;
}

void SvgPainter::clear(Rgb colour) {
    put("<rect width=\"" + num(width_) + "\" height=\"" + num(height_) + "\" fill=\"" + colourOf(colour) +
        "\"/>\n");
}

void SvgPainter::fill(const Path &path, const Fill &f) {
    if (path.empty()) return;
    std::string &out = buffer_;
    const char *rule = f.evenOdd ? " fill-rule=\"evenodd\"" : "";
    if (f.kind == Fill::Solid) {
        out += "<path d=\"";
        appendPathData(out, path);
        out += "\" fill=\"";
        appendColour(out, f.colour);
        out += '"';
        out += rule;
        out += "/>\n";
        flushWhenFull();
        return;
    }
    // Hatch lines over the shape's bounds on the page, clipped to it.
    double x1 = width_, y1 = height_, x2 = 0, y2 = 0;
    for (const PathOp &op : path.ops) {
        int n = op.kind == PathOp::Curve ? 3 : op.kind == PathOp::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            x1 = std::min(x1, op.p[i].x);
            x2 = std::max(x2, op.p[i].x);
            y1 = std::min(y1, op.p[i].y);
            y2 = std::max(y2, op.p[i].y);
        }
    }
    x1 = std::max(0.0, std::floor(x1));
    y1 = std::max(0.0, std::floor(y1));
    x2 = std::min(width_, std::ceil(x2));
    y2 = std::min(height_, std::ceil(y2));
    Path lines = detail::hatchLines(f, x1, y1, x2, y2);
    if (lines.empty() && !f.opaque) return;
    std::string d;
    appendPathData(d, path);
    std::string id = "hatch" + std::to_string(++clips_);
    out += "<clipPath id=\"" + id + "\"><path d=\"" + d + "\"" +
           (f.evenOdd ? " clip-rule=\"evenodd\"" : "") + "/></clipPath>\n";
    out += "<g clip-path=\"url(#" + id + ")\">\n";
    if (f.opaque) {
        out += "<path d=\"" + d + "\" fill=\"";
        appendColour(out, f.background);
        out += '"';
        out += rule;
        out += "/>\n";
    }
    if (!lines.empty()) {
        appendStrokeStart(out, lines, f.colour, f.lineWidth);
        out += " shape-rendering=\"crispEdges\"/>\n";
    }
    out += "</g>\n";
    flushWhenFull();
}

void SvgPainter::stroke(const Path &path, const Stroke &s) {
    if (path.empty()) return;
    std::string &out = buffer_;
    appendStrokeStart(out, path, s.colour, s.width);
    out += " stroke-linejoin=\"round\"";
    if (s.pattern.empty()) {
        out += " stroke-linecap=\"round\"";
    } else {
        out += " stroke-dasharray=\"";
        for (size_t i = 0; i < s.pattern.size(); ++i) {
            if (i != 0) out += ' ';
            appendNum(out, s.pattern[i]);
        }
        out += '"';
    }
    out += "/>\n";
    flushWhenFull();
}

double SvgPainter::lineHeight(const TextRun &run) { return metrics_->lineHeight(run); }

void SvgPainter::text(const TextRun &run) {
    if (run.utf8.empty() || !usable(run.toDevice) || !(run.height > 0)) return;
    double em = metrics_->emSize(run);
    TextMetrics::Extents e = metrics_->lineBox(run);
    // The layout's top is at lineOffset (less its height when anchored at
    // the bottom); SVG places text by its baseline.
    double top = run.lineOffset + (run.anchor == TextRun::Bottom ? -e.height : 0);
    const Affine &m = run.toDevice;
    std::string &out = buffer_;
    out += "<text xml:space=\"preserve\" text-rendering=\"geometricPrecision\" transform=\"matrix(";
    for (double factor : {m.xx, m.yx, m.xy, m.yy}) {
        appendNum(out, factor, 7);
        out += ' ';
    }
    appendNum(out, m.x0);
    out += ' ';
    appendNum(out, m.y0);
    out += ")\" x=\"0\" y=\"";
    appendNum(out, top + e.baseline);
    out += "\" font-family=\"" + xmlEscape(fontFamily(run.family)) + "\" font-size=\"";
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
