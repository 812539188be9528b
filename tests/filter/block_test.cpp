// Sibling files by name, and the block reader of a presentation's charts.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "base/block_reader.h"
#include "base/reader.h"
#include "records.h"

namespace {

using hgft::Bytes;
using Requests = std::vector<std::pair<uint32_t, std::string>>;

HostStream *Base(hgft::Session &s) {
    return static_cast<hgf::StreamBuffer *>(s.Handle())->host;
}

TEST(Sibling, NamesCarriedByCodes1And9) {
    const std::string long255(255, 'n'), long256(256, 'n');
    struct Case {
        const char *what;
        std::string name;
        Requests requests;
        bool opens;
    } cases[] = {
        {"drive and directories", "C:\\DIR1\\DIR2\\FILE.CH3",
         {{1, "C:\\DIR1\\DIR2\\FILE.CH3"}, {9, "FILE.CH3"}}, true},
        {"bare name opens by code 1", "FILE.CH3", {{1, "FILE.CH3"}}, true},
        {"bare name refused goes whole", "MISSING", {{1, "MISSING"}, {9, "MISSING"}}, false},
        {"drive letter before the name", "C:FILE.CH3", {{1, "C:FILE.CH3"}, {9, "FILE.CH3"}}, true},
        {"only separator first", "\\FILE.CH3", {{1, "\\FILE.CH3"}, {9, "FILE.CH3"}}, true},
        {"slash is a separator", "A:/B\\C/FILE.CH3", {{1, "A:/B\\C/FILE.CH3"}, {9, "FILE.CH3"}}, true},
        {"empty name: no host call", "", {}, false},
        {"nothing after the separator", "C:\\DIR\\", {{1, "C:\\DIR\\"}}, false},
        {"bare name of 255 fits", "D:\\" + long255, {{1, "D:\\" + long255}, {9, long255}}, false},
        {"bare name of 256 is refused, not cut", "D:\\" + long256, {{1, "D:\\" + long256}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s({}, {{"file.ch3", {1}}});
        HostStream *opened = hgf::OpenByName(Base(s), c.name.c_str());
        EXPECT_EQ(s.counts.requests, c.requests);
        EXPECT_EQ(opened != nullptr, c.opens);
        if (opened != nullptr) opened->close(opened);
        EXPECT_EQ(s.counts.live, 0);
    }
}

// A session over a presentation whose current chart file is CHART.CH3,
// with block 0 held as a chart search leaves it.
struct BlockReader {
    // The stored name has a directory part, so code 1 fails and code 9
    // opens the file: calls 1 to 4 of a block load are open by code 1, open
    // by code 9, seek and read.
    explicit BlockReader(const Bytes &chart) : s(hgft::PresentationHead(), {{"CHART.CH3", chart}}) {
        EXPECT_EQ(s.Open(), 0);
        std::strcpy(s.Proc().chartFileName, "X:\\CHART.CH3");
        EXPECT_TRUE(hgf::LoadBlock(s.Proc(), 0));
        s.Proc().loadedBlock = 0;
        s.counts = {};
    }
    uint16_t Byte() { return hgf::GetBlockByte(s.Proc()); }
    uint32_t Position() {
        return uint32_t{s.Proc().save.blockNumber} * 1024 + s.Proc().save.blockOffset;
    }
    hgft::Session s;
};

Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i * 13 + i / 256) & 0xFF);
    return b;
}

uint16_t WrappedBlockGetter(hgf::FilterProc &proc) { return hgf::GetBlockByte(proc); }

