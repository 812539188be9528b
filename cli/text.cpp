// hgfilter text: the words of each chart, in drawing order.
//
// Every file is read through hgfhost::readFile into sections, and each
// section's text is taken from the renderer (hgfrender::sectionText), so
// that these are exactly the strings an SVG or PDF of the section carries:
// one line per placed text, per string of a text object, and per special
// symbol (as the bullet character).  Plain output puts a header line per
// section and indents the strings by two spaces; --json writes one JSON
// object per string instead.
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "hgfhost/json.h"
#include "hgfhost/read.h"
#include "hgfrender/render_sink.h"
#include "hgfhost/names.h"
#include "hgfrender/text_content.h"

namespace hgfcli {

namespace {

// A coordinate or size: at most two decimals, a whole number without any.
hgfhost::Json number(double v) {
    if (!std::isfinite(v)) return nullptr;
    double rounded = std::round(v * 100) / 100;
    if (rounded == std::trunc(rounded) && std::fabs(rounded) < 1e15)
        return static_cast<long long>(rounded);
    return rounded;
}

std::string colour(hgfrender::Rgb c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

void line(const std::string &text) {
    const std::string shown = hgfhost::printableLines(text);
    std::fwrite(shown.data(), 1, shown.size(), stdout);
    std::fputc('\n', stdout);
}

// One file; false when it could not be read to its end.
bool printFile(const hgfhost::FilterLibrary &library, const std::string &file, const TextOptions &options,
               const hgfrender::Charset &charset) {
    hgfhost::ReadOptions read;
    read.searchDirs = options.searchDirs;
    hgfrender::RenderSink sink;
    hgfhost::FileReport report = hgfhost::readFile(library, file, read, sink);
    sink.finish();
    if (!report.ok()) {
        complain(hgfhost::reportError(report));
        return false;
    }
    for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);

    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart) continue;
        std::string number1 = std::to_string(section.index + 1);
        std::string name = charset.decode(section.name);
        std::vector<hgfrender::TextEntry> entries = hgfrender::sectionText(section, charset);
        if (!options.json) {
            line(file + ", section " + number1 + (name.empty() ? "" : " \"" + name + "\"") + ":");
            for (const hgfrender::TextEntry &e : entries) line("  " + e.utf8);
            continue;
        }
        for (const hgfrender::TextEntry &e : entries) {
            hgfhost::Json j = hgfhost::Json::object();
            hgfhost::putHostText(j, "file", file);
            j["section"] = section.index + 1;
            j["name"] = name.empty() ? hgfhost::Json(nullptr) : hgfhost::Json(name);
            j["kind"] = hgfrender::kindName(e.kind);
            j["text"] = e.utf8;
            j["x"] = number(e.x);
            j["y"] = number(e.y);
            j["align"] = hgfrender::alignName(e.align);
            j["anchor"] = hgfrender::anchorName(e.anchor);
            j["height"] = number(e.height);
            j["font"] = e.family;
            j["weight"] = e.weight;
            j["italic"] = e.italic;
            j["underline"] = e.underline;
            j["colour"] = colour(e.colour);
            line(hgfhost::jsonLine(j));
        }
    }
    std::fflush(stdout);
    if (report.noChart) {
        complain("error: " + hgfhost::noChartMessage(file));
        return false;
    }
    return true;
}

}  // namespace

int text(const hgfhost::FilterLibrary &library, const TextOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;
    int status = kExitOk;
    for (const std::string &file : options.files)
        if (!printFile(library, file, options, *charset)) status = kExitFailed;
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
