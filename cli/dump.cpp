#include <cstdio>
#include <map>

#include "commands.h"
#include "hgfhost/describe.h"
#include "hgfhost/error.h"
#include "hgfhost/events.h"
#include "hgfhost/missing.h"
#include "hgfhost/names.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"

namespace hgfcli {

namespace {

// Prints every event as it arrives (unless quiet) and counts them.
class DumpSink final : public hgfhost::RecordingSink {
public:
    DumpSink(const DumpOptions &options) : options_(options) {
        keepEvents = false;
        if (options.pause) {
            breakAnswer = [](int32_t code) { return code == HGF_BREAK_CHECK ? 1 : 0; };
        }
    }

    std::map<int32_t, unsigned long> items;
    std::map<int32_t, unsigned long> breaks;
    unsigned long paletteEntries = 0;
    unsigned long siblingRequests = 0;
    std::map<hgfhost::SiblingOutcome, unsigned long> siblingOutcomes;
    unsigned long siblingCloses = 0;
    uint64_t seq = 0;
    hgfhost::MissingFiles missing;

    void line(const std::string &text) {
        const std::string shown = hgfhost::printableLines(text);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
    }

protected:
    void recorded(const hgfhost::Event &event) override {
        using hgfhost::EventKind;
        ++seq;
        switch (event.kind) {
        case EventKind::ObjectItem:
        case EventKind::AttributeItem: ++items[event.code]; break;
        case EventKind::Break: ++breaks[event.code]; break;
        case EventKind::PaletteEntry: ++paletteEntries; break;
        case EventKind::SiblingRequest:
            ++siblingRequests;
            ++siblingOutcomes[event.sibling.outcome];
            warnAbout(event);
            break;
        case EventKind::NoChart: warnAbout(event); break;
        case EventKind::SiblingClose: ++siblingCloses; break;
        default: break;
        }
        if (options_.quiet) return;
        line(options_.json ? formatter_.json(event, seq) : formatter_.text(event));
    }

private:
    // A file the chart names that could not be had, or that the host would
    // not follow: a warning on stderr as soon as it is known.
    void warnAbout(const hgfhost::Event &event) {
        const size_t before = missing.warnings().size();
        missing.observe(event);
        for (size_t i = before; i < missing.warnings().size(); ++i)
            complain("warning: " + options_.file + " names " + missing.warnings()[i]);
    }

