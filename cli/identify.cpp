#include <cstdio>
#include <cstring>

#include "commands.h"
#include "hgfhost/json.h"
#include "hgfhost/read.h"

namespace hgfcli {

namespace {

// The format id and kind of a format name the filter reports.
struct FormatFacts {
    int id;
    const char *kind;
};
const FormatFacts *factsOf(const std::string &name) {
    static const struct {
        const char *name;
        FormatFacts facts;
    } table[] = {{HGF_NAME_CHART3, {HGF_FORMAT_CHART3, "chart3"}},
                 {HGF_NAME_CHART2, {HGF_FORMAT_CHART2, "chart2"}},
                 {HGF_NAME_PRESENTATION, {HGF_FORMAT_PRESENTATION, "presentation"}}};
    for (const auto &row : table)
        if (name == row.name) return &row.facts;
    return nullptr;
}

void printJson(const std::string &file, const std::string *format, const std::string &error) {
    hgfhost::Json j = hgfhost::Json::object();
    hgfhost::putHostText(j, "path", file);
    const FormatFacts *facts = format != nullptr ? factsOf(*format) : nullptr;
    j["format"] = format != nullptr ? hgfhost::Json(*format) : hgfhost::Json(nullptr);
    j["formatId"] = facts != nullptr ? hgfhost::Json(facts->id) : hgfhost::Json(nullptr);
    j["kind"] = facts != nullptr ? hgfhost::Json(facts->kind) : hgfhost::Json(nullptr);
    if (!error.empty()) hgfhost::putHostText(j, "error", error);
    std::printf("%s\n", hgfhost::jsonLine(j).c_str());
}

}  // namespace

int identify(const hgfhost::FilterLibrary &library, const std::vector<std::string> &files,
             bool json) {
    int status = kExitOk;
    hgfhost::ReadOptions read;
    read.openOnly = true;
    hgfhost::ItemVisitor quiet;
    for (const std::string &file : files) {
        hgfhost::FileReport report = hgfhost::readFile(library, file, read, quiet);
        if (report.ok()) {
            if (json) printJson(file, &report.format, "");
            else std::printf("%s: %s\n", file.c_str(), report.format.c_str());
            continue;
        }
        status = kExitFailed;
        if (json) printJson(file, nullptr, hgfhost::failureReason(report));
        else if (report.outcome == hgfhost::ReadOutcome::NotRecognised)
            std::printf("%s: %s\n", file.c_str(), hgfhost::failureReason(report).c_str());
        else complain(hgfhost::reportError(report));
    }
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
