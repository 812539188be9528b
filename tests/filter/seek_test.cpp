// Saving a position and returning to it.
#include <gtest/gtest.h>

#include "harness.h"
#include "hgfwriter/writer.h"
#include "base/reader.h"
#include "records.h"

namespace {

using hgft::Bytes;
using Items = std::vector<std::pair<int, Bytes>>;

TEST(Seek, TellAt400ThenBack) {
    Bytes f = hgft::Chart3Head();
    while (f.size() < 1000) f.push_back(static_cast<uint8_t>(f.size() * 3));
    f.resize(5000, 0x11);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    auto *stream = static_cast<hgf::StreamBuffer *>(s.Handle());
    hgf::BufferSeek(*stream, 400, 0);
    EXPECT_EQ(VwStreamTell(s.Handle(), s.ProcPtr()), 0);
    StreamSaveData saved;
    VwGetData(&saved, s.ProcPtr());
    EXPECT_EQ(saved.streamOffset, 400u);
    for (int i = 0; i < 3000; ++i) hgf::ReadWord(s.Proc());  // leaves the window
    StreamSaveData other;
    std::memset(&other, 0x5A, sizeof other);
    VwSetData(&other, s.ProcPtr());
    VwGetData(&other, s.ProcPtr());
    StreamSaveData check;
    std::memset(&check, 0x5A, sizeof check);
    EXPECT_EQ(std::memcmp(&other, &check, sizeof other), 0);
    VwSetData(&saved, s.ProcPtr());
    EXPECT_EQ(VwStreamSeek(s.Handle(), s.ProcPtr()), 0);
    EXPECT_EQ(hgf::ReadWord(s.Proc()), f[400] | f[401] << 8);
}

// A presentation of three charts; the second one's drawing starts in its
// block 3, after a record that fills blocks 0 to 2.
struct ThreeCharts {
    static Bytes Chart(int16_t tag, size_t filler) {
        hgfw::ChartWriter w;
        w.chart3();
        w.chartStart({0, 0, 100, 100});
        w.rec(700, Bytes(filler, 0x33));
        for (int16_t g = 0; g < 3; ++g) {
            w.group({static_cast<int16_t>(tag + g), 0, 1, 1});
            w.endGroup();
        }
        w.endRecord();
        return w.bytes();
    }
    static Bytes List() {
        hgfw::ChartWriter w;
        w.presentation();
        w.chartEntry("A.CH3");
        w.chartEntry("C:\\SHOW\\B.CH3");
        w.chartEntry("C.CH3");
        w.endRecord();
        return w.bytes();
    }
    ThreeCharts()
        : s(List(), {{"A.CH3", Chart(10, 10)}, {"B.CH3", Chart(20, 3200)}, {"C.CH3", Chart(30, 10)}}) {
        EXPECT_EQ(s.Open(), 0);
    }
    // One section, read until its break 2 or 3; the items it sent.
    Items Section() {
        VwStreamSection(s.Handle(), s.ProcPtr());
        return ReadOn();
    }
    Items ReadOn() {
        const size_t before = s.recorder.events.size();
        for (int reads = 0; reads < 10; ++reads) {
            VwStreamRead(s.Handle(), s.ProcPtr());
            const int32_t last = s.recorder.Breaks().empty() ? 0 : s.recorder.Breaks().back();
            if (last == 2 || last == 3) break;
        }
        Items items;
        for (size_t i = before; i < s.recorder.events.size(); ++i) {
            const hgft::Event &e = s.recorder.events[i];
            if (e.routine == HGF_SORTN_OBJECT_ITEM || e.routine == HGF_SORTN_ATTRIBUTE_ITEM)
                items.emplace_back(e.code, e.payload);
        }
        return items;
    }
    // Moves past the filler record as a decoder would, and saves there.
    StreamSaveData SaveAfterFiller() {
        hgf::ReadWord(s.Proc());
        const uint16_t length = hgf::ReadWord(s.Proc());
        hgf::SkipBytes(length, s.Proc());
        VwStreamTell(s.Handle(), s.ProcPtr());
        StreamSaveData saved;
        VwGetData(&saved, s.ProcPtr());
        return saved;
    }
    hgft::Session s;
};

TEST(Seek, PresentationChartSavedAtBlock3RestoredFromTheThird) {
    ThreeCharts t;
    t.Section();
    VwStreamSection(t.s.Handle(), t.s.ProcPtr());  // chart B
    const StreamSaveData saved = t.SaveAfterFiller();
    EXPECT_EQ(saved.chartIndex, 1);
    EXPECT_EQ(saved.blockNumber, 3);
    const Items first = t.ReadOn();
    ASSERT_EQ(first.size(), 10u);  // background mode, 3 x (pen, begin, end)
    EXPECT_EQ(t.Section().size(), 10u);  // chart C, to break 2
    EXPECT_EQ(t.s.recorder.Breaks().back(), 2);

    const int opens = t.s.counts.opens;
    VwSetData(&saved, t.s.ProcPtr());
    EXPECT_EQ(VwStreamSeek(t.s.Handle(), t.s.ProcPtr()), 0);
    EXPECT_EQ(t.s.Proc().loadedBlock, 3);
    EXPECT_EQ(t.s.Proc().loadedChartIndex, 1);
    EXPECT_STREQ(t.s.Proc().chartFileName, "C:\\SHOW\\B.CH3");
    EXPECT_GT(t.s.counts.opens, opens);
    const int opensAfterSeek = t.s.counts.opens;
    EXPECT_TRUE(hgft::SectionNames(t.s.recorder).size() == 3);  // the search names nothing
    // Again at once: the chart and block held are the saved ones, so no
    // sibling is opened.
    VwSetData(&saved, t.s.ProcPtr());
    EXPECT_EQ(VwStreamSeek(t.s.Handle(), t.s.ProcPtr()), 0);
    EXPECT_EQ(t.s.counts.opens, opensAfterSeek);
    EXPECT_EQ(t.ReadOn(), first);
    EXPECT_EQ(t.s.recorder.Breaks().back(), 3);
    EXPECT_EQ(t.s.counts.live, 0);
}

// A position saved in the last chart, restored after the end of the
// presentation was read, finds that chart and reads the same items.
TEST(Seek, PositionInTheLastChartAfterTheEnd) {
    ThreeCharts t;
    t.Section();
    t.Section();
    VwStreamSection(t.s.Handle(), t.s.ProcPtr());  // chart C
    VwStreamTell(t.s.Handle(), t.s.ProcPtr());
    StreamSaveData saved;
    VwGetData(&saved, t.s.ProcPtr());
    const Items first = t.ReadOn();
    EXPECT_EQ(t.s.recorder.Breaks().back(), 2);
    VwSetData(&saved, t.s.ProcPtr());
    EXPECT_EQ(VwStreamSeek(t.s.Handle(), t.s.ProcPtr()), 0);
    EXPECT_EQ(t.ReadOn(), first);
}

// When the saved chart's file has gone, the search does not settle on a
// later chart of the list: -1, and nothing moved.
TEST(Seek, SavedChartGone) {
    ThreeCharts t;
    t.Section();
    VwStreamSection(t.s.Handle(), t.s.ProcPtr());  // chart B
    const StreamSaveData saved = t.SaveAfterFiller();
    t.ReadOn();
    t.Section();  // chart C
    t.s.folder.erase("B.CH3");
    VwSetData(&saved, t.s.ProcPtr());
    const hgf::FilterProc &p = t.s.Proc();
    const uint16_t kind = p.chartKind, loadedIndex = p.loadedChartIndex;
    const int16_t block = p.loadedBlock, fill = p.blockFill;
    const std::string name = p.chartFileName;
    const Bytes held(p.blockBuffer, p.blockBuffer + sizeof p.blockBuffer);
    const uint32_t where = hgf::BufferTell(*p.stream);
    EXPECT_EQ(VwStreamSeek(t.s.Handle(), t.s.ProcPtr()), -1);
    EXPECT_EQ(std::memcmp(&p.save, &saved, sizeof saved), 0);
    EXPECT_EQ(p.chartKind, kind);
    EXPECT_EQ(p.loadedChartIndex, loadedIndex);
    EXPECT_EQ(p.loadedBlock, block);
    EXPECT_EQ(p.blockFill, fill);
    EXPECT_EQ(p.chartFileName, name);
    EXPECT_EQ(Bytes(p.blockBuffer, p.blockBuffer + sizeof p.blockBuffer), held);
    EXPECT_EQ(hgf::BufferTell(*p.stream), where);
    EXPECT_EQ(t.s.counts.live, 0);
}

}  // namespace
