/*
 * Runs one input through the filter and aborts the process when a call breaks a rule. The input's
 * leading control bytes are cut off first and steer the run; what remains becomes the file, or
 * several files split at a separator. Drive wraps the stream so host calls are counted, opens a
 * session, then loops over sections and reads, saving and restoring positions where the control
 * bytes ask. Each filter call sits between StartCall, which zeroes the counts, and EndCall, which
 * compares them with bounds derived from the input size. The byte getter and its counter are
 * globals, so runs cannot overlap.
 */
#include "harness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/filter_proc.h"
#include "hgfhost/event_sink.h"
#include "hgfhost/session.h"
#include "support/fault_stream.h"

namespace hgfz {

// The library is built on the first call and kept for the life of the process, so all runs share
// it.
const hgfhost::FilterLibrary &Filter() {
    static const hgfhost::FilterLibrary library =
        hgfhost::FilterLibrary::linked(&VwGetRtns);
    return library;
}

// Aborting makes the fuzzer keep the input as a crash. Control does not come back, so code after a
// failed check may assume that the check held.
void Finding(const std::string &what) {
    std::fprintf(stderr, "hgfilter fuzz finding: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
}

// Advances the caller's data and size past the control bytes. An input shorter than kControlSize
// is used up whole, and the remaining controls keep their initial values.
Controls TakeControls(const uint8_t *&data, size_t &size) {
    Controls controls;
    const size_t n = size < kControlSize ? size : kControlSize;
    if (n > 0) std::memcpy(controls.byte, data, n);
    data += n;
    size -= n;
    return controls;
}

Bytes ToBytes(const Controls &controls) {
    return Bytes(controls.byte, controls.byte + kControlSize);
}

// There is at least one segment, even for empty input, so callers may use the first unchecked.
// Once there are `most` segments, further separators stay in the last as plain data: with most 2,
// a SEP b SEP c gives a and b SEP c.
std::vector<Bytes> SplitSegments(const uint8_t *data, size_t size, size_t most) {
    std::vector<Bytes> segments(1);
    const auto *sep = reinterpret_cast<const uint8_t *>(kSeparator.data());
    size_t i = 0;
    while (i < size) {
        if (segments.size() < most && size - i >= kSeparator.size() &&
            std::memcmp(data + i, sep, kSeparator.size()) == 0) {
            segments.emplace_back();
            i += kSeparator.size();
            continue;
        }
        segments.back().push_back(data[i++]);
    }
    return segments;
}

Bytes JoinSegments(const std::vector<Bytes> &segments) {
    Bytes out;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) out.insert(out.end(), kSeparator.begin(), kSeparator.end());
        out.insert(out.end(), segments[i].begin(), segments[i].end());
    }
    return out;
}

std::string SiblingName(size_t index) { return std::string("F").append(std::to_string(index)); }

namespace {

// The filter's own byte getter, wrapped so that its requests are counted.
// One input is read at a time.
hgf::ByteGetter gFilterGetter = nullptr;
uint64_t gByteRequests = 0;

// The getter receives nothing but the filter's proc, hence the file-level state. gFilterGetter
// must be set before this is installed.
uint16_t CountingGetter(hgf::FilterProc &proc) {
    ++gByteRequests;
    return gFilterGetter(proc);
}

// The pattern repeats every eight questions: bits 0x05 says yes to questions 0, 2, 8 and 10.
bool Bit(uint8_t bits, uint32_t n) { return ((bits >> (n % 8)) & 1u) != 0; }

// Answers breaks from the control bytes and checks every call: payloads are
// read whole (so that a payload pointing outside the filter's buffers is
// caught by the address checker), sizes and addresses agree, and the
// number of calls in one read stays bounded.
class CheckingSink final : public hgfhost::EventSink {
public:
    CheckingSink(const Controls &controls, uint64_t callBound, uint64_t requestBound)
        : controls_(controls), callBound_(callBound), requestBound_(requestBound) {}

