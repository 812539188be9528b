#include "hgfhost/read.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string_view>

#include "hgfhost/error.h"
#include "hgfhost/missing.h"
#include "hgfhost/names.h"
#include "hgfhost/verdict.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"

namespace hgfhost {

namespace {

// The size of a stream, which tells none: the first offset at which a read
// of one byte gives nothing, found by halving (32 reads at most).
uint64_t probedSize(Stream &stream) {
    uint64_t below = 0, above = uint64_t{UINT32_MAX} + 1;  // a byte at below-1 exists; none at above
    while (above - below > 1) {
        const uint64_t mid = below + (above - below) / 2;
        uint8_t byte = 0;
        uint32_t got = 0;
        if (stream.seek(static_cast<uint32_t>(mid - 1)) != 0) return 0;
        if (stream.read(&byte, 1, &got) != 0) return 0;
        (got == 1 ? below : above) = mid;
    }
    return below;
}

// What the format table says of a file before the filter reads it: whether
// it is marked as holding several charts, and if so whether it ends with
// the end record such a file ends with.
struct SeveralCharts {
    bool marked = false;
    bool endsWhole = false;
};
SeveralCharts severalChartsOf(Stream &stream) {
    SeveralCharts out;
    uint8_t head[16] = {};
    uint32_t got = 0;
    out.marked = stream.read(head, sizeof head, &got) == 0 && marksSeveralCharts(head, got);
    if (out.marked) {
        const uint64_t size = probedSize(stream);
        uint8_t tail[4] = {};
        uint32_t tailGot = 0;
        if (size >= sizeof tail && stream.seek(static_cast<uint32_t>(size - sizeof tail)) == 0 &&
            stream.read(tail, sizeof tail, &tailGot) == 0 && tailGot == sizeof tail)
            out.endsWhole = endsAsSeveralCharts(head, got, tail);
    }
    stream.seek(0);
    return out;
}

// Between the filter and the caller's visitor: drives the visitor, tells
// the observer, and notes what the report needs.
//
// In a presentation the requests for named files tell where the filter is
// in the list of charts: the search that starts a section asks for each
// entry from just after the last chart's (code 1, then code 9 when the
// stored name is not opened) until one is a chart, which then names the
// section; the search at a chart's end asks for the entries after it.
// Between the section's name and its header the requests are for the
// chart's palette, and at any time a request for the current chart's own
// name loads a block of it.  So each entry asked for has its place in the
// list, and a chart that cannot be had leaves a gap in the numbers.
class ReportingSink final : public EventSink {
public:
    ReportingSink(ItemVisitor &visitor, const ReadOptions &options, FileReport &report)
        : reader_(visitor), options_(options), report_(report) {
        // The callback captures this, so the sink must stay at one address while reader_ can call
        // it. The counter takes in every malformed item, but the list stops at kKeptMalformed,
        // which bounds memory on a badly broken file.
        reader_.items().onMalformed = [this](int32_t id, ItemPosition at, std::string_view why) {
            ++report_.malformedItems;
            if (report_.malformed.size() < FileReport::kKeptMalformed)
                report_.malformed.push_back({id, at, std::string(why)});
        };
    }

    bool severalCharts = false;
    bool endsWhole = false;  // severalCharts, and the file ends with its end record
    bool presentation = false;

