// Session: the protocol as the reference host drives it, its bounds, its
// handling of sink exceptions, and a whole read with a palette found beside
// the chart.
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "hgfhost/error.h"
#include "hgfhost/events.h"
#include "hgfhost/filter_library.h"
#include "hgfhost/routines.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "hgfilter/hgfilter_items.h"
#include "support/fault_stream.h"
#include "support/test_support.h"

namespace {

using hgfhost::EventKind;
using hgftest::Bytes;
using hgftest::ChartBytes;
using hgftest::words;

// Builds a small chart: a start record, then one 612 record and its 0x1FFF end record per group,
// then the closing record 1. With groups = 2 the record order is 516, 612, 0x1FFF, 612, 0x1FFF, 1;
// with 0 it is just 516 and 1. Tests use the count to make a read yield more items.
Bytes chartWithGroups(int groups) {
    ChartBytes c = ChartBytes::start("HGB3").record(516, words({0, 0, 13925, 10760}));
    for (int i = 0; i < groups; ++i)
        c.record(612, words({10, 20, 110, 220, 0, 0, 0, 0})).record(0x1FFF);
    return c.record(1).bytes;
}

// Takes the bytes by value and moves them on, and returns a unique_ptr because a Session takes
// ownership of its stream.
std::unique_ptr<hgfhost::MemoryStream> memory(Bytes bytes) {
    return std::make_unique<hgfhost::MemoryStream>(std::move(bytes));
}

// The sink's address travels through two 32-bit words: user1 holds the low half and user2 the high
// half. An address of 0x00007F1234567890 gives user1 = 0x34567890 and user2 = 0x00007F12, and
// joining them must give back the same pointer.
TEST(UserWords, CarryTheSinkAddress) {
    hgfhost::EventSink sink;
    hgfhost::UserWords w = hgfhost::userWordsFor(&sink);
    EXPECT_EQ(hgfhost::sinkFromUserWords(w.user1, w.user2), &sink);
    auto address = reinterpret_cast<uintptr_t>(&sink);
    EXPECT_EQ(w.user1, static_cast<uint32_t>(address));
    // Widened to 64 bits before the shift, because shifting a 32-bit uintptr_t by 32 would be
    // undefined; there the high word is simply 0.
    EXPECT_EQ(w.user2, static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32));
}

TEST(Session, ReadsAChartAsAHostWould) {
    hgfhost::RecordingSink sink;
    hgfhost::Session session(hgftest::filter(), memory(chartWithGroups(1)), sink);
    hgfhost::ReadReport report = session.readAll();
    EXPECT_TRUE(report.complete());
    EXPECT_EQ(report.open.formatName(), HGF_NAME_CHART3);
    EXPECT_EQ(report.sections, 1u);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front().kind, EventKind::SectionStart);
    EXPECT_EQ(sink.events.back().kind, EventKind::Break);
    EXPECT_EQ(sink.events.back().code, HGF_BREAK_DATA_END);
    // This chart names no palette, so the section gets the built-in 64 colours.
    EXPECT_EQ(sink.only(EventKind::PaletteEntry).size(), 64u);
    std::vector<int32_t> items = sink.itemIds();
    // The order matters as well as the content. A background mode item begins every read call, so
    // finding exactly one here also shows that the whole group arrived in a single call.
    std::vector<int32_t> expected = {HGF_ITEM_BACKGROUND_MODE, HGF_ITEM_PEN, HGF_ITEM_BEGIN_GROUP,
                                     HGF_ITEM_END_GROUP};
    EXPECT_EQ(items, expected);
}

TEST(Session, StopsAtTheReadCallBoundAndSaysSo) {
    // A group whose data ends before its end record needs a second read call.
    Bytes bytes = ChartBytes::start("HGB3")
                      .record(516, words({0, 0, 100, 100}))
                      .record(612, words({10, 20, 110, 220, 0, 0, 0, 0}))
                      .bytes;
    hgfhost::RecordingSink sink;
    hgfhost::SessionOptions options;
    // One call is too few for this chart, so readAll has to give up at the bound instead of
    // calling on.
    options.maxReadCalls = 1;
    hgfhost::Session session(hgftest::filter(), memory(bytes), sink, options);
    hgfhost::ReadReport report = session.readAll();
    EXPECT_TRUE(report.limitReached());
    EXPECT_FALSE(report.complete());
    EXPECT_EQ(report.readCalls, 1u);
    // Once the bound is reached it stays reached: a further read returns LimitReached at once and
    // is not counted, so readCalls is still 1 on the next line.
    EXPECT_EQ(session.read(), hgfhost::ReadStatus::LimitReached);
    EXPECT_EQ(session.readCalls(), 1u);
}

