// Resumption: a host that answers every code-10 break with non-zero gets
// the chart one object per read call, and the same drawing as a host that
// never stops, apart from what entering a read call resets.
#include <gtest/gtest.h>

#include "hg3/objects.h"
#include "hg3_fixture.h"
#include "resume_fixtures.h"

namespace {

using hgfw::ChartWriter;
using hgfw::Colour;
using hgfw::PathList;

// Every read call's events, each call as a list of described events.
std::vector<std::vector<std::string>> ReadCalls(const hgft::Bytes &file, bool stopAfterEach) {
    hgft::Session s(file);
    s.recorder.breakAnswer = [stopAfterEach](int32_t code) {
        return code == HGF_BREAK_CHECK ? (stopAfterEach ? 1 : 0) : 1;
    };
    std::vector<std::vector<std::string>> calls;
    if (s.Open() != 0) return calls;
    VwStreamSection(s.Handle(), s.ProcPtr());
    for (int guard = 0; guard < 1000; ++guard) {
        const size_t before = s.recorder.events.size();
        VwStreamRead(s.Handle(), s.ProcPtr());
        std::vector<std::string> call;
        bool done = false;
        for (size_t i = before; i < s.recorder.events.size(); ++i) {
            const hgft::Event &e = s.recorder.events[i];
            if (e.routine == HGF_SORTN_BREAK && e.code == HGF_BREAK_DATA_END) done = true;
            if (e.routine == HGF_SORTN_BREAK || e.routine == HGF_SORTN_OBJECT_ITEM ||
                e.routine == HGF_SORTN_ATTRIBUTE_ITEM)
                call.push_back(hg3t::Describe(e));
        }
        calls.push_back(call);
        if (done) break;
    }
    return calls;
}

// The events of all calls as one line, without the background mode item
// that starts every call after the first.
std::string Joined(const std::vector<std::vector<std::string>> &calls) {
    std::string s;
    for (size_t c = 0; c < calls.size(); ++c) {
        for (size_t i = 0; i < calls[c].size(); ++i) {
            if (c > 0 && i == 0) {
                EXPECT_EQ(calls[c][0], "107(2)") << "call " << c;
                continue;
            }
            if (!s.empty()) s += " ";
            s += calls[c][i];
        }
    }
    return s;
}

constexpr int kDrawnRecords = 12;  // 10 in the first group, 2 in the second

TEST(Hg3Resume, OneObjectPerReadCallSameDrawing) {
    const hgft::Bytes file = hgft::EveryFamily();
    const auto whole = ReadCalls(file, false);
    const auto pieces = ReadCalls(file, true);
    ASSERT_EQ(whole.size(), 1u);
    // One call per drawn record, and one more for the ends of the last
    // group and of the chart.
    EXPECT_EQ(pieces.size(), static_cast<size_t>(kDrawnRecords + 1));
    EXPECT_EQ(Joined(pieces), Joined(whole));
    // Each call but the last ends at a break check.
    for (size_t c = 0; c + 1 < pieces.size(); ++c) EXPECT_EQ(pieces[c].back(), "B10") << c;
}

// What entering a read call resets: both pen widths go back to 20 and the
// fill switch back on.  The pen style and colour, the brush and the
// colours stay.
TEST(Hg3Resume, ReentryResetsPenWidthsAndTheFillSwitch) {
    const hgft::Bytes file = hg3t::Chart([](ChartWriter &w) {
        w.lineWidth(40);
        w.lineStyle(2);
        w.fillSwitch(0);
        w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
        w.lineColour(Colour::entry(1));
        w.polygon(PathList::of({{{1, 2}}}), hgfw::kPolygon2 + 1);
    });
    const std::string whole = Joined(ReadCalls(file, false));
    const std::string pieces = Joined(ReadCalls(file, true));
    const std::string kept =
        "pen(0,40,40,ffffff) pen(1,40,40,ffffff) 107(1) brush(0,0,0) 303(70,240,130,160) B10 ";
    const std::string polygon =
        " 107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(2,1) 313(1,2) 308 30c 30b ";
    EXPECT_NE(whole.find(kept + "pen(1,40,40,1000001)" + polygon + "30d(2) B10"),
              std::string::npos)
        << whole;
    EXPECT_NE(pieces.find(kept + "pen(1,20,20,1000001)" + polygon + "30d(3) B10"),
              std::string::npos)
        << pieces;
}

// A break answer of 5 after an ellipse: the interpreter returns 5, and the
// next entry reads the following record with both widths at 20.
TEST(Hg3Resume, BreakAnswerIsReturnedAndTheNextRecordFollows) {
    hgft::Session s(hg3t::Chart([](ChartWriter &w) {
        w.lineWidth(40);
        w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
        w.lineColour(Colour::black());
    }));
    s.recorder.breakAnswer = [](int32_t) { return 5; };
    ASSERT_EQ(s.Open(), 0);
    VwStreamSection(s.Handle(), s.ProcPtr());
    hgf::FilterProc &proc = s.Proc();
    for (int i = 0; i < 4 + 16; ++i) proc.source.next(proc);  // the group record
    proc.save.insideGroup = 1;
    EXPECT_EQ(hgf::ReadObjectRecords(proc), 5);
    EXPECT_EQ(proc.pen.width, 40);
    EXPECT_EQ(proc.save.insideGroup, 1u);
    EXPECT_EQ(hgf::ReadObjectRecords(proc), 0);
    EXPECT_EQ(hg3t::Describe(s.recorder.events[s.recorder.events.size() - 2]),
              "pen(0,20,20,2000000)");
    EXPECT_EQ(proc.save.insideGroup, 0u);
}

}  // namespace