    int32_t onBreak(int32_t code) override {
        if (options_.observer) options_.observer->onBreak(code);
        int32_t answer = options_.breakAnswer ? options_.breakAnswer(code) : 0;
        if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) {
            // The last section of a file of several charts ends with the
            // search for another chart, which reads to the end: there the
            // data ran out inside the chart when the filter still drew
            // after it met the end (the group it was in closed, the point
            // list it was in filled out).
            // That read is allowed only when the file ends with the end
            // record the search meets: one cut after a chart, or inside
            // the last chart's end, has lost the rest.
            bool searchedOn = severalCharts && endsWhole && code == HGF_BREAK_DATA_END;
            if (pastEnd_ && (!searchedOn || drewAfterEnd_)) report_.damaged = true;
            pastEnd_ = false;
            drewAfterEnd_ = false;
            // The search at the chart's end found no further chart: an
            // entry it opened last was no chart.
            if (code == HGF_BREAK_DATA_END) endSearch();
            else opened_.clear();  // the entry opened last is the next chart
            reader_.onBreak(code);
        }
        return answer;
    }
    void onSectionStart(int32_t t) override {
        if (options_.observer) options_.observer->onSectionStart(t);
        pastEnd_ = false;
        drewAfterEnd_ = false;
        phase_ = Phase::Searching;
        searchFrom_ = position_;
        searched_ = 0;
        opened_.clear();
        reader_.onSectionStart(t);
    }
    void onSectionName(std::string_view name) override {
        if (options_.observer) options_.observer->onSectionName(name);
        if (presentation && phase_ == Phase::Searching) {
            // The last entry asked for is the chart found.
            opened_.clear();
            position_ = searchFrom_ + searched_;
            chart_ = std::string(name);
            phase_ = Phase::Palette;
        }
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
        if (pastEnd_) drewAfterEnd_ = true;  // the header itself ran out
        if (!presentation) position_ = static_cast<uint32_t>(report_.sectionNumbers.size()) + 1;
        else if (phase_ == Phase::Searching) position_ = searchFrom_ + std::max<uint32_t>(searched_, 1);
        report_.sectionNumbers.push_back(position_);
        report_.sectionSlots = std::max(report_.sectionSlots, position_);
        if (options_.onSectionNumber) options_.onSectionNumber(position_);
        if (options_.observer) options_.observer->onSectionHeader(h);
        phase_ = Phase::Reading;
        searchFrom_ = position_;
        searched_ = 0;
        opened_.clear();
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
        named(event);
    }
    void onSiblingClose(std::string_view path) override {
        if (options_.observer) options_.observer->onSiblingClose(path);
    }
    void onReadPastEnd(std::string_view path) override {
        if (options_.observer) options_.observer->onReadPastEnd(path);
        if (!paletteOpened_.empty() && path == paletteOpened_) {
            // The palette file's own fault: the chart is not damaged.
            if (report_.shortPalettes.empty() || report_.shortPalettes.back() != palette_)
                report_.shortPalettes.push_back(palette_);
            return;
        }
        if (reader_.sectionOpen()) pastEnd_ = true;
    }

