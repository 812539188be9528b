#include <cstdio>
#include <cstring>
#include <set>

#include "commands.h"
#include "hgfhost/json.h"
#include "hgfhost/read.h"
#include "hgfhost/names.h"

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

// One JSON object: what the file is and, when it was read, how many
// sections hold a chart, the files it names and whether its data ran out
// before a chart's end.
void printJson(const hgfhost::FileReport &report) {
    hgfhost::Json j = hgfhost::Json::object();
    hgfhost::putHostText(j, "path", report.path);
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
        j["damaged"] = report.damaged;
    }
    if (!report.ok()) hgfhost::putHostText(j, "error", hgfhost::failureReason(report));
    std::printf("%s\n", hgfhost::jsonLine(j).c_str());
}

}  // namespace

int identify(const hgfhost::FilterLibrary &library, const std::vector<std::string> &files,
             bool json) {
    int status = kExitOk;
    // With --json every file is read to its end; otherwise only opened.
    hgfhost::ReadOptions read;
    read.openOnly = !json;
    hgfhost::ItemVisitor quiet;
    for (const std::string &file : files) {
        hgfhost::FileReport report = hgfhost::readFile(library, file, read, quiet);
        if (!report.ok()) status = kExitFailed;
        if (json) printJson(report);
        else if (report.ok())
            std::printf("%s: %s\n", hgfhost::printableText(file).c_str(), report.format.c_str());
        else if (report.outcome == hgfhost::ReadOutcome::NotRecognised)
            std::printf("%s: %s\n", hgfhost::printableText(file).c_str(),
                        hgfhost::failureReason(report).c_str());
        else complain(hgfhost::reportError(report));
    }
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
