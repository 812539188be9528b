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
#include "inputs.h"

namespace hgfcli {

namespace {

// Prints every event as it arrives (unless quiet) and counts them.
class DumpSink final : public hgfhost::RecordingSink {
public:
    DumpSink(const DumpOptions &options, const std::string &file) : options_(options), file_(file) {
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
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
    }

protected:
    void recorded(const hgfhost::Event &event) override {
        using hgfhost::EventKind;
        ++seq;
        switch (event.kind) {
        case EventKind::SectionStart: ++section_; break;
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
        if (options_.summary || !options_.common.sections.contains(section_ == 0 ? 1 : section_)) return;
        line(options_.json ? formatter_.json(event, seq) : formatter_.text(event));
    }

private:
    // A file the chart names that could not be had, or that the host would
    // not follow: a warning on stderr as soon as it is known.
    void warnAbout(const hgfhost::Event &event) {
        const size_t before = missing.warnings().size();
        missing.observe(event);
        for (size_t i = before; i < missing.warnings().size() && !options_.common.quiet; ++i)
            complain("warning: " + file_ + " names " + missing.warnings()[i]);
    }

    const DumpOptions &options_;
    const std::string &file_;
    uint32_t section_ = 0;  // the section being read, from 1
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

namespace {

// One file: its calls or its summary on standard output.
int dumpOne(const hgfhost::FilterLibrary &library, const DumpOptions &options, const Input &input,
            bool several) {
    auto folders = std::make_shared<hgfhost::SearchFolders>();
    folders->extra = options.common.searchDirs;
    const std::string file = shownName(input);
    std::unique_ptr<hgfhost::FileStream> stream;
    try {
        stream = openInput(input, folders);
    } catch (const hgfhost::HostError &error) {
        complain(std::string("cannot open ") + error.what());
        return kExitFailed;
    }

    DumpSink sink(options, file);
    hgfhost::SessionOptions sessionOptions;
    sessionOptions.maxReadCalls =
        options.maxReads > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(options.maxReads);
    // With several files, each one's calls are headed by its name.
    if (several && !options.summary)
        sink.line(options.json ? "{\"call\":\"file\",\"file\":" + hgfhost::jsonString(file) + "}"
                               : "file " + file);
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

    if (options.summary) {
        sink.line(options.json ? summaryJson(sink, report, file, result)
                               : summaryText(sink, report, file, result));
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
    flushStandardOutput();

    if (!readError.empty()) {
        complain(readError);
        status = kExitFailed;
    }
    if (!report.open.recognised()) {
        complain(file + ": not a chart file the filter reads");
    } else if (report.limitReached() || sink.missing.noChart()) {
        complain("error: " + file + ": " + result);
    }
    return status;
}

}  // namespace

int dump(const hgfhost::FilterLibrary &library, const DumpOptions &options) {
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    int status = list.problems.empty() ? kExitOk : kExitFailed;
    const bool several = list.inputs.size() > 1 || options.common.recursive;
    for (const Input &input : list.inputs) {
        if (!input.named && !isChart(library, input)) {  // found in a folder: charts only
            if (options.common.verbose) complain(input.path + ": not a chart file the filter reads, passed over");
            continue;
        }
        int one = dumpOne(library, options, input, several);
        if (one != kExitOk && (status == kExitOk || one < status)) status = one;
        if (std::ferror(stdout) != 0) break;  // reported on the way out
    }
    return status;
}

}  // namespace hgfcli