    void StartCall() {
        calls_ = 0;
        gByteRequests = 0;
        // The counter's reads run on through the whole session, so the value at the start is kept
        // and subtracted in EndCall.
        hostReadsAtStart_ = counter_ != nullptr ? counter_->reads : 0;
    }
    // Checks the bounds of one call of the filter.
    void EndCall(const char *what) {
        if (gByteRequests > requestBound_)
            Finding(std::string(what) + " asked for " + std::to_string(gByteRequests) +
                    " bytes, more than " + std::to_string(requestBound_));
        const int reads = counter_ != nullptr ? counter_->reads - hostReadsAtStart_ : 0;
        if (static_cast<uint64_t>(reads) > requestBound_)
            Finding(std::string(what) + " made " + std::to_string(reads) +
                    " host reads, more than " + std::to_string(requestBound_));
    }
    // The counter is not owned. Without one, host reads count as zero.
    void Watch(const hgftest::HostCalls *counter) { counter_ = counter; }

    int32_t onBreak(int32_t code) override {
        Count();
        bool answer = false;
        if (code == HGF_BREAK_CHECK) {
            answer = Bit(controls_.byte[0], checks_++);
        } else if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) {
            answer = Bit(controls_.byte[1], ends_++);
        } else {
            Finding("break routine called with code " + std::to_string(code));
        }
        if (answer) return 1;
        // A "no" may also be given as 0x10000, which is non-zero as a whole but has its low 16
        // bits clear.
        return (controls_.byte[4] & 0x20) != 0 ? 0x10000 : 0;
    }
    void onSectionStart(int32_t sectionType) override {
        Count();
        if (sectionType != HGF_SECTION_TYPE) Finding("section start with another type");
    }
    void onSectionName(std::string_view name) override {
        Count();
        Touch(reinterpret_cast<const uint8_t *>(name.data()), name.size());
    }
    void onNoChart(int32_t) override { Count(); }
    void onPaletteStart() override { Count(); }
    void onPaletteEntry(int32_t, int32_t, int32_t) override { Count(); }
    void onPaletteEnd() override { Count(); }
    void onSectionHeader(const SectionHeader &header) override {
        Count();
        if (header.size != 20) Finding("section header size is not 20");
    }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        Item(id, size, payload);
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        Item(id, size, payload);
    }

    uint64_t checksum = 0;

private:
    void Count() {
        if (++calls_ > callBound_)
            Finding("more than " + std::to_string(callBound_) +
                    " routine calls in one call of the filter");
    }
    // Adding each byte to the public checksum is what makes the read touch the payload's full
    // length. Overflow simply wraps.
    void Touch(const uint8_t *bytes, size_t n) {
        for (size_t i = 0; i < n; ++i) checksum = checksum * 31 + bytes[i];
    }
    void Item(int32_t id, uint16_t size, const uint8_t *payload) {
        Count();
        if (size != 0 && payload == nullptr)
            Finding("item " + std::to_string(id) + " has a size and no payload");
        if (size == 0 && payload != nullptr)
            Finding("item " + std::to_string(id) + " has size 0 and a payload address");
        if (payload != nullptr) Touch(payload, size);
    }

    Controls controls_;
    uint64_t callBound_;
    uint64_t requestBound_;
    const hgftest::HostCalls *counter_ = nullptr;
    int hostReadsAtStart_ = 0;
    uint64_t calls_ = 0;
    // These two are not reset by StartCall, so the answer patterns run on across calls and
    // sections.
    uint32_t checks_ = 0;
    uint32_t ends_ = 0;
};

}  // namespace

