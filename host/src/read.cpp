#include "hgfhost/read.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>

#include "hgfhost/error.h"
#include "hgfhost/missing.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"

namespace hgfhost {

namespace {

// A 3.x file that holds several charts: "HGB3" with byte 11 = 47.
bool holdsSeveralCharts(Stream &stream) {
    uint8_t head[12] = {};
    uint32_t got = 0;
    bool several = stream.read(head, sizeof head, &got) == 0 && got == sizeof head &&
                   std::memcmp(head, "HGB3", 4) == 0 && head[11] == 47;
    stream.seek(0);
    return several;
}

// Between the filter and the caller's visitor: drives the visitor, tells
// the observer, and notes what the report needs.
class ReportingSink final : public EventSink {
public:
    ReportingSink(ItemVisitor &visitor, const ReadOptions &options, FileReport &report)
        : reader_(visitor), options_(options), report_(report) {
        reader_.items().onMalformed = [this](int32_t id, ItemPosition at, std::string_view why) {
            ++report_.malformedItems;
            if (report_.malformed.size() < FileReport::kKeptMalformed)
                report_.malformed.push_back({id, at, std::string(why)});
        };
    }

    bool severalCharts = false;

    int32_t onBreak(int32_t code) override {
        if (options_.observer) options_.observer->onBreak(code);
        int32_t answer = options_.breakAnswer ? options_.breakAnswer(code) : 0;
        if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) {
            // The last section of a file of several charts ends with the
            // search for another chart, which reads to the end.
            bool searchedOn = severalCharts && code == HGF_BREAK_DATA_END;
            if (pastEnd_ && !searchedOn) report_.damaged = true;
            pastEnd_ = false;
            reader_.onBreak(code);
        }
        return answer;
    }
    void onSectionStart(int32_t t) override {
        if (options_.observer) options_.observer->onSectionStart(t);
        pastEnd_ = false;
        reader_.onSectionStart(t);
    }
    void onSectionName(std::string_view name) override {
        if (options_.observer) options_.observer->onSectionName(name);
        reader_.onSectionName(name);
    }
    void onNoChart(int32_t zero) override {
        if (options_.observer) options_.observer->onNoChart(zero);
        missing_.noChartReported();
        reader_.onNoChart(zero);
    }
    void onPaletteStart() override {
        if (options_.observer) options_.observer->onPaletteStart();
        reader_.onPaletteStart();
    }
    void onPaletteEntry(int32_t r, int32_t g, int32_t b) override {
        if (options_.observer) options_.observer->onPaletteEntry(r, g, b);
        reader_.onPaletteEntry(r, g, b);
    }
    void onPaletteEnd() override {
        if (options_.observer) options_.observer->onPaletteEnd();
        reader_.onPaletteEnd();
    }
    void onSectionHeader(const SectionHeader &h) override {
        if (options_.observer) options_.observer->onSectionHeader(h);
        reader_.onSectionHeader(h);
    }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        if (options_.observer) options_.observer->onObjectItem(id, size, payload);
        item(id, size, payload, true);
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        if (options_.observer) options_.observer->onAttributeItem(id, size, payload);
        item(id, size, payload, false);
    }
    void onSiblingRequest(const SiblingEvent &event) override {
        if (options_.observer) options_.observer->onSiblingRequest(event);
        record(event);
        missing_.sibling(event);
    }
    void onSiblingClose(std::string_view path) override {
        if (options_.observer) options_.observer->onSiblingClose(path);
    }
    void onReadPastEnd(std::string_view path) override {
        if (options_.observer) options_.observer->onReadPastEnd(path);
        if (reader_.sectionOpen()) pastEnd_ = true;
    }