// The sink's own answer to the final break is 0, yet the read must still complete, and the single
// Break event shows that the end was reported once and not repeated.
TEST(Session, AnswersOneToTheEndCodesUnlessToldNotTo) {
    hgfhost::RecordingSink sink;  // answers 0 to everything
    hgfhost::Session session(hgftest::filter(), memory(chartWithGroups(1)), sink);
    EXPECT_TRUE(session.readAll().complete());
    EXPECT_EQ(sink.only(EventKind::Break).size(), 1u);
}

class ThrowingSink : public hgfhost::RecordingSink {
public:
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        // Records before throwing, so the item that caused the exception is counted; throwing
        // first would leave the test with nothing to count.
        RecordingSink::onObjectItem(id, size, payload);
        throw std::runtime_error("sink failed");
    }
};

TEST(Session, AnExceptionOfTheSinkNeverReachesTheFilterAndIsRethrown) {
    ThrowingSink sink;
    // Three groups produce many more items than one, so a count of exactly one can only come from
    // the later ones being held back after the first throw.
    hgfhost::Session session(hgftest::filter(), memory(chartWithGroups(3)), sink);
    ASSERT_TRUE(session.open().recognised());
    session.beginSection();
    EXPECT_THROW(session.read(), std::runtime_error);
    // Only the first object item reached the sink; later calls were dropped.
    EXPECT_EQ(sink.only(EventKind::ObjectItem).size(), 1u);
}

TEST(Session, PausesAtEveryBreakAndResumes) {
    hgfhost::RecordingSink paused;
    // Answering 1 to the check break makes the filter stop there, and readAll must then resume
    // with another read call. Other codes get 0, as in the second, uninterrupted session.
    paused.breakAnswer = [](int32_t code) { return code == HGF_BREAK_CHECK ? 1 : 0; };
    hgfhost::Session a(hgftest::filter(), memory(chartWithGroups(3)), paused);
    EXPECT_TRUE(a.readAll().complete());

    hgfhost::RecordingSink straight;
    hgfhost::Session b(hgftest::filter(), memory(chartWithGroups(3)), straight);
    EXPECT_TRUE(b.readAll().complete());
    // The same items, apart from the background mode item that begins
    // every read call.
    auto drawing = [](const hgfhost::RecordingSink &sink) {
        std::vector<int32_t> ids;
        for (int32_t id : sink.itemIds())
            if (id != HGF_ITEM_BACKGROUND_MODE) ids.push_back(id);
        return ids;
    };
    EXPECT_EQ(drawing(paused), drawing(straight));
    // Pausing may add read calls but cannot save any. Equality is allowed because a chart this
    // short need not reach a check break.
    EXPECT_GE(a.readCalls(), b.readCalls());
}

// A position saved after beginSection and before the first read lets the same section be read
// twice within one session.
TEST(Session, ReturnsToASavedPosition) {
    hgfhost::RecordingSink sink;
    hgfhost::Session session(hgftest::filter(), memory(chartWithGroups(2)), sink);
    ASSERT_TRUE(session.open().recognised());
    session.beginSection();
    hgfhost::SavedPosition saved = session.savePosition();
    EXPECT_EQ(session.read(), hgfhost::ReadStatus::DataEnded);
    // The sink keeps adding to its list and is not cleared between the reads, so a second read
    // with as many items as the first doubles the count.
    size_t first = sink.itemIds().size();
    EXPECT_EQ(session.restorePosition(saved), 0);
    EXPECT_EQ(session.read(), hgfhost::ReadStatus::DataEnded);
    EXPECT_EQ(sink.itemIds().size(), 2 * first) << "the read after the seek differs";
}

