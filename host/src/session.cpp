/*
 * Runs the filter over one stream. The constructor allocates the filter's instance and read buffer
 * and installs the callbacks; after that the order is open, then for each section beginSection and
 * read until the status is no longer Paused. These calls run inside an OpenScope, through which
 * the stream callbacks find the base stream, the sink and the siblings still open. An exception
 * from the caller's sink is held in the dispatcher until the filter has returned, and is then
 * rethrown to the caller.
 */
#include "hgfhost/session.h"

#include <cstring>

#include "hgfhost/error.h"
#include "hgfhost/routines.h"

namespace hgfhost {

const char *statusName(ReadStatus status) {
    switch (status) {
    case ReadStatus::Paused: return "paused";
    case ReadStatus::SectionEnded: return "section ended";
    case ReadStatus::DataEnded: return "data ended";
    case ReadStatus::LimitReached: return "read-call limit reached";
    }
    // Reached only when status holds none of the four values above.
    return "?";
}

std::string OpenResult::formatName() const {
    if (!recognised()) return {};
    // strnlen stops at the field's size, so a name that fills the field needs no terminating zero.
    return std::string(info.formatName, strnlen(info.formatName, sizeof info.formatName));
}

// Forwards every call to the caller's sink; watches the end codes and keeps
// the first exception the sink threw.
class Session::Dispatcher final : public EventSink {
public:
    Dispatcher(EventSink &target, bool stopAtChartEnd)
        : target_(target), stopAtChartEnd_(stopAtChartEnd) {}

    int endCode = 0;                 // last break 2 or 3 of this read call
    std::exception_ptr pending;      // first exception of the sink

    int32_t onBreak(int32_t code) override {
        // Once an exception is pending the target gets no further events, and breaks are answered
        // with 1.
        if (pending) return 1;
        if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) endCode = code;
        int32_t answer = target_.onBreak(code);
        // Only the low 16 bits decide: 0 and 0x10000 both become 1, while an answer of 2 is kept.
        if (stopAtChartEnd_ && (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) &&
            (answer & 0xFFFF) == 0)
            answer = 1;
        return answer;
    }
    void onSectionStart(int32_t t) override { if (!pending) target_.onSectionStart(t); }
    void onSectionName(std::string_view n) override { if (!pending) target_.onSectionName(n); }
    void onNoChart(int32_t z) override { if (!pending) target_.onNoChart(z); }
    void onPaletteStart() override { if (!pending) target_.onPaletteStart(); }
    void onPaletteEntry(int32_t r, int32_t g, int32_t b) override {
        if (!pending) target_.onPaletteEntry(r, g, b);
    }
    void onPaletteEnd() override { if (!pending) target_.onPaletteEnd(); }
    void onSectionHeader(const SectionHeader &h) override {
        if (!pending) target_.onSectionHeader(h);
    }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        if (!pending) target_.onObjectItem(id, size, payload);
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        if (!pending) target_.onAttributeItem(id, size, payload);
    }
    void onReadPastEnd(std::string_view path) override {
        if (!pending) target_.onReadPastEnd(path);
    }
    void onSiblingRequest(const SiblingEvent &e) override {
        if (!pending) target_.onSiblingRequest(e);
    }
    void onSiblingClose(std::string_view path) override {
        if (!pending) target_.onSiblingClose(path);
    }
    // Called from catch blocks beneath the filter's frames, so it must not throw itself. Later
    // exceptions are dropped in favour of the first.
    void onRoutineError(std::exception_ptr error) noexcept override {
        if (!pending) pending = error;
    }

private:
    EventSink &target_;
    bool stopAtChartEnd_;
};