    void finish() {
        reader_.finish();
        report_.missingFiles = missing_.warnings();
        report_.noChart = missing_.noChart();
        report_.unknownItems = reader_.items().unknownItems();
    }

private:
    // One entry per kind of request, counted (FileReport::namedFiles).
    void record(const SiblingEvent &event) {
        std::string key = std::to_string(event.code);
        for (const std::string *part : {&event.name, &event.path, &event.reason}) {
            key += '\0';
            key += *part;
        }
        key += '\0';
        key += outcomeName(event.outcome);
        // A bare name's request belongs to the stored name's before it.
        if (event.code == HGF_OPEN_SIBLING) key += '\0' + std::to_string(lastStored_);
        auto [at, added] = namedIndex_.try_emplace(std::move(key), report_.namedFiles.size());
        if (added) report_.namedFiles.push_back(event);
        else if (report_.namedFiles[at->second].count < UINT32_MAX) ++report_.namedFiles[at->second].count;
        if (event.code != HGF_OPEN_SIBLING) lastStored_ = at->second;
    }

    void item(int32_t id, uint16_t size, const uint8_t *payload, bool object) {
        if (!reader_.sectionOpen()) return;
        if (object) reader_.onObjectItem(id, size, payload);
        else reader_.onAttributeItem(id, size, payload);
    }

    ItemReader reader_;
    const ReadOptions &options_;
    FileReport &report_;
    MissingFiles missing_;
    bool pastEnd_ = false;  // a read at the end in the open section
    std::map<std::string, size_t> namedIndex_;  // a request's kind -> its entry
    size_t lastStored_ = SIZE_MAX;              // the entry of the last code 1 request
};

// The file opened as readFile opens it; null, with the report saying why,
// when it cannot be.
std::unique_ptr<FileStream> openFile(const std::string &path, const ReadOptions &options,
                                     FileReport &failure) {
    auto folders = std::make_shared<SearchFolders>();
    folders->extra = options.searchDirs;
    folders->listings = options.listings;
    try {
        return FileStream::open(path, folders);
    } catch (const HostError &error) {
        failure.path = path;
        failure.outcome = ReadOutcome::CannotOpen;
        // HostError says "PATH: reason".
        std::string what = error.what();
        failure.reason = what.rfind(path + ": ", 0) == 0 ? what.substr(path.size() + 2) : what;
        return nullptr;
    }
}

}  // namespace

// One file's read in progress: the session, the sink between it and the
// visitor, and the report so far.
struct SectionReader::State {
    State(const FilterLibrary &library, std::unique_ptr<Stream> stream, const std::string &path,
          const ReadOptions &readOptions, ItemVisitor &visitor)
        : options(readOptions), sink(visitor, options, report) {
        report.path = path;
        sink.severalCharts = holdsSeveralCharts(*stream);
        SessionOptions sessionOptions;
        sessionOptions.maxReadCalls = options.maxReadCalls;
        session = std::make_unique<Session>(library, std::move(stream), sink, sessionOptions);
    }

    ReadOptions options;  // the sink's, for the whole read
    FileReport report;
    ReportingSink sink;
    std::unique_ptr<Session> session;
    ReadReport read;
    bool opened = false;
    bool done = false;      // nothing more to read
    bool finished = false;  // the sink's last word is in the report

    void openOnly() {
        opened = true;
        done = true;
        read.open = session->open();
        update();
    }

    // What Session::readAll does, stopping once `sections` have been read.
    void readUntil(uint32_t sections) {
        if (!opened) {
            opened = true;
            read.open = session->open();
            done = !read.open.recognised();
        }
        while (!done && session->sections() < sections) {
            session->beginSection();
            ReadStatus status = ReadStatus::Paused;
            while (status == ReadStatus::Paused) status = session->read();
            read.last = status;
            done = status != ReadStatus::SectionEnded;
        }
        update();
    }

    void finish() {
        if (finished) return;
        finished = true;
        sink.finish();
    }

