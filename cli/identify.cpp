#include <cstdio>
#include <cstring>
#include <optional>
#include <set>

#include "commands.h"
#include "hgfhost/json.h"
#include "hgfhost/read.h"
#include "hgfhost/names.h"
#include "inputs.h"

namespace hgfcli {

namespace {

// The format id, kind and MIME type (as data/hgfilter.xml registers it) of
// a format name the filter reports.
struct FormatFacts {
    int id;
    const char *kind;
    const char *mimeType;
};
const FormatFacts *factsOf(const std::string &name) {
    static const struct {
        const char *name;
        FormatFacts facts;
    } table[] = {
        {HGF_NAME_CHART3, {HGF_FORMAT_CHART3, "chart3", "application/x-hgfilter-chart3"}},
        {HGF_NAME_CHART2, {HGF_FORMAT_CHART2, "chart2", "application/x-hgfilter-chart2"}},
        {HGF_NAME_PRESENTATION,
         {HGF_FORMAT_PRESENTATION, "presentation", "application/x-hgfilter-presentation"}}};
    for (const auto &row : table)
        if (name == row.name) return &row.facts;
    return nullptr;
}

// The files a chart names, once each by the name it stored, with what
// became of it.  The filter asks for each first by the stored name (code
// 1), then by its bare name beside the file (code 9), and for a
// presentation's charts again at every search: the first settled request
// of a name tells its fate, as MissingFiles judges it.
hgfhost::Json namedFiles(const std::vector<hgfhost::SiblingEvent> &requests) {
    hgfhost::Json files = hgfhost::Json::array();
    std::set<std::string> seen;
    const hgfhost::SiblingEvent *pending = nullptr;  // a code-1 request not opened
    for (const hgfhost::SiblingEvent &request : requests) {
        const hgfhost::SiblingEvent *settled = &request;
        std::string stored = request.name;
        if (request.code != HGF_OPEN_SIBLING) {
            pending = nullptr;
            if (request.outcome != hgfhost::SiblingOutcome::Opened) {
                pending = &request;
                continue;
            }
        } else if (pending != nullptr) {
            stored = pending->name;
            // A stored name the host refused stays refused, whatever the
            // bare name then found.
            if (pending->outcome == hgfhost::SiblingOutcome::Refused) settled = pending;
            pending = nullptr;
        }
        if (!seen.insert(stored).second) continue;
        hgfhost::Json file = hgfhost::Json::object();
        hgfhost::putHostText(file, "name", stored);
        file["outcome"] = hgfhost::outcomeName(settled->outcome);
        if (!settled->path.empty()) hgfhost::putHostText(file, "path", settled->path);
        if (!settled->reason.empty()) hgfhost::putHostText(file, "reason", settled->reason);
        files.push_back(std::move(file));
    }
    return files;
}

// One file's object: what it is and, for a chart file read to its end, how
// many sections hold a chart, the files it names and whether it is damaged
// or partial.
void printJson(const std::string &file, const hgfhost::FileReport &report) {
    hgfhost::Json j = hgfhost::Json::object();
    hgfhost::putHostText(j, "path", file);
    const FormatFacts *facts = report.format.empty() ? nullptr : factsOf(report.format);
    j["format"] = !report.format.empty() ? hgfhost::Json(report.format) : hgfhost::Json(nullptr);
    j["formatId"] = facts != nullptr ? hgfhost::Json(facts->id) : hgfhost::Json(nullptr);
    j["kind"] = facts != nullptr ? hgfhost::Json(facts->kind) : hgfhost::Json(nullptr);
    j["mimeType"] = facts != nullptr ? hgfhost::Json(facts->mimeType) : hgfhost::Json(nullptr);
    if (!report.format.empty()) {
        // A presentation that lists no chart that could be opened still has
        // one section, in which there is nothing to see.
        j["sections"] = report.noChart ? 0u : report.sections;
        j["files"] = namedFiles(report.namedFiles);
        j["damaged"] = report.outcome == hgfhost::ReadOutcome::GaveUp || damagedOrPartial(report);
    }
    if (!report.ok()) hgfhost::putHostText(j, "error", hgfhost::failureReason(report));
    std::printf("%s\n", hgfhost::jsonLine(j).c_str());
}

// True when one of the sections 1..count is selected.
bool hasSection(uint32_t count, const SectionSelection &wanted) {
    for (uint32_t n = 1; n <= count; ++n)
        if (wanted.contains(n)) return true;
    return false;
}

}  // namespace

int identify(const hgfhost::FilterLibrary &library, const IdentifyOptions &options) {
    int status = kExitOk;
    const bool json = options.json;
    // The plain listing only opens each file; --json reads it to its end,
    // to say whether it is damaged, and --section to count its sections.
    const SectionSelection &wanted = options.common.sections;
    hgfhost::ReadOptions read;
    read.openOnly = !json && wanted.all();
    hgfhost::ItemVisitor quiet;
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    if (!options.common.quiet)
        for (const std::string &warning : list.warnings) complain(warning);
    if (!list.problems.empty()) status = kExitFailed;
    for (const Input &input : list.inputs) {
        const std::string file = shownName(input);
        hgfhost::FileReport report = readInput(library, input, read, quiet);
        if (report.ok() && !wanted.all() && !hasSection(report.sections, wanted)) {
            complain("error: " + file + ": no section " + wanted.text() + " (it has " +
                     std::to_string(report.sections) + ")");
            status = kExitFailed;
            continue;
        }
        if (report.ok()) {
            bool damaged = damagedOrPartial(report);
            if (json) printJson(file, report);
            else std::printf("%s: %s\n", hgfhost::printableText(file).c_str(), report.format.c_str());
            if (damaged) {
                if (!options.common.quiet)
                    for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);
                if (status == kExitOk) status = kExitDamaged;
            }
            continue;
        }
        if (report.outsideTree) {
            if (!options.common.quiet) complain(passedOverWarning(report));
            continue;
        }
        if (report.outcome == hgfhost::ReadOutcome::NotRecognised && !input.named) {
            // Found in a folder: only charts are listed.
            if (options.common.verbose) complain(file + ": not a chart file the filter reads, passed over");
            continue;
        }
        status = kExitFailed;
        if (json) printJson(file, report);
        else if (report.outcome == hgfhost::ReadOutcome::NotRecognised)
            std::printf("%s: %s\n", hgfhost::printableText(file).c_str(),
                        hgfhost::failureReason(report).c_str());
        else complain(hgfhost::reportError(report));
    }
    flushStandardOutput();
    return status;
}

}  // namespace hgfcli