    void finish() {
        reader_.finish();
        endSearch();
        report_.files = missing_.files();
        report_.noChart = missing_.noChart();
        report_.unknownItems = reader_.items().unknownItems();
        for (const NamedFile &f : report_.files)
            if (f.role == NamedRole::Chart && f.fate != SiblingOutcome::Opened) {
                report_.gaps.push_back({f.position, f.name, std::string(fateWord(f.fate)) + ": " + f.reason});
                report_.sectionSlots = std::max(report_.sectionSlots, f.position);
            }
        std::set<uint32_t> taken;
        for (FileReport::Gap &g : notCharts_) {
            // The search at a chart's end and the next section's search
            // pass over the same entries.
            if (!taken.insert(g.position).second) continue;
            report_.sectionSlots = std::max(report_.sectionSlots, g.position);
            report_.gaps.push_back(std::move(g));
        }
        std::sort(report_.gaps.begin(), report_.gaps.end(),
                  [](const FileReport::Gap &a, const FileReport::Gap &b) { return a.position < b.position; });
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

    enum class Phase { Searching, Palette, Reading };

    // One request of the filter for a named file: a palette, a block of
    // the current chart, or an entry of a presentation's list.
    void named(const SiblingEvent &event) {
        const bool retry = event.code == HGF_OPEN_SIBLING;
        // The search that starts a section asks for entries only (the same
        // chart may be listed twice); later, the chart's own name loads a
        // block of it.
        const bool ownBlock = retry ? lastWasOwnBlock_
                                    : phase_ != Phase::Searching && !chart_.empty() && event.name == chart_;
        if (!retry) lastWasOwnBlock_ = ownBlock;
        if (!presentation || (phase_ == Phase::Palette && !ownBlock)) {
            if (!retry) palette_ = event.name;
            if (event.outcome == SiblingOutcome::Opened) paletteOpened_ = event.path;
            missing_.sibling(event, NamedRole::Palette);
            return;
        }
        if (ownBlock) {
            missing_.sibling(event, NamedRole::Chart, position_);
            return;
        }
        // An entry of the list: the one before it, opened, was no chart.
        if (!retry) {
            endSearch();
            ++searched_;
            entry_ = event.name;
        }
        if (event.outcome == SiblingOutcome::Opened) opened_ = entry_;
        missing_.sibling(event, NamedRole::Chart, searchFrom_ + searched_);
    }

    // An entry opened by the search and passed over was no chart (too
    // short, or without a chart's signature).
    void endSearch() {
        if (!opened_.empty())
            notCharts_.push_back({searchFrom_ + searched_, opened_, "not a chart"});
        opened_.clear();
    }

    void item(int32_t id, uint16_t size, const uint8_t *payload, bool object) {
        if (!reader_.sectionOpen()) return;
        if (pastEnd_) drewAfterEnd_ = true;
        if (object) reader_.onObjectItem(id, size, payload);
        else reader_.onAttributeItem(id, size, payload);
    }

    ItemReader reader_;
    const ReadOptions &options_;
    FileReport &report_;
    MissingFiles missing_;
    bool pastEnd_ = false;  // a read at the end in the open section
    bool drewAfterEnd_ = false;  // and an item after it
    std::map<std::string, size_t> namedIndex_;  // a request's kind -> its entry
    size_t lastStored_ = SIZE_MAX;              // the entry of the last code 1 request
    Phase phase_ = Phase::Reading;
    uint32_t position_ = 0;    // the current section's number
    uint32_t searchFrom_ = 0;  // the search goes on from the entry after this one
    uint32_t searched_ = 0;    // entries the search has asked for
    std::string chart_;        // the current chart's stored name
    std::string entry_;        // the entry being asked for
    std::string opened_;       // the last entry the search opened
    bool lastWasOwnBlock_ = false;
    std::string palette_;        // the palette's stored name
    std::string paletteOpened_;  // and the file opened for it
    std::vector<FileReport::Gap> notCharts_;
};

// The file opened as readFile opens it; null, with the report saying why,
// when it cannot be.
std::unique_ptr<FileStream> openFile(const std::string &path, const ReadOptions &options,
                                     FileReport &failure) {
    auto folders = std::make_shared<SearchFolders>();
    folders->extra = options.searchDirs;
    // Without listings shared by the run, one for this read: a
    // presentation naming many files that are not there would otherwise
    // read its folder again for every name.
    folders->listings = options.listings ? options.listings : std::make_shared<FolderListings>();
    try {
        if (!options.tree.empty()) return FileStream::openInTree(options.tree, options.below, path, folders);
        return FileStream::open(path, folders);
    } catch (const HostError &error) {
        failure.path = path;
        failure.outcome = ReadOutcome::CannotOpen;
        failure.outsideTree = dynamic_cast<const OutsideTree *>(&error) != nullptr;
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
        const SeveralCharts several = severalChartsOf(*stream);
        sink.severalCharts = several.marked;
        sink.endsWhole = several.endsWhole;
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
            sink.presentation = read.open.formatName() == HGF_NAME_PRESENTATION;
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

uint32_t sectionCount(const FileReport &report) { return std::max(report.sections, report.sectionSlots); }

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
    // Positions count from 0 and are shown from 1: section 0, item 4 prints as "section 1, item
    // 5".
    return "section " + std::to_string(m.at.section + 1) + ", item " +
           std::to_string(m.at.item + 1) + " (" + std::string(name) + "): " + m.reason;
}

std::vector<std::string> reportWarnings(const FileReport &r) {
    // The few malformed items named one by one; the rest counted.
    constexpr size_t kNamed = 3;
    std::vector<std::string> out;
    // Files that could not be had: the first kNamedMissing of each fate
    // one by one, the rest counted.
    constexpr size_t kNamedMissing = 20;
    std::map<SiblingOutcome, size_t> shown;
    for (const NamedFile &f : r.files) {
        if (f.fate == SiblingOutcome::Opened) continue;
        if (shown[f.fate]++ < kNamedMissing) out.push_back("warning: " + r.path + " names " + describeMissing(f));
    }
    for (const auto &[fate, n] : shown)
        if (n > kNamedMissing)
            out.push_back("warning: " + r.path + " names files that could not be had (" + fateWord(fate) +
                          "): and " + groupedNumber(n - kNamedMissing) + " more");
    for (const FileReport::Gap &g : r.gaps)
        if (g.why == "not a chart")
            out.push_back("warning: " + r.path + " names \"" + printableName(g.name) + "\": not a chart");
    for (const std::string &p : r.shortPalettes)
        out.push_back("warning: " + r.path + " names \"" + printableName(p) +
                      "\": the palette file ends before its end; the built-in palette fills in");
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