TEST(Session, ClosesItsStreamOnEveryPath) {
    hgftest::TempDir dir;
    std::string path = dir.write("c.ch3", chartWithGroups(1));
    // Shared with the stream, because the session owns and destroys the stream at the end of the
    // block while the counts are still needed after it.
    auto counter = std::make_shared<hgftest::HostCalls>();
    {
        hgfhost::RecordingSink sink;
        auto stream =
            std::make_unique<hgftest::FaultStream>(hgfhost::FileStream::open(path), counter);
        hgfhost::Session session(hgftest::filter(), std::move(stream), sink);
        ASSERT_TRUE(session.open().recognised());
        // Destroyed before any section: VwLocalDown and VwFreeProc still run
        // (ASan checks the FilterProc and buffer are freed).
    }
    // Shows that opening really read through the wrapped stream, so the early destruction was
    // tested on a stream in use.
    EXPECT_GT(counter->reads, 0);
}

// Only the last component of the palette name counts, and it is looked for in the chart's own
// folder regardless of letter case. A name that leads elsewhere finds nothing and the built-in 64
// colours are used; a match gives the single entry of the palette file.
TEST(Session, FindsThePaletteBesideTheChartAndOnlyThatFile) {
    hgftest::TempDir dir;
    // The red value marks which file was read: 99 for the one outside the chart's folder, 10 for
    // the one beside the chart.
    auto palette = [](uint8_t r) {
        return ChartBytes{}
            .raw({0, 0, 0, 0})
            .record(0x0610, {0, 0, 0, r, 20, 30})
            .record(0x0612, {0, 1, 0, 0, 10, 20, 30})
            .record(0x020D)
            .bytes;
    };
    dir.write("secret.pal", palette(99));
    dir.write("charts/ocean.pal", palette(10));
    auto chartNaming = [&](const std::string &name) {
        Bytes body = words({2, 0});
        body.insert(body.end(), name.begin(), name.end());
        // The name inside the record ends with a zero byte.
        body.push_back(0);
        return ChartBytes::start("HGB3")
            .record(516, words({0, 0, 100, 100}))
            .record(404, body)
            .record(1)
            .bytes;
    };
    struct Case {
        const char *name;
        size_t entries;
    };
    // The first name points at a file that does exist one folder up, so 64 entries there mean it
    // was left alone. The second has no x.pal beside the chart. The third differs from ocean.pal
    // in folder and case but still matches.
    for (Case c : {Case{"..\\secret.pal", 64}, Case{"/etc/x.pal", 64},
                   Case{"C:\\HG\\PALS\\Ocean.PAL", 1}}) {
        std::string chart = dir.write("charts/chart.ch3", chartNaming(c.name));
        hgfhost::RecordingSink sink;
        hgfhost::Session session(hgftest::filter(), hgfhost::FileStream::open(chart), sink);
        EXPECT_TRUE(session.readAll().complete());
        EXPECT_EQ(session.openSiblings(), 0u) << c.name << ": a sibling stream was left open";
        for (const hgfhost::Event &e : sink.only(EventKind::SiblingRequest)) {
            if (e.sibling.outcome == hgfhost::SiblingOutcome::Opened) {
                // Compares just the last 16 characters, the length of "charts/ocean.pal", since
                // the temporary folder in front varies from run to run.
                EXPECT_EQ(e.sibling.path.substr(e.sibling.path.size() - 16), "charts/ocean.pal")
                    << c.name;
            }
        }
        EXPECT_EQ(sink.only(EventKind::PaletteEntry).size(), c.entries) << c.name;
        if (c.entries == 1) {
            EXPECT_EQ(sink.only(EventKind::PaletteEntry)[0].red, 10);
        }
    }
}

TEST(FilterLibrary, ReportsThePathAndTheReasonWhenItCannotLoad) {
    // Caught by hand instead of with EXPECT_THROW because the message has to be inspected: it must
    // name the path that failed.
    try {
        hgfhost::FilterLibrary::loadFrom("/nonexistent/libhgfilter.so");
        FAIL() << "loaded a file that does not exist";
    } catch (const hgfhost::HostError &error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/libhgfilter.so"), std::string::npos);
    }
    hgftest::TempDir dir;
    // This file exists but is not a library, so loading fails for a different reason than the
    // missing file above and must raise the same error type.
    std::string fake = dir.write("libhgfilter.so", std::string("not a library"));
    EXPECT_THROW(hgfhost::FilterLibrary::loadFrom(fake), hgfhost::HostError);
}

