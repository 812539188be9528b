// The ends of the positions the readers can hold, and hosts that claim more
// than they were asked for.  The files here are virtual: a stream of any
// length whose byte at offset p is a function of p, so the last positions
// of the block reader (64 MiB) and of the stream reader (4 GiB) are reached
// without holding such files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/filter_proc.h"
#include "harness.h"
#include "hgfwriter/writer.h"
#include "base/block_reader.h"
#include "base/reader.h"

namespace {

using hgft::Bytes;

constexpr int64_t kBlockLimit = int64_t{65536} * 1024;  // after block 65535 offset 1023
constexpr int64_t kStreamLimit = int64_t{UINT32_MAX};   // the largest 32-bit offset

uint8_t ByteAt(uint64_t p) { return static_cast<uint8_t>((p * 7) ^ (p >> 11) ^ (p >> 23)); }

// A file of `size` bytes with ByteAt(p) at offset p.  Every open (by any
// name) gives another such file; the counts are shared.
struct VirtualFile {
    HostStream ops;  // must come first
    uint64_t size = 0;
    uint64_t position = 0;
    bool owned = false;
    struct Counts {
        int reads = 0, opens = 0, live = 0;
        uint64_t furthestRead = 0;  // end of the furthest byte range asked for
    } *counts = nullptr;

    VirtualFile(uint64_t bytes, Counts *c) : size(bytes), counts(c) {
        ops = HostStream{&Close, &Read, nullptr, &Seek, &Tell, nullptr, &Open};
    }
    static VirtualFile *Self(HostStream *s) { return reinterpret_cast<VirtualFile *>(s); }
    static int32_t Close(HostStream *s) {
        VirtualFile *f = Self(s);
        if (f->owned) {
            --f->counts->live;
            delete f;
        }
        return 0;
    }
    static int32_t Read(HostStream *s, void *destination, uint32_t count, uint32_t *delivered) {
        VirtualFile *f = Self(s);
        ++f->counts->reads;
        f->counts->furthestRead = std::max(f->counts->furthestRead, f->position + count);
        const uint64_t n = f->position >= f->size ? 0 : std::min<uint64_t>(count, f->size - f->position);
        auto *out = static_cast<uint8_t *>(destination);
        for (uint64_t i = 0; i < n; ++i) out[i] = ByteAt(f->position + i);
        f->position += n;
        *delivered = static_cast<uint32_t>(n);
        return 0;
    }
    static int32_t Seek(HostStream *s, int32_t, uint32_t offset) {
        Self(s)->position = offset;
        return 0;
    }
    // Like a host whose positions are 32-bit: no answer past them.
    static int32_t Tell(HostStream *s, uint32_t *position) {
        VirtualFile *f = Self(s);
        if (f->position > UINT32_MAX) return -1;
        *position = static_cast<uint32_t>(f->position);
        return 0;
    }
    static int32_t Open(HostStream **out, uint32_t code, const void *name, uint32_t) {
        *out = nullptr;
        if (code != HGF_OPEN_SIBLING) return -1;
        const auto *request = static_cast<const SiblingRequest *>(name);
        VirtualFile *base = Self(request->base);
        auto *f = new VirtualFile(base->size, base->counts);
        f->owned = true;
        ++f->counts->opens;
        ++f->counts->live;
        *out = &f->ops;
        return 0;
    }
};

// ---- The block reader's last position ----------------------------------

// A presentation's chart file of 70 MB, its first block held, and the read
// position set anywhere in it.
struct HugeChartReader {
    VirtualFile::Counts counts;
    VirtualFile base{70'000'000, &counts};
    hgf::FilterProc proc{};