    void update() {
        if (done) finish();
        report.format = read.open.formatName();
        report.sections = session->sections();
        report.readCalls = session->readCalls();
        const std::string &readError = session->stream().lastError();
        if (!readError.empty()) {
            report.outcome = ReadOutcome::ReadFailed;
            report.reason = readError;
        } else if (!read.open.recognised()) {
            report.outcome = ReadOutcome::NotRecognised;
        } else if (read.limitReached()) {
            report.outcome = ReadOutcome::GaveUp;
        }
    }
};

SectionReader::SectionReader(const FilterLibrary &library, const std::string &path,
                             const ReadOptions &options, ItemVisitor &visitor) {
    if (std::unique_ptr<FileStream> stream = openFile(path, options, failed_))
        state_ = std::make_unique<State>(library, std::move(stream), path, options, visitor);
}

SectionReader::~SectionReader() = default;

bool SectionReader::readUntil(uint32_t sections) {
    if (!state_) return false;
    state_->readUntil(sections);
    return !state_->done;
}

uint32_t SectionReader::sections() const { return state_ ? state_->session->sections() : 0; }

const FileReport &SectionReader::report() const { return state_ ? state_->report : failed_; }

FileReport readFile(const FilterLibrary &library, const std::string &path,
                    const ReadOptions &options, ItemVisitor &visitor) {
    FileReport failure;
    std::unique_ptr<FileStream> stream = openFile(path, options, failure);
    if (!stream) return failure;
    return readStream(library, std::move(stream), path, options, visitor);
}

FileReport readStream(const FilterLibrary &library, std::unique_ptr<Stream> stream,
                      const std::string &path, const ReadOptions &options, ItemVisitor &visitor) {
    SectionReader::State state(library, std::move(stream), path, options, visitor);
    if (options.openOnly)
        state.openOnly();
    else
        state.readUntil(options.maxSections == 0 ? UINT32_MAX : options.maxSections);
    state.finish();
    return std::move(state.report);
}

// ---- Messages -------------------------------------------------------------------

std::string failureReason(const FileReport &r) {
    switch (r.outcome) {
    case ReadOutcome::Read: return "";
    case ReadOutcome::CannotOpen: return "cannot open: " + r.reason;
    case ReadOutcome::NotRecognised: return "not a chart file the filter reads";
    case ReadOutcome::ReadFailed: return "cannot be read: " + r.reason;
    case ReadOutcome::GaveUp:
        return "damaged: gave up after " + std::to_string(r.readCalls) +
               " read calls without reaching the end of the data";
    }
    return "";
}

std::string reportError(const FileReport &r) {
    if (r.ok()) return "";
    // "cannot open PATH: No such file or directory", as the system's tools say it.
    if (r.outcome == ReadOutcome::CannotOpen) return "error: cannot open " + r.path + ": " + r.reason;
    return "error: " + r.path + ": " + failureReason(r);
}

std::string noChartMessage(const std::string &path) {
    return path + ": the presentation lists no chart that could be opened";
}

std::string describeMalformed(const MalformedItem &m) {
    std::string_view name = itemName(m.id);
    return "section " + std::to_string(m.at.section + 1) + ", item " +
           std::to_string(m.at.item + 1) + " (" + std::string(name) + "): " + m.reason;
}

std::vector<std::string> reportWarnings(const FileReport &r) {
    // The few malformed items named one by one; the rest counted.
    constexpr size_t kNamed = 3;
    std::vector<std::string> out;
    for (const std::string &missing : r.missingFiles)
        out.push_back("warning: " + r.path + " names " + missing);
    if (r.damaged)
        out.push_back("warning: " + r.path +
                      ": damaged: the data ends before the chart's end record");
    for (size_t i = 0; i < r.malformed.size() && i < kNamed; ++i)
        out.push_back("warning: " + r.path + ": malformed item left out: " +
                      describeMalformed(r.malformed[i]));
    if (r.malformedItems > kNamed)
        out.push_back("warning: " + r.path + ": " + std::to_string(r.malformedItems - kNamed) +
                      " more malformed items left out");
    return out;
}

}  // namespace hgfhost
