// hgfilter text: the words of each chart, in drawing order.
//
// Every file is read through hgfhost::readFile into sections, and each
// section's text is taken from the renderer (hgfrender::sectionText), so
// that these are exactly the strings an SVG or PDF of the section carries:
// one line per placed text, per string of a text object, and per special
// symbol (as the bullet character).  Plain output puts a header line per
// section and indents the strings by two spaces; --json writes one JSON
// object per string instead.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "hgfhost/read.h"
#include "hgfrender/render_sink.h"
#include "hgfrender/text_content.h"
#include "inputs.h"

namespace hgfcli {

namespace {

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped; bytes that are not well-formed UTF-8 become U+FFFD.
std::string json(std::string_view s) {
    std::string out = "\"";
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        ok = ok && !(n == 3 && cp < 0x800) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
             !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

// A coordinate or size: at most two decimals, no trailing zeros.
std::string number(double v) {
    if (!std::isfinite(v)) return "null";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string colour(hgfrender::Rgb c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

void line(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// One file: kExitOk, kExitDamaged, or kExitFailed when it could not be
// read to its end.
int printFile(const hgfhost::FilterLibrary &library, const Input &input, const TextOptions &options,
              const hgfrender::Charset &charset) {
    hgfhost::ReadOptions read;
    read.searchDirs = options.common.searchDirs;
    hgfrender::RenderSink sink;
    hgfhost::FileReport report = readInput(library, input, read, sink);
    sink.finish();
    const std::string file = shownName(input);
    if (!report.ok()) {
        if (report.outcome == hgfhost::ReadOutcome::NotRecognised && !input.named) {
            // Found in a folder: not a chart, passed over.
            if (options.common.verbose) complain(file + ": not a chart file the filter reads, passed over");
            return kExitOk;
        }
        complain(hgfhost::reportError(report));
        return kExitFailed;
    }
    if (!options.common.quiet)
        for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);

    const SectionSelection &wanted = options.common.sections;
    if (!wanted.all() && std::none_of(sink.sections.begin(), sink.sections.end(),
                                      [&](const hgfrender::Section &s) { return wanted.contains(s.index + 1); })) {
        complain("error: " + file + ": no section " + wanted.text() + " (it has " +
                 std::to_string(sink.sections.size()) + ")");
        return kExitFailed;
    }
    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart || !wanted.contains(section.index + 1)) continue;
        std::string number1 = std::to_string(section.index + 1);
        std::string name = charset.decode(section.name);
        std::vector<hgfrender::TextEntry> entries = hgfrender::sectionText(section, charset);
        if (!options.json) {
            line(file + ", section " + number1 + (name.empty() ? "" : " \"" + name + "\"") + ":");
            for (const hgfrender::TextEntry &e : entries) line("  " + e.utf8);
            continue;
        }
        std::string head = "{\"file\":" + json(file) + ",\"section\":" + number1 +
                           ",\"name\":" + (name.empty() ? std::string("null") : json(name));
        for (const hgfrender::TextEntry &e : entries) {
            line(head + ",\"kind\":\"" + hgfrender::kindName(e.kind) + "\",\"text\":" + json(e.utf8) +
                 ",\"x\":" + number(e.x) + ",\"y\":" + number(e.y) + ",\"align\":\"" +
                 hgfrender::alignName(e.align) + "\",\"anchor\":\"" + hgfrender::anchorName(e.anchor) +
                 "\",\"height\":" + number(e.height) + ",\"font\":" + json(e.family) +
                 ",\"weight\":" + std::to_string(e.weight) + ",\"italic\":" + (e.italic ? "true" : "false") +
                 ",\"underline\":" + (e.underline ? "true" : "false") + ",\"colour\":\"" + colour(e.colour) +
                 "\"}");
        }
    }
    flushStandardOutput();
    if (report.noChart) {
        complain("error: " + hgfhost::noChartMessage(file));
        return kExitFailed;
    }
    return damagedOrPartial(report) ? kExitDamaged : kExitOk;
}

}  // namespace

int text(const hgfhost::FilterLibrary &library, const TextOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    int status = list.problems.empty() ? kExitOk : kExitFailed;
    for (const Input &input : list.inputs) {
        int one = printFile(library, input, options, *charset);
        if (one != kExitOk && (status == kExitOk || one < status)) status = one;
        if (std::ferror(stdout) != 0) break;  // reported on the way out
    }
    flushStandardOutput();
    return status;
}

}  // namespace hgfcli