TEST(FilterLibrary, IsFoundThroughTheEnvironment) {
    ::setenv(hgfhost::FilterLibrary::kEnvironmentVariable, hgftest::filterPath().c_str(), 1);
    hgfhost::FilterLibrary library = hgfhost::FilterLibrary::load();
    EXPECT_EQ(library.path(), hgftest::filterPath());
    ::setenv(hgfhost::FilterLibrary::kEnvironmentVariable, "/nonexistent/lib.so", 1);
    // A path set in the variable is final: when it cannot be loaded the call throws instead of
    // going on to the build tree, which the last check shows would have worked.
    EXPECT_THROW(hgfhost::FilterLibrary::load(), hgfhost::HostError);
    ::unsetenv(hgfhost::FilterLibrary::kEnvironmentVariable);
    // Without the variable: the build tree is among the places searched.
    EXPECT_NO_THROW(hgfhost::FilterLibrary::load());
}

}  // namespace

namespace {

// A clean read counts the host calls, then the same chart is read once per call with that call
// failing; if the clean read made 12 calls, 12 faulty reads follow. Each must end within its bound
// and close whatever it opened.
TEST(FaultStream, AFailureAtAnyHostCallLeavesNoSiblingOpen) {
    auto folder = std::make_shared<hgfhost::MemoryFolder>();
    folder->add("ocean.pal", ChartBytes{}
                                 .raw({0, 0, 0, 0})
                                 .record(0x0610, {0, 0, 0, 1, 2, 3})
                                 .record(0x020D)
                                 .bytes);
    Bytes body = words({2, 0});
    for (char ch : std::string("C:\\PALS\\OCEAN.PAL")) body.push_back(static_cast<uint8_t>(ch));
    body.push_back(0);
    Bytes chart = ChartBytes::start("HGB3")
                      .record(516, words({0, 0, 100, 100}))
                      .record(404, body)
                      .record(612, words({10, 20, 110, 220, 0, 0, 0, 0}))
                      .record(0x1FFF)
                      .record(1)
                      .bytes;
    // Count the calls of a clean read, then fail each of them in turn.
    auto clean = std::make_shared<hgftest::HostCalls>();
    {
        hgfhost::RecordingSink sink;
        auto stream = std::make_unique<hgftest::FaultStream>(
            std::make_unique<hgfhost::MemoryStream>(chart, "chart", folder), clean);
        hgfhost::Session session(hgftest::filter(), std::move(stream), sink);
        ASSERT_TRUE(session.readAll().complete());
        // Without an opened palette the faulty reads below would never touch a sibling and would
        // pass without proving anything.
        ASSERT_EQ(clean->opened, 1) << "the palette was not opened";
        EXPECT_EQ(clean->closes, clean->opened);
    }
    for (int n = 1; n <= clean->calls; ++n) {
        // A new counter for each run, so that call numbers start again from the beginning and n
        // points at the same call as in the clean read.
        auto counter = std::make_shared<hgftest::HostCalls>();
        counter->failCallAt = n;
        hgfhost::RecordingSink sink;
        auto stream = std::make_unique<hgftest::FaultStream>(
            std::make_unique<hgfhost::MemoryStream>(chart, "chart", folder), counter);
        hgfhost::Session session(hgftest::filter(), std::move(stream), sink);
        // Completion is deliberately not expected, because a failure can end the read early, for
        // example when the signature cannot be read.
        hgfhost::ReadReport report = session.readAll();
        EXPECT_FALSE(report.limitReached()) << "failure at call " << n;
        EXPECT_EQ(session.openSiblings(), 0u) << "failure at call " << n;
        // Compared with the opens of this run and not with 1, since a failure before the palette
        // is reached means it is never opened.
        EXPECT_EQ(counter->closes, counter->opened) << "failure at call " << n;
    }
}

}  // namespace