Session::Session(const FilterLibrary &library, std::unique_ptr<Stream> stream, EventSink &sink,
                 SessionOptions options)
    : library_(library),
      stream_(std::move(stream)),
      dispatcher_(std::make_unique<Dispatcher>(sink, options.stopAtChartEnd)),
      live_(std::make_shared<std::set<Stream *>>()),
      options_(options) {
    if (!stream_) throw HostError("no stream given");
    proc_ = vw().allocProc();
    if (proc_ == nullptr) throw HostError(stream_->name() + ": the filter could not allocate its instance");
    vw().localUp(stream_->host(), &handle_, proc_);
    if (handle_ == nullptr) {
        // The destructor does not run when a constructor throws, so the instance must be freed by
        // hand here.
        vw().freeProc(proc_);
        throw HostError(stream_->name() + ": the filter could not allocate its read buffer");
    }
    // The filter keeps this address; the dispatcher lives on the heap, where it stays put until
    // the session ends.
    installRoutines(vw(), proc_, dispatcher_.get());
}

Session::~Session() {
    {
        // Teardown may close streams through the callbacks, and streamClose needs the scope to
        // take a sibling out of live_.
        OpenScope scope(*stream_, dispatcher_.get(), live_);
        HostStream *back = nullptr;
        vw().localDown(handle_, &back);
        vw().freeProc(proc_);
    }
    // Deletes the siblings the filter left open. This has to wait until the filter's instance is
    // gone, as it could still use them before.
    destroyStreams(*live_);
    stream_->release();
}

void Session::rethrowPending() {
    if (dispatcher_->pending) {
        std::exception_ptr error = dispatcher_->pending;
        // Cleared before the throw; otherwise the dispatcher would go on swallowing events if the
        // caller continues with the session.
        dispatcher_->pending = nullptr;
        std::rethrow_exception(error);
    }
}

OpenResult Session::open() {
    OpenResult result;
    {
        OpenScope scope(*stream_, dispatcher_.get(), live_);
        result.code = vw().streamOpen(handle_, 0, nullptr, &result.info, proc_);
    }
    rethrowPending();
    return result;
}

void Session::beginSection() {
    {
        OpenScope scope(*stream_, dispatcher_.get(), live_);
        vw().streamSection(handle_, proc_);
    }
    // Counted before the rethrow, so a section whose start made the sink throw is included.
    ++sections_;
    rethrowPending();
}

ReadStatus Session::read() {
    // Checked before the call: with a limit of 100, the 101st read returns LimitReached without
    // entering the filter.
    if (readCalls_ >= options_.maxReadCalls) return ReadStatus::LimitReached;
    // Without this reset, the code of the previous section would end the new one at its first
    // read.
    dispatcher_->endCode = 0;
    {
        OpenScope scope(*stream_, dispatcher_.get(), live_);
        vw().streamRead(handle_, proc_);
    }
    ++readCalls_;
    rethrowPending();
    switch (dispatcher_->endCode) {
    case HGF_BREAK_DATA_END: return ReadStatus::DataEnded;
    case HGF_BREAK_SECTION: return ReadStatus::SectionEnded;
    default: return ReadStatus::Paused;
    }
}

SavedPosition Session::savePosition() {
    SavedPosition position;
    {
        OpenScope scope(*stream_, dispatcher_.get(), live_);
        // The tell comes before the fetch, and restorePosition mirrors it: setData first, then the
        // seek.
        vw().streamTell(handle_, proc_);
        vw().getData(&position.data, proc_);
    }
    rethrowPending();
    return position;
}

int16_t Session::restorePosition(const SavedPosition &position) {
    int16_t answer = 0;
    {
        OpenScope scope(*stream_, dispatcher_.get(), live_);
        vw().setData(&position.data, proc_);
        answer = vw().streamSeek(handle_, proc_);
    }
    rethrowPending();
    return answer;
}

ReadReport Session::readAll() {
    ReadReport report;
    report.open = open();
    if (!report.open.recognised()) return report;
    for (;;) {
        beginSection();
        ReadStatus status = ReadStatus::Paused;
        while (status == ReadStatus::Paused) status = read();
        report.last = status;
        // DataEnded and LimitReached both stop here. Two charts give SectionEnded, then DataEnded,
        // and a section count of 2.
        if (status != ReadStatus::SectionEnded) break;
    }
    report.sections = sections_;
    report.readCalls = readCalls_;
    return report;
}

}  // namespace hgfhost
