#include <cstdio>
#include <cstring>

#include "commands.h"
#include "hgfhost/describe.h"
#include "hgfhost/error.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "inputs.h"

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

int identify(const hgfhost::FilterLibrary &library, const IdentifyOptions &options) {
    int status = kExitOk;
    hgfhost::EventSink quiet;
    const bool json = options.json;
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    if (!list.problems.empty()) status = kExitFailed;
    for (const Input &input : list.inputs) {
        const std::string file = shownName(input);
        std::unique_ptr<hgfhost::FileStream> stream;
        try {
            stream = openInput(input, {});
        } catch (const hgfhost::HostError &error) {
            if (json) printJson(file, nullptr, std::string("cannot open ") + error.what());
            else complain(std::string("cannot open ") + error.what());
            status = kExitFailed;
            continue;
        }
        hgfhost::Session session(library, std::move(stream), quiet);
        hgfhost::OpenResult result = session.open();
        if (!session.stream().lastError().empty()) {
            if (json) printJson(file, nullptr, session.stream().lastError());
            else complain(session.stream().lastError());
            status = kExitFailed;
            continue;
        }
        if (result.recognised()) {
            std::string name = result.formatName();
            if (json) printJson(file, &name, "");
            else std::printf("%s: %s\n", file.c_str(), name.c_str());
        } else if (!input.named) {
            // Found in a folder: only charts are listed.
            if (options.common.verbose) complain(file + ": not a chart file the filter reads, passed over");
        } else {
            if (json) printJson(file, nullptr, "not a chart file the filter reads");
            else std::printf("%s: not a chart file the filter reads\n", file.c_str());
            status = kExitFailed;
        }
    }
    flushStandardOutput();
    return status;
}

}  // namespace hgfcli
