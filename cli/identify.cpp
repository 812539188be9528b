#include <cstdio>
#include <cstring>

#include "commands.h"
#include "hgfhost/describe.h"
#include "hgfhost/error.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"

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

// Counts the sections that hold a chart: a presentation without a usable
// chart still has one section, in which the filter reports no chart.
class SectionCounter : public hgfhost::EventSink {
public:
    void onSectionStart(int32_t) override {
        ++started_;
        noChartHere_ = false;
    }
    void onNoChart(int32_t) override {
        if (!noChartHere_) ++withoutChart_;
        noChartHere_ = true;
    }
    uint32_t charts() const { return started_ - withoutChart_; }

private:
    uint32_t started_ = 0, withoutChart_ = 0;
    bool noChartHere_ = false;
};

void printJson(const std::string &file, const std::string *format, const std::string &error,
               uint32_t sections = 0) {
    using hgfhost::jsonString;
    std::string line = "{\"path\":" + jsonString(file);
    const FormatFacts *facts = format != nullptr ? factsOf(*format) : nullptr;
    if (format != nullptr) {
        line += ",\"format\":" + jsonString(*format);
        line += ",\"formatId\":" + (facts != nullptr ? std::to_string(facts->id) : std::string("null"));
        line += ",\"kind\":" + (facts != nullptr ? jsonString(facts->kind) : std::string("null"));
        line += ",\"mimeType\":" + (facts != nullptr ? jsonString(facts->mimeType) : std::string("null"));
        line += ",\"sections\":" + std::to_string(sections);
    } else {
        line += ",\"format\":null,\"formatId\":null,\"kind\":null,\"mimeType\":null,\"sections\":0";
    }
    if (!error.empty()) line += ",\"error\":" + jsonString(error);
    line += "}";
    std::printf("%s\n", line.c_str());
}

}  // namespace

int identify(const hgfhost::FilterLibrary &library, const std::vector<std::string> &files,
             bool json) {
    int status = kExitOk;
    for (const std::string &file : files) {
        std::unique_ptr<hgfhost::FileStream> stream;
        try {
            stream = hgfhost::FileStream::open(file);
        } catch (const hgfhost::HostError &error) {
            if (json) printJson(file, nullptr, std::string("cannot open ") + error.what());
            else complain(std::string("cannot open ") + error.what());
            status = kExitFailed;
            continue;
        }
        // With --json every section is read, to count them.
        SectionCounter counter;
        hgfhost::Session session(library, std::move(stream), counter);
        hgfhost::OpenResult result = json ? session.readAll().open : session.open();
        if (!session.stream().lastError().empty()) {
            if (json) printJson(file, nullptr, session.stream().lastError());
            else complain(session.stream().lastError());
            status = kExitFailed;
            continue;
        }
        if (result.recognised()) {
            std::string name = result.formatName();
            if (json) printJson(file, &name, "", counter.charts());
            else std::printf("%s: %s\n", file.c_str(), name.c_str());
        } else {
            if (json) printJson(file, nullptr, "not a chart file the filter reads");
            else std::printf("%s: not a chart file the filter reads\n", file.c_str());
            status = kExitFailed;
        }
    }
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