// Frames of every size from 1 to 1100 bytes, from every offset around a
// block's edge, in a chart file of whole blocks and in one whose short last
// block the frames run past: the same bytes, position and host calls as
// the block getter alone (through a wrapper the frames do not recognise).
TEST(Block, FramesMatchTheBlockGetter) {
    // What each frame gave and left, one line per frame.
    auto run = [](const Bytes &data, bool wrapped, hgf::FrameEnd end, int32_t before) {
        BlockReader r(data);
        if (wrapped) r.s.Proc().source.next = &WrappedBlockGetter;
        std::vector<std::string> log;
        for (uint32_t n = 1; n <= 1100; n += n < 40 ? 1 : 37) {
            r.s.Proc().save.blockNumber = 1;
            r.s.Proc().save.blockOffset = 0;
            hgf::SkipBytes(-before, r.s.Proc());
            Bytes scratch(n);
            const hgf::Frame f = hgf::EnterFrame(r.s.Proc(), n, scratch.data(), end);
            log.push_back(std::to_string(n) + ": held " + std::to_string(f.held) + " at " +
                          std::to_string(r.Position()) + " block " +
                          std::to_string(r.s.Proc().loadedBlock) + " calls " +
                          std::to_string(r.s.counts.Total()) + " " +
                          std::string(f.bytes, f.bytes + n));
        }
        return log;
    };
    for (size_t size : {size_t{3072}, size_t{2050}}) {
        for (const auto end : {hgf::FrameEnd::kAskEveryByte, hgf::FrameEnd::kStopAtEnd}) {
            for (int32_t before : {0, 1, 3}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(before) +
                             " before the edge");
                const Bytes data = Counting(size);
                EXPECT_EQ(run(data, false, end, before), run(data, true, end, before));
            }
        }
    }
}

TEST(Block, ShortLastBlockThenFiller) {
    const Bytes data = Counting(1500);
    BlockReader r(data);
    for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(r.Byte(), data[i]);
    EXPECT_EQ(r.s.counts.Total(), 0);
    EXPECT_EQ(r.Byte(), data[1024]);
    EXPECT_EQ(r.s.Proc().loadedBlock, 1);
    EXPECT_EQ(r.s.Proc().save.blockNumber, 1);
    EXPECT_EQ(r.s.Proc().blockFill, 476);
    EXPECT_EQ(r.s.counts.closes, 1);
    EXPECT_EQ(r.s.counts.live, 0);
    for (size_t i = 1025; i < 1500; ++i) ASSERT_EQ(r.Byte(), data[i]);
    const int closes = r.s.counts.closes;
    // The first byte past the end asks the host once for what follows (it
    // has nothing), as at the end of a file of whole blocks, so that the
    // host sees where the data ran out; every later one makes no call.
    ASSERT_EQ(r.Byte(), 0xFFFF);
    EXPECT_EQ(r.s.counts.closes, closes + 1);  // opened and closed again at once
    EXPECT_EQ(r.s.counts.live, 0);
    const int calls = r.s.counts.Total();
    for (int i = 1; i < 3000; ++i) ASSERT_EQ(r.Byte(), 0xFFFF);
    EXPECT_EQ(r.s.counts.Total(), calls);  // the short block was the last
    EXPECT_EQ(r.Position(), 4500u);        // the position counts on
}

TEST(Block, FileOfWholeBlocksEndsAfterOneEmptyRead) {
    const Bytes data = Counting(2048);
    BlockReader r(data);
    for (size_t i = 0; i < 2048; ++i) ASSERT_EQ(r.Byte(), data[i]);
    EXPECT_EQ(r.Byte(), 0xFFFF);
    const int opens = r.s.counts.opens;
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(r.Byte(), 0xFFFF);
    EXPECT_EQ(r.s.counts.opens, opens);
}

