#include <cstdio>
#include <cstring>

#include "commands.h"
#include "hgfhost/describe.h"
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
    using hgfhost::jsonString;
    std::string line = "{\"path\":" + jsonString(file);
    const FormatFacts *facts = format != nullptr ? factsOf(*format) : nullptr;
    if (format != nullptr) {
        line += ",\"format\":" + jsonString(*format);
        line += ",\"formatId\":" + (facts != nullptr ? std::to_string(facts->id) : std::string("null"));
        line += ",\"kind\":" + (facts != nullptr ? jsonString(facts->kind) : std::string("null"));
    } else {
        line += ",\"format\":null,\"formatId\":null,\"kind\":null";
    }
    if (!error.empty()) line += ",\"error\":" + jsonString(error);
    line += "}";
    std::printf("%s\n", line.c_str());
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