void Drive(std::unique_ptr<hgfhost::Stream> stream, const Controls &controls,
           const DriveLimits &limits) {
    const uint8_t *c = controls.byte;
    const uint32_t saveAt = c[2];
    const uint32_t restoreEvery = c[3];
    // Byte 4 packs several choices. 0x56, for example, gives two returns, one read after the end,
    // a save at the start and a return after the end; bit 0x20 is read by the sink's onBreak.
    const uint32_t mostReturns = c[4] & 3u;
    const uint32_t readsAfterEnd = (c[4] >> 2) & 3u;
    const bool saveAtStart = (c[4] & 0x10) != 0;
    const bool returnAfterEnd = (c[4] & 0x40) != 0;

    auto counter = std::make_shared<hgftest::HostCalls>();
    counter->failCallAt = c[6];
    stream = std::make_unique<hgftest::FaultStream>(std::move(stream), counter);

    const uint64_t total = limits.totalBytes;
    // Each return can replay the file, so the bounds grow with the returns allowed. With 400 bytes
    // and three returns, the limits are 4 * 108 = 432 sections and 4 * 264 = 1056 reads per
    // section. The added constants leave room for tiny files.
    const uint64_t returnsAllowed = mostReturns + (returnAfterEnd ? 1 : 0);
    const uint64_t sectionBound = (returnsAllowed + 1) * (total / 4 + 8);
    const uint64_t readBound = (returnsAllowed + 1) * (total / 2 + 64);
    CheckingSink sink(controls, 64 * (total + 65536), 8 * total + 4 * 65536 + 4096);
    sink.Watch(counter.get());

    hgfhost::SessionOptions options;
    options.maxReadCalls = UINT32_MAX;
    options.stopAtChartEnd = false;
    hgfhost::Session session(Filter(), std::move(stream), sink, options);
    // Must follow each filter call: it checks the counts since StartCall and that no sibling
    // stream outlives the call.
    auto step = [&](const char *what) {
        sink.EndCall(what);
        if (session.openSiblings() != 0)
            Finding(std::string("a sibling stream is still open after ") + what);
    };

    sink.StartCall();
    const hgfhost::OpenResult opened = session.open();
    step("VwStreamOpen");
    auto &proc = *static_cast<hgf::FilterProc *>(session.proc());
    // The getter is wrapped only after the open, so byte requests made during the open are not
    // counted; its host reads are.
    if (proc.source.next != nullptr) {
        gFilterGetter = proc.source.next;
        proc.source.next = &CountingGetter;
    }

    std::optional<hgfhost::SavedPosition> saved;
    uint32_t returns = 0;
    uint32_t readCalls = 0;
    uint64_t sections = 0;
    bool ended = false;
    while (!ended) {
        if (++sections > sectionBound)
            Finding("more than " + std::to_string(sectionBound) + " sections");
        sink.StartCall();
        session.beginSection();
        step("VwStreamSection");
        if (saveAtStart && !saved) {
            sink.StartCall();
            saved = session.savePosition();
            step("VwStreamTell");
        }
        if (!opened.recognised()) {
            // Not a chart: the stream calls must still do nothing harmful.
            sink.StartCall();
            session.read();
            step("VwStreamRead");
            break;
        }
        uint64_t readsInSection = 0;
        for (;;) {
            if (++readsInSection > readBound)
                Finding("more than " + std::to_string(readBound) +
                        " read calls in one section");
            sink.StartCall();
            hgfhost::ReadStatus status = session.read();
            step("VwStreamRead");
            ++readCalls;
            // readCalls counts over all sections and is not wound back by a return. A saveAt of 0
            // turns this save off.
            if (saveAt != 0 && readCalls == saveAt) {
                sink.StartCall();
                saved = session.savePosition();
                step("VwStreamTell");
            }
            // With saveAt 3, restoreEvery 2 and two returns allowed, the position is restored
            // after reads 5 and 7. This comes before the status is looked at, so even a read that
            // ended the data can be followed by a return.
            if (saved && restoreEvery != 0 && returns < mostReturns &&
                readCalls >= saveAt && (readCalls - saveAt) % restoreEvery == 0 &&
                readCalls != saveAt) {
                ++returns;
                sink.StartCall();
                session.restorePosition(*saved);
                step("VwStreamSeek");
                continue;
            }
            if (status == hgfhost::ReadStatus::DataEnded) {
                if (returnAfterEnd && saved) {
                    sink.StartCall();
                    if (session.restorePosition(*saved) == 0) {
                        step("VwStreamSeek");
                        // The position is dropped once used, so a further return after the end
                        // needs a new save. A failed restore falls through to the normal ending.
                        saved.reset();
                        continue;
                    }
                    step("VwStreamSeek");
                }
                // Reading on past the end must still keep within the bounds and leave no sibling
                // open.
                for (uint32_t i = 0; i < readsAfterEnd; ++i) {
                    sink.StartCall();
                    session.read();
                    step("VwStreamRead");
                }
                ended = true;
                break;
            }
            // Any other status means the section is unfinished, and the loop reads again.
            if (status == hgfhost::ReadStatus::SectionEnded) break;
        }
    }
    // Compared while the session is still alive, so its destructor has no part in the balance.
    if (counter->closes != counter->opened)
        Finding("the filter opened " + std::to_string(counter->opened) +
                " streams and closed " + std::to_string(counter->closes));
}

}  // namespace hgfz