    const DumpOptions &options_;
    hgfhost::EventFormatter formatter_;
};

std::string summaryText(const DumpSink &sink, const hgfhost::ReadReport &report,
                        const std::string &file, const std::string &result) {
    std::string out = "file: " + file + "\nformat: " + report.open.formatName() +
                      "\nsections: " + std::to_string(report.sections) +
                      "\nread calls: " + std::to_string(report.readCalls);
    unsigned long total = 0;
    for (const auto &[id, n] : sink.items) total += n;
    out += "\nitems: " + std::to_string(total);
    char buffer[64];
    for (const auto &[id, n] : sink.items) {
        std::snprintf(buffer, sizeof buffer, "\n  0x%03x %s: %lu", static_cast<unsigned>(id),
                      std::string(hgfhost::itemName(id)).c_str(), n);
        out += buffer;
    }
    out += "\nbreaks:";
    for (const auto &[code, n] : sink.breaks)
        out += " " + std::to_string(code) + " x" + std::to_string(n);
    out += "\npalette entries: " + std::to_string(sink.paletteEntries);
    auto outcome = [&](hgfhost::SiblingOutcome o) {
        auto it = sink.siblingOutcomes.find(o);
        return std::to_string(it == sink.siblingOutcomes.end() ? 0 : it->second);
    };
    out += "\nsibling requests: " + std::to_string(sink.siblingRequests) + " (" +
           outcome(hgfhost::SiblingOutcome::Opened) + " opened, " +
           outcome(hgfhost::SiblingOutcome::NotFound) + " not found, " +
           outcome(hgfhost::SiblingOutcome::Refused) + " refused)";
    out += "\nresult: " + result;
    return out;
}

std::string summaryJson(const DumpSink &sink, const hgfhost::ReadReport &report,
                        const std::string &file, const std::string &result) {
    using hgfhost::jsonString;
    std::string out = "{\"call\":\"summary\",\"file\":" + jsonString(file) +
                      ",\"format\":" + jsonString(report.open.formatName()) +
                      ",\"sections\":" + std::to_string(report.sections) +
                      ",\"readCalls\":" + std::to_string(report.readCalls) + ",\"items\":{";
    bool first = true;
    char buffer[16];
    for (const auto &[id, n] : sink.items) {
        std::snprintf(buffer, sizeof buffer, "0x%03x", static_cast<unsigned>(id));
        out += (first ? "\"" : ",\"") + std::string(buffer) + "\":" + std::to_string(n);
        first = false;
    }
    out += "},\"breaks\":{";
    first = true;
    for (const auto &[code, n] : sink.breaks) {
        out += (first ? "\"" : ",\"") + std::to_string(code) + "\":" + std::to_string(n);
        first = false;
    }
    out += "},\"paletteEntries\":" + std::to_string(sink.paletteEntries) +
           ",\"siblingRequests\":" + std::to_string(sink.siblingRequests) +
           ",\"result\":" + jsonString(result) + "}";
    return out;
}

}  // namespace

int dump(const hgfhost::FilterLibrary &library, const DumpOptions &options) {
    auto folders = std::make_shared<hgfhost::SearchFolders>();
    folders->extra = options.searchDirs;
    std::unique_ptr<hgfhost::FileStream> stream;
    try {
        stream = hgfhost::FileStream::open(options.file, folders);
    } catch (const hgfhost::HostError &error) {
        complain(std::string("cannot open ") + error.what());
        return kExitFailed;
    }

    DumpSink sink(options);
    hgfhost::SessionOptions sessionOptions;
    sessionOptions.maxReadCalls =
        options.maxReads > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(options.maxReads);
    hgfhost::Session session(library, std::move(stream), sink, sessionOptions);
    hgfhost::ReadReport report = session.readAll();

    int status = kExitOk;
    std::string result;
    if (!report.open.recognised()) {
        result = "not a chart file the filter reads";
        status = kExitFailed;
    } else if (report.limitReached()) {
        result = "gave up after " + std::to_string(report.readCalls) +
                 " read calls without reaching the end of the data";
        status = kExitFailed;
    } else if (sink.missing.noChart()) {
        result = "the presentation lists no chart that could be opened";
        status = kExitFailed;
    } else {
        result = "complete";
    }
    const std::string &readError = session.stream().lastError();

    if (options.quiet) {
        sink.line(options.json ? summaryJson(sink, report, options.file, result)
                               : summaryText(sink, report, options.file, result));
    } else if (options.json) {
        sink.line("{\"call\":\"end\",\"format\":" + hgfhost::jsonString(report.open.formatName()) +
                  ",\"sections\":" + std::to_string(report.sections) +
                  ",\"readCalls\":" + std::to_string(report.readCalls) +
                  ",\"result\":" + hgfhost::jsonString(result) + "}");
    } else {
        sink.line("end sections=" + std::to_string(report.sections) +
                  " read-calls=" + std::to_string(report.readCalls) + " result=" +
                  (status == kExitOk ? "complete" : "failed"));
    }
    std::fflush(stdout);

    if (!readError.empty()) {
        complain(readError);
        status = kExitFailed;
    }
    if (!report.open.recognised()) {
        complain(options.file + ": not a chart file the filter reads");
    } else if (report.limitReached() || sink.missing.noChart()) {
        complain("error: " + options.file + ": " + result);
    }
    return status;
}

}  // namespace hgfcli
