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

// A number as SVG wants it: fixed point, at most `decimals` decimals, no
// trailing zeros, never an exponent; non-finite values as 0.  Device
// coordinates need three decimals; the factors of a text matrix, which
// scale chart units of thousands down to pixels, need more.
std::string num(double v, int decimals = 3) {
    if (!std::isfinite(v)) return "0";
    if (std::fabs(v) < 0.5 * std::pow(10.0, -decimals)) return "0";
    char buffer[400];
#if defined(__cpp_lib_to_chars)
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return "0";
    std::string s(buffer, end);
#else
    // Standard libraries without floating-point to_chars (libc++ before
    // 16).  The value scaled to whole units of the last decimal, when it is
    // moderate and not within a millionth of a tie, rounds the same as its
    // exact decimal expansion does; other values go through printf's %f,
    // which rounds the exact value as to_chars does.
    static constexpr double kTenTo[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    double scaled = decimals >= 0 && decimals <= 9 ? v * kTenTo[decimals] : HUGE_VAL;
    double rounded = std::nearbyint(scaled);
    std::string s;
    if (std::fabs(scaled) < 1e15 && std::fabs(std::fabs(scaled - rounded) - 0.5) > 1e-6) {
        // Digits from the last, the point after `decimals` of them.
        auto units = static_cast<long long>(rounded);
        unsigned long long rest = units < 0 ? 0ULL - static_cast<unsigned long long>(units)
                                            : static_cast<unsigned long long>(units);
        char *end = buffer + sizeof buffer, *p = end;
        for (int k = 0; k <= decimals || rest != 0; ++k) {
            if (k == decimals && decimals > 0) *--p = '.';
            *--p = static_cast<char>('0' + rest % 10);
            rest /= 10;
        }
        if (units < 0) *--p = '-';
        s.assign(p, static_cast<size_t>(end - p));
    } else {
        int n = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return "0";
        s.assign(buffer, static_cast<size_t>(n));
    }
#endif
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

std::string colourOf(Rgb c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

std::string pathData(const Path &path) {
    std::string d;
    d.reserve(path.ops.size() * 16);
    auto point = [&](const Point &p) {
        d += num(p.x);
        d += ' ';
        d += num(p.y);
    };
    for (const PathOp &op : path.ops) {
        if (!d.empty()) d += ' ';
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
    return d;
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
    std::string d = pathData(path);
    std::string rule = f.evenOdd ? " fill-rule=\"evenodd\"" : "";
    if (f.kind == Fill::Solid) {
        put("<path d=\"" + d + "\" fill=\"" + colourOf(f.colour) + "\"" + rule + "/>\n");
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
    std::string id = "hatch" + std::to_string(++clips_);
    put("<clipPath id=\"" + id + "\"><path d=\"" + d + "\"" +
        (f.evenOdd ? " clip-rule=\"evenodd\"" : "") + "/></clipPath>\n");
    put("<g clip-path=\"url(#" + id + ")\">\n");
    if (f.opaque) put("<path d=\"" + d + "\" fill=\"" + colourOf(f.background) + "\"" + rule + "/>\n");
    if (!lines.empty())
        put("<path d=\"" + pathData(lines) + "\" fill=\"none\" stroke=\"" + colourOf(f.colour) +
            "\" stroke-width=\"" + num(f.lineWidth) + "\" shape-rendering=\"crispEdges\"/>\n");
    put("</g>\n");
}

void SvgPainter::stroke(const Path &path, const Stroke &s) {
    if (path.empty()) return;
    std::string out = "<path d=\"" + pathData(path) + "\" fill=\"none\" stroke=\"" + colourOf(s.colour) +
                      "\" stroke-width=\"" + num(s.width) + "\" stroke-linejoin=\"round\"";
    if (s.pattern.empty()) {
        out += " stroke-linecap=\"round\"";
    } else {
        out += " stroke-dasharray=\"";
        for (size_t i = 0; i < s.pattern.size(); ++i) out += (i == 0 ? "" : " ") + num(s.pattern[i]);
        out += "\"";
    }
    put(out + "/>\n");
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
    std::string out = "<text xml:space=\"preserve\" text-rendering=\"geometricPrecision\" transform=\"matrix(" + num(m.xx, 7) + " " + num(m.yx, 7) +
                      " " + num(m.xy, 7) + " " + num(m.yy, 7) + " " + num(m.x0) + " " + num(m.y0) + ")\" x=\"0\" y=\"" +
                      num(top + e.baseline) + "\" font-family=\"" + xmlEscape(fontFamily(run.family)) +
                      "\" font-size=\"" + num(em) + "\"";
    if (run.weight != 400) out += " font-weight=\"" + std::to_string(run.weight) + "\"";
    if (run.italic) out += " font-style=\"italic\"";
    if (run.underline || run.strikeOut)
        out += std::string(" text-decoration=\"") + (run.underline ? "underline" : "") +
               (run.underline && run.strikeOut ? " " : "") + (run.strikeOut ? "line-through" : "") + "\"";
    if (run.align == TextRun::Centre) out += " text-anchor=\"middle\"";
    if (run.align == TextRun::Right) out += " text-anchor=\"end\"";
    out += " fill=\"" + colourOf(run.colour) + "\"";
    if (run.kind == TextRun::Symbol) out += " fill-opacity=\"0\"";
    out += ">" + xmlEscape(run.utf8) + "</text>\n";
    put(out);
}

}  // namespace hgfrender
