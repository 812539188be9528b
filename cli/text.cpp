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
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// One file; false when it could not be read to its end.
bool printFile(const hgfhost::FilterLibrary &library, const std::string &file, const TextOptions &options,
               const hgfhost::ReadOptions &read, const hgfrender::Charset &charset) {
    // Sections framed by their header are read again for their text
    // (attachReplays), so that memory does not grow with them.
    hgfrender::RenderSink sink(false);
    hgfhost::FileReport report = hgfhost::readFile(library, file, read, sink);
    sink.finish();
    if (!report.ok()) {
        complain(hgfhost::reportError(report));
        return false;
    }
    for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);

    hgfrender::attachReplays(sink.sections, library, file, read);
    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart) continue;
        std::string number1 = std::to_string(section.index + 1);
        std::string name = charset.decode(section.name);
        if (!options.json)
            line(file + ", section " + number1 + (name.empty() ? "" : " \"" + name + "\"") + ":");
        // Each string printed as it is found.
        auto each = [&](hgfrender::TextEntry &&e) {
            if (!options.json) {
                line("  " + e.utf8);
                return;
            }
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
        };
        try {
            hgfrender::sectionText(section, charset, each);
        } catch (const std::exception &error) {
            std::fflush(stdout);
            complain(std::string("error: ") + error.what());
            return false;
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
    // One set of folder listings for all the files: each folder read once.
    hgfhost::ReadOptions read;
    read.searchDirs = options.searchDirs;
    read.listings = std::make_shared<hgfhost::FolderListings>();
    for (const std::string &file : options.files)
        if (!printFile(library, file, options, read, *charset)) status = kExitFailed;
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