// Skips land on the exact file position, wherever it lies: inside the block
// held (no host call), ahead in the file, 32768 bytes or more ahead, before
// the block held, past the end and back.
TEST(Block, SkipsLandOnExactPositions) {
    const Bytes data = Counting(70000);
    struct Step {
        int32_t skip;
        uint32_t position;
        bool hostCall;
    };
    struct Case {
        const char *what;
        std::vector<Step> steps;
    } cases[] = {
        {"inside the block", {{100, 100, false}, {-60, 40, false}, {983, 1023, false}}},
        {"2000 from offset 100", {{100, 100, false}, {2000, 2100, true}}},
        {"back across the block start", {{2100, 2100, true}, {-200, 1900, true}}},
        {"back before the file", {{10, 10, false}, {-20, 0, false}}},
        {"32768 and more ahead", {{100, 100, false}, {40000, 40100, true}, {65535, 40100 + 65535, true}}},
        {"past the end and back", {{65535, 65535, true}, {30000, 95535, true}, {10, 95545, false}, {-95000, 545, true}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlockReader r(data);
        for (const Step &step : c.steps) {
            SCOPED_TRACE(step.skip);
            const int before = r.s.counts.Total();
            hgf::SkipBytes(step.skip, r.s.Proc());
            EXPECT_EQ(r.Position(), step.position);
            EXPECT_EQ(r.s.counts.Total() != before, step.hostCall);
            EXPECT_EQ(r.s.counts.live, 0);
            const uint16_t expected = step.position < data.size() ? data[step.position] : 0xFFFF;
            EXPECT_EQ(r.Byte(), expected);
            hgf::SkipBytes(-1, r.s.Proc());
        }
    }
}

TEST(Block, SkipOf2000FromOffset100) {
    BlockReader r(Counting(5000));
    r.s.Proc().save.blockOffset = 100;
    hgf::SkipBytes(2000, r.s.Proc());
    EXPECT_EQ(r.s.Proc().loadedBlock, 2);
    EXPECT_EQ(r.s.Proc().save.blockNumber, 2);
    EXPECT_EQ(r.s.Proc().save.blockOffset, 52);
}

// When the chart file cannot be opened again to move on, the reader is at
// the end of the data: the held block is not handed out a second time.
TEST(Block, FailedMoveToTheNextBlockEndsTheData) {
    const Bytes data = Counting(5000);
    for (int failing : {2, 3, 4}) {  // the open, the seek, the read
        SCOPED_TRACE(failing);
        BlockReader r(data);
        for (size_t i = 0; i < 1024; ++i) r.Byte();
        r.s.counts.failCallAt = failing;
        EXPECT_EQ(r.Byte(), 0xFFFF);
        EXPECT_EQ(r.s.counts.live, 0);
        bool onlyFiller = true;
        for (int i = 0; i < 5000; ++i) onlyFiller = onlyFiller && r.Byte() == 0xFFFF;
        EXPECT_TRUE(onlyFiller);
    }
}

// Every sibling the filter opens is closed again, whichever host call fails:
// a presentation whose 3.x chart names a palette file, read to the end with
// the n-th host call failing, for every n a clean read makes.
TEST(Block, EverySiblingClosedWhateverHostCallFails) {
    Bytes chart = hgft::Chart3Head();
    hgft::ChartStart(chart, 0, 0, 100, 100);
    hgft::Reference(chart, 2, "C:\\PALS\\BLUE.PAL");
    hgft::Record(chart, 999, Bytes(1500, 0));
    hgft::Group(chart, 1, 1, 2, 2);
    hgft::Record(chart, 1);
    Bytes palette = {0, 0, 0, 0};
    hgft::Record(palette, 0x0610, {0, 0, 0, 1, 2, 3});
    hgft::Record(palette, 0x020D);
    Bytes show = hgft::PresentationHead();
    hgft::ChartEntry(show, "MISSING.CH3");
    hgft::ChartEntry(show, "C:\\HG\\ONE.CH3");
    hgft::ChartEntry(show, "TWO.CH3");
    hgft::Record(show, 1);
    const std::map<std::string, Bytes> folder = {
        {"ONE.CH3", chart}, {"TWO.CH3", chart}, {"BLUE.PAL", palette}};

    hgft::Session clean(show, folder);
    ASSERT_EQ(clean.Open(), 0);
    ASSERT_TRUE(clean.ReadAll(100));
    ASSERT_EQ(clean.counts.live, 0);
    const int calls = clean.counts.calls;
    ASSERT_GT(calls, 20);
    for (int n = 1; n <= calls; ++n) {
        SCOPED_TRACE(n);
        hgft::Session s(show, folder);
        s.counts.failCallAt = n;
        if (s.Open() == 0) {
            EXPECT_TRUE(s.ReadAll(100));
        }
        EXPECT_EQ(s.counts.live, 0);
        EXPECT_EQ(s.counts.opens - s.counts.openFailures, s.counts.closes);
    }
}

}  // namespace
