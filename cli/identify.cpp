#include <algorithm>
#include <cstdio>
#include <cstring>

#include "commands.h"
#include "hgfhost/json.h"
#include "hgfhost/read.h"
#include "hgfhost/names.h"
#include "hgfhost/verdict.h"
#include "inputs.h"

namespace hgfcli {

namespace {

// One file's object: what it is and, for a chart file read to its end, how
// many sections hold a chart, the files it names and whether it is damaged
// or partial.
void printJson(const std::string &file, const hgfhost::FileReport &report, const hgfhost::Verdict &verdict) {
    hgfhost::Json j = hgfhost::Json::object();
    hgfhost::putHostText(j, "path", file);
    const hgfhost::FormatFacts *facts = report.format.empty() ? nullptr : hgfhost::formatFacts(report.format);
    j["format"] = !report.format.empty() ? hgfhost::Json(report.format) : hgfhost::Json(nullptr);
    j["formatId"] = facts != nullptr ? hgfhost::Json(facts->id) : hgfhost::Json(nullptr);
    j["kind"] = facts != nullptr ? hgfhost::Json(facts->kind) : hgfhost::Json(nullptr);
    j["mimeType"] = facts != nullptr ? hgfhost::Json(facts->mimeType) : hgfhost::Json(nullptr);
    if (!report.format.empty()) {
        // A presentation that lists no chart that could be opened still has
        // one section, in which there is nothing to see.
        j["sections"] = report.noChart ? 0u : report.sections;
        j["files"] = hgfhost::namedFilesJson(report.files);
    }
    hgfhost::putVerdict(j, verdict);
    if (!report.ok()) hgfhost::putHostText(j, "error", hgfhost::failureReason(report));
    std::printf("%s\n", hgfhost::jsonLine(j).c_str());
}

// True when one of the sections read is selected.
bool hasSection(const hgfhost::FileReport &report, const SectionSelection &wanted) {
    for (uint32_t n : report.sectionNumbers)
        if (wanted.contains(n)) return true;
    return false;
}

}  // namespace

int identify(const hgfhost::FilterLibrary &library, const IdentifyOptions &options) {
    int status = kExitOk;
    const bool json = options.json;
    // Each file is read to its end, to say whether it is damaged or
    // partial, and to count its sections.
    const SectionSelection &wanted = options.common.sections;
    hgfhost::ReadOptions read;
    read.searchDirs = options.common.searchDirs;
    hgfhost::ItemVisitor quiet;
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    if (!options.common.quiet)
        for (const std::string &warning : list.warnings) complain(warning);
    if (!list.problems.empty()) status = kExitFailed;
    auto worse = [&status](int one) {
        if (one != kExitOk && (status == kExitOk || one < status)) status = one;
    };
    for (const Input &input : list.inputs) {
        const std::string file = shownName(input);
        hgfhost::FileReport report = readInput(library, input, read, quiet);
        const hgfhost::Verdict verdict = hgfhost::judge(report);
        if (report.ok() && !wanted.all() && !hasSection(report, wanted)) {
            complain("error: " + file + ": no section " + wanted.text() + " (it has " +
                     std::to_string(hgfhost::sectionCount(report)) + ")");
            status = kExitFailed;
            continue;
        }
        if (report.outsideTree) {
            if (!options.common.quiet) complain(passedOverWarning(report));
            continue;
        }
        if (verdict.outcome == hgfhost::Outcome::NotAChart && !input.named) {
            // Found in a folder: only charts are listed.
            if (options.common.verbose) complain(file + ": not a chart file the filter reads, passed over");
            continue;
        }
        worse(hgfhost::exitStatus(verdict.outcome));
        if (json) printJson(file, report, verdict);
        else if (report.ok()) {
            const bool marked = verdict.outcome == hgfhost::Outcome::Damaged ||
                                verdict.outcome == hgfhost::Outcome::Partial;
            std::printf("%s: %s%s\n", hgfhost::printableText(file).c_str(), report.format.c_str(),
                        marked ? (std::string(", ") + hgfhost::outcomeWord(verdict.outcome)).c_str() : "");
        } else if (report.outcome == hgfhost::ReadOutcome::NotRecognised)
            std::printf("%s: %s\n", hgfhost::printableText(file).c_str(),
                        hgfhost::failureReason(report).c_str());
        if (report.ok() && !options.common.quiet)
            for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);
        if (!report.ok() && report.outcome != hgfhost::ReadOutcome::NotRecognised && !json)
            complain(hgfhost::reportError(report));
        else if (report.ok() && report.noChart && !json)
            complain("error: " + hgfhost::noChartMessage(file));
    }
    flushStandardOutput();
    return status;
}

}  // namespace hgfcli