    HugeChartReader() {
        proc.fileKind = hgf::kFilePresentation;
        proc.stream = hgf::BufferNew(&base.ops);
        proc.source = {hgf::GetBlockByte, hgf::BlockSkip};
        std::strcpy(proc.chartFileName, "X:\\HUGE.CH3");
        EXPECT_TRUE(hgf::LoadBlock(proc, 0));
        proc.loadedBlock = 0;
    }
    ~HugeChartReader() { hgf::BufferFree(proc.stream); }
    void At(int64_t position) {
        proc.save.blockNumber = static_cast<uint16_t>(position / 1024);
        proc.save.blockOffset = static_cast<uint16_t>(position % 1024);
    }
    uint16_t Byte() { return hgf::GetBlockByte(proc); }
};

// Reading from just before the limit hands out the last bytes once, then
// the data has ended for good: no byte is handed out again, however long
// reading goes on, and no block is loaded for it.
TEST(Limits, BlockReaderEndsAfterTheLastPosition) {
    HugeChartReader r;
    r.At(kBlockLimit - 4);
    for (int64_t p = kBlockLimit - 4; p < kBlockLimit; ++p)
        ASSERT_EQ(r.Byte(), ByteAt(static_cast<uint64_t>(p))) << p;
    const int opens = r.counts.opens;
    for (int i = 0; i < 3000; ++i) ASSERT_EQ(r.Byte(), hgf::kEndOfData) << i;
    EXPECT_EQ(r.counts.opens, opens);
    EXPECT_EQ(r.counts.live, 0);
}

// Skips near the limit: onto it and back is exact; past it the data has
// ended, and no move back from there reaches data again.
TEST(Limits, BlockReaderSkipsNeverComeBackFromPastTheLimit) {
    constexpr int kEnd = -1;
    struct Case {
        const char *what;
        int64_t start;
        int reads;                 // bytes read from start before the skips
        std::vector<int32_t> skips;
        int64_t next;              // position of the next byte read, or kEnd
    } cases[] = {
        {"read onto the limit, back 4", kBlockLimit - 4, 4, {-4}, kBlockLimit - 4},
        {"skip onto the limit, back 1", kBlockLimit - 10, 0, {10, -1}, kBlockLimit - 1},
        {"read past the limit, back 2", kBlockLimit - 1, 2, {-2}, kEnd},
        {"skip past the limit, back again", kBlockLimit - 2'000'000, 0, {2'100'000, -2'100'000}, kEnd},
        {"skip past the limit from the start", 0, 0, {INT32_MAX, INT32_MIN}, kEnd},
        {"just below the limit", kBlockLimit - 3000, 0, {2999}, kBlockLimit - 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HugeChartReader r;
        r.At(c.start);
        for (int i = 0; i < c.reads; ++i) r.Byte();
        for (int32_t skip : c.skips) hgf::BlockSkip(skip, r.proc);
        if (c.next == kEnd) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(r.Byte(), hgf::kEndOfData);
        } else {
            EXPECT_EQ(r.Byte(), ByteAt(static_cast<uint64_t>(c.next)));
        }
        EXPECT_EQ(r.counts.live, 0);
    }
}

// ---- The stream reader's 32-bit offsets ---------------------------------

// A chart opened directly, 4 GiB and 4 kB long, read from near the last
// 32-bit offset.
struct HugeStream {
    VirtualFile::Counts counts;
    VirtualFile file{(uint64_t{1} << 32) + 4096, &counts};
    hgf::StreamBuffer *buffer = hgf::BufferNew(&file.ops);
    ~HugeStream() { hgf::BufferFree(buffer); }
    uint16_t Byte() { return hgf::BufferGetByte(*buffer); }
};

// The last byte a 32-bit offset can name lies at 2^32 - 2 (the file's end
// then stands at 2^32 - 1).  Reading on past it yields only the end of the
// data: the window never wraps round to the start of the file, and no host
// read reaches past the limit.
TEST(Limits, StreamReaderEndsAtTheLast32BitOffset) {
    HugeStream s;
    ASSERT_EQ(hgf::BufferSeek(*s.buffer, UINT32_MAX - 3000, 0), 0);
    for (int64_t p = kStreamLimit - 3000; p < kStreamLimit; ++p)
        ASSERT_EQ(s.Byte(), ByteAt(static_cast<uint64_t>(p))) << p;
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(s.Byte(), hgf::kEndOfData) << i;
    EXPECT_LE(s.counts.furthestRead, uint64_t{UINT32_MAX});
    EXPECT_EQ(hgf::BufferTell(*s.buffer), UINT32_MAX);
}

// Relative moves never wrap round the 32-bit range: a move past either end
// of it ends the data.  Past the limit the position is still exact, so a
// move back from there lands where it says.
TEST(Limits, StreamReaderRelativeMovesNeverWrap) {
    constexpr int kEnd = -1;
    struct Case {
        const char *what;
        uint32_t start;
        int reads;
        std::vector<int32_t> moves;
        int64_t next;  // offset of the next byte read, or kEnd
    } cases[] = {
        {"back before the start", 10, 1, {-100}, kEnd},
        {"forward past the limit", UINT32_MAX - 100, 0, {200}, kEnd},
        {"past the limit and back inside", UINT32_MAX - 100, 0, {200, -250}, kStreamLimit - 150},
        {"read past the limit, back inside", UINT32_MAX - 10, 20, {-15}, kStreamLimit - 5},
        {"far past the limit, back inside", 1000, 0, {INT32_MAX, INT32_MAX, INT32_MIN},
         int64_t{1000} + INT32_MAX + INT32_MAX + INT32_MIN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        HugeStream s;
        ASSERT_EQ(hgf::BufferSeek(*s.buffer, c.start, 0), 0);
        for (int i = 0; i < c.reads; ++i) s.Byte();
        for (int32_t move : c.moves) hgf::BufferSeek(*s.buffer, static_cast<uint32_t>(move), 1);
        if (c.next == kEnd) {
            for (int i = 0; i < 4; ++i) EXPECT_EQ(s.Byte(), hgf::kEndOfData);
        } else {
            EXPECT_EQ(s.Byte(), ByteAt(static_cast<uint64_t>(c.next)));
        }
        EXPECT_LE(s.counts.furthestRead, uint64_t{UINT32_MAX});
    }
}

// ---- Hosts that claim more than they were asked for ----------------------

// Files without their end records: reading them runs into the end of the
// data, where a filter that believed the host would read stale bytes again.
Bytes Chart3WithPalette() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 100, 100});
    w.paletteReference("COLOURS.PAL");
    w.group({0, 0, 10, 10});
    return w.bytes();
}

