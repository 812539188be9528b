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
#include "hgfhost/json.h"
#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "hgfrender/render_sink.h"
#include "hgfhost/names.h"
#include "hgfrender/text_content.h"
#include "inputs.h"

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
    if (std::ferror(stdout) != 0) flushStandardOutput();  // a closed pipe stops the run
}

// With --json, each file's last line: the verdict on it.
void verdictLine(const std::string &file, const hgfhost::Verdict &verdict) {
    hgfhost::Json j = hgfhost::Json::object();
    hgfhost::putHostText(j, "file", file);
    j["end"] = true;
    hgfhost::putVerdict(j, verdict);
    line(hgfhost::jsonLine(j));
}

// One file: kExitOk, kExitDamaged, or kExitFailed when it could not be
// read to its end.
int printFile(const hgfhost::FilterLibrary &library, const Input &input, const TextOptions &options,
              const hgfhost::ReadOptions &read, const hgfrender::Charset &charset) {
    // Sections framed by their header are read again for their text
    // (attachReplays), so that memory does not grow with them.
    const bool again = canReadAgain(input);
    hgfrender::RenderSink sink(!again);
    hgfhost::FileReport report = readInput(library, input, read, sink);
    sink.finish();
    const std::string file = shownName(input);
    const hgfhost::Verdict verdict = hgfhost::judge(report);
    if (!report.ok()) {
        if (report.outsideTree) {
            if (!options.common.quiet) complain(passedOverWarning(report));
            return kExitOk;
        }
        if (report.outcome == hgfhost::ReadOutcome::NotRecognised && !input.named) {
            // Found in a folder: not a chart, passed over.
            if (options.common.verbose) complain(file + ": not a chart file the filter reads, passed over");
            return kExitOk;
        }
        if (options.json) verdictLine(file, verdict);
        flushStandardOutput();
        complain(hgfhost::reportError(report));
        return kExitFailed;
    }
    if (!options.common.quiet)
        for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);

    const SectionSelection &wanted = options.common.sections;
    auto numberOf = [&report](const hgfrender::Section &s) {
        return s.index < report.sectionNumbers.size() ? report.sectionNumbers[s.index] : s.index + 1;
    };
    if (!wanted.all() && std::none_of(sink.sections.begin(), sink.sections.end(),
                                      [&](const hgfrender::Section &s) { return wanted.contains(numberOf(s)); })) {
        complain("error: " + file + ": no section " + wanted.text() + " (it has " +
                 std::to_string(std::max<size_t>(sink.sections.size(), report.sectionSlots)) + ")");
        return kExitFailed;
    }
    if (again) hgfrender::attachReplays(sink.sections, library, input.path, readOptionsFor(input, read));
    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart || !wanted.contains(numberOf(section))) continue;
        std::string number1 = std::to_string(numberOf(section));
        std::string name = charset.decode(section.name);
        if (!options.json)
            // The file's name in printable form: a line break in it
            // cannot forge a heading of its own.
            line(hgfhost::printableText(file) + ", section " + number1 + (name.empty() ? "" : " \"" + name + "\"") + ":");
        // Each string printed as it is found.
        auto each = [&](hgfrender::TextEntry &&e) {
            if (!options.json) {
                line("  " + e.utf8);
                return;
            }
            hgfhost::Json j = hgfhost::Json::object();
            hgfhost::putHostText(j, "file", file);
            j["section"] = numberOf(section);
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
            flushStandardOutput();
            complain(std::string("error: ") + error.what());
            return kExitFailed;
        }
    }
    if (options.json) verdictLine(file, verdict);
    flushStandardOutput();
    if (report.noChart) complain("error: " + hgfhost::noChartMessage(file));
    return hgfhost::exitStatus(verdict.outcome);
}

}  // namespace

int text(const hgfhost::FilterLibrary &library, const TextOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    if (!options.common.quiet)
        for (const std::string &warning : list.warnings) complain(warning);
    int status = list.problems.empty() ? kExitOk : kExitFailed;
    // One set of folder listings for all the files: each folder read once.
    hgfhost::ReadOptions read;
    read.searchDirs = options.common.searchDirs;
    read.listings = std::make_shared<hgfhost::FolderListings>();
    for (const Input &input : list.inputs) {
        int one = printFile(library, input, options, read, *charset);
        if (one != kExitOk && (status == kExitOk || one < status)) status = one;
        if (std::ferror(stdout) != 0) break;  // reported on the way out
    }
    flushStandardOutput();
    return status;
}

}  // namespace hgfcli