Bytes Chart2() {
    hgfw::ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    return w.bytes();
}

Bytes Palette() {
    hgfw::ChartWriter w;
    w.paletteFile();
    w.paletteEntry(10, 20, 30);
    return w.bytes();
}

Bytes Show() {
    hgfw::ChartWriter w;
    w.presentation();
    w.chartEntry("A.CH3");
    w.chartEntry("B.CH2");
    w.endRecord();
    return w.bytes();
}

// Every read from the given one on claims 0xFFFFFFFF bytes, on the file
// opened and on every sibling: the data ends there, and reading ends with
// break 2 after a few host reads.  (The test host tells the truth again
// after 1000 such reads, so a filter that believed it fails here rather
// than hangs.)
TEST(Limits, HostClaimingMoreThanAskedEndsTheData) {
    const std::map<std::string, Bytes> folder = {
        {"A.CH3", Chart3WithPalette()}, {"B.CH2", Chart2()}, {"COLOURS.PAL", Palette()}};
    struct Case {
        const char *what;
        Bytes file;
        int fromRead;  // counted over the file and its siblings, from 1
    } cases[] = {
        {"2.x chart", Chart2(), 2},
        {"3.x chart and its palette file", Chart3WithPalette(), 2},
        {"3.x chart after its palette file", Chart3WithPalette(), 3},
        {"presentation's chart files", Show(), 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s(c.file, folder);
        s.counts.overstateFromRead = c.fromRead;
        ASSERT_EQ(s.Open(), 0);
        EXPECT_TRUE(s.ReadAll(50));
        EXPECT_EQ(s.recorder.Breaks().back(), 2);
        EXPECT_LT(s.counts.reads, 50);
        EXPECT_EQ(s.counts.live, 0);
    }
}

}  // namespace
