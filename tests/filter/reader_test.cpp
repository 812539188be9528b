// The buffered stream reader and file identification.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "base/block_reader.h"
#include "base/reader.h"
#include "records.h"

namespace {

using hgft::Bytes;

// The session's handle is the reader's StreamBuffer behind an untyped pointer. The cast lets a
// test drive the buffer functions directly while the session goes on counting the host calls they
// cause.
hgf::StreamBuffer &Buffer(hgft::Session &s) {
    return *static_cast<hgf::StreamBuffer *>(s.Handle());
}

// Neighbouring bytes differ, so a read that is off by a little shows up. The cast keeps the low 8
// bits: index 36 gives 253, index 37 gives 260 - 256 = 4, and the pattern repeats after 256 bytes.
Bytes Counting(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

TEST(Reader, FiveByteFileThenFiller) {
    hgft::Session s({1, 2, 3, 4, 5});
    auto &buf = Buffer(s);
    for (int expected : {1, 2, 3, 4, 5}) EXPECT_EQ(hgf::BufferGetByte(buf), expected);
    EXPECT_EQ(hgf::BufferGetByte(buf) & 0xFF, 0xFF);
    // The filler byte moves the position too: 5 data bytes and 1 past the end.
    EXPECT_EQ(hgf::BufferTell(buf), 6u);

    hgft::Session w({1, 2, 3, 4, 5});
    // Open is not called here, so the byte source and its buffer are set by hand before ReadWord
    // is used.
    w.Proc().source.next = &hgf::GetStreamByte;
    w.Proc().stream = &Buffer(w);
    hgf::BufferSeek(Buffer(w), 4, 0);
    // The word straddles the end: the low byte is the last data byte, 5, and the high byte is
    // filler.
    EXPECT_EQ(hgf::ReadWord(w.Proc()), 0xFF05);
    EXPECT_EQ(hgf::ReadWord(w.Proc()), 0xFFFF);
}

// One host read per 2048 bytes, and one more, delivering nothing, when the
// data is used up.
TEST(Reader, OneHostReadPerWindow) {
    struct Case {
        size_t size;
        int readsForData;
    } cases[] = {{1, 1}, {2047, 1}, {2048, 1}, {2049, 2}, {5000, 3}};
    // The expected reads are the size divided by 2048, rounded up: 5000 bytes arrive as 2048, 2048
    // and 904. An exact 2048 still takes one, as the extra read waits until a byte past the end is
    // asked for.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Bytes data = Counting(c.size);
        hgft::Session s(data);
        auto &buf = Buffer(s);
        for (size_t i = 0; i < c.size; ++i) ASSERT_EQ(hgf::BufferGetByte(buf), data[i]);
        EXPECT_EQ(s.counts.reads, c.readsForData);
        EXPECT_EQ(s.counts.seeks, 0);
        EXPECT_EQ(hgf::BufferGetByte(buf), 0xFFFF);
        EXPECT_EQ(s.counts.reads, c.readsForData + 1);
    }
}

TEST(Reader, SeeksInsideTheWindowMakeNoHostCall) {
    Bytes data = Counting(5000);
    hgft::Session s(data);
    auto &buf = Buffer(s);
    for (int i = 0; i < 100; ++i) hgf::BufferGetByte(buf);
    // Taken once the window is loaded and the position is 100, so the load itself is not counted.
    const int before = s.counts.Total();
    struct Case {
        uint32_t offset;
        uint16_t mode;
        uint32_t expected;
    } cases[] = {{static_cast<uint32_t>(-4), 1, 96}, {0, 0, 0}, {2047, 0, 2047}, {static_cast<uint32_t>(-2000), 1, 48}};
    // The rows depend on their order, because mode 1 counts from where the previous row's read
    // left the position: 100 - 4 = 96, and after the byte at 2047 the position is 2048, so 2048 -
    // 2000 = 48. Negative steps are passed as wrapped unsigned values.
    for (const Case &c : cases) {
        EXPECT_EQ(hgf::BufferSeek(buf, c.offset, c.mode), 0);
        EXPECT_EQ(hgf::BufferTell(buf), c.expected);
        EXPECT_EQ(hgf::BufferGetByte(buf), data[c.expected]);
    }
    EXPECT_EQ(s.counts.Total(), before);
}

TEST(Reader, SeekOutsideTheWindowIsOneHostSeekThenOneRead) {
    Bytes data = Counting(5000);
    hgft::Session s(data);
    auto &buf = Buffer(s);
    // Loads the first window, bytes 0 to 2047, so that offset 4000 lies outside it.
    hgf::BufferGetByte(buf);
    const hgft::StreamCounts before = s.counts;
    EXPECT_EQ(hgf::BufferSeek(buf, 4000, 0), 0);
    EXPECT_EQ(s.counts.seeks, before.seeks + 1);
    // The seek only moves the host; the window is filled when the next byte is asked for.
    EXPECT_EQ(s.counts.reads, before.reads);
    EXPECT_EQ(hgf::BufferTell(buf), 4000u);
    EXPECT_EQ(hgf::BufferGetByte(buf), data[4000]);
    EXPECT_EQ(s.counts.reads, before.reads + 1);
    EXPECT_EQ(s.counts.seeks, before.seeks + 1);  // the host already stood there
}

TEST(Reader, FailedFirstReadIsTheEndOfData) {
    hgft::Session s({1, 2, 3, 4});
    s.counts.failCallAt = 2;  // the tell succeeds, the read fails
    s.Proc().source.next = &hgf::GetStreamByte;
    s.Proc().stream = &Buffer(s);
    EXPECT_EQ(s.Proc().source.next(s.Proc()), 0xFFFF);
    // The failed call is counted as well, and it is not tried again for this byte.
    EXPECT_EQ(s.counts.reads, 1);
}

// A 16-bit count of the bytes left would wrap after 32768 reads past the end
// and hand out bytes from outside the data.
TEST(Reader, FarPastTheEndStillOnlyFiller) {
    Bytes data = Counting(3000);
    hgft::Session s(data);
    auto &buf = Buffer(s);
    for (size_t i = 0; i < data.size(); ++i) hgf::BufferGetByte(buf);
    bool onlyFiller = true;
    // The && stops reading at the first wrong byte, so a failure here also leaves the position
    // short of the 3000 + 100000 expected below.
    for (int i = 0; i < 100000; ++i) onlyFiller = onlyFiller && hgf::BufferGetByte(buf) == 0xFFFF;
    EXPECT_TRUE(onlyFiller);
    EXPECT_EQ(hgf::BufferTell(buf), 103000u);
    // The position still counts: a step back lands past the end too.
    EXPECT_EQ(hgf::BufferSeek(buf, static_cast<uint32_t>(-4), 1), 0);
    EXPECT_EQ(hgf::BufferGetByte(buf), 0xFFFF);
}

TEST(StreamOpen, SignatureTable) {
    // Result -2 goes with kind 0 and no name. Byte 11 matters only for 3.x files, where exactly 47
    // turns kind 3 into 4; a four-byte 3.x file has no byte 11 and stays kind 3.
    struct Case {
        const char *what;
        Bytes file;
        int16_t result;
        uint8_t kind;
        const char *name;
    } cases[] = {
        {"3.x, several charts", {'H', 'G', 'B', '3', 0, 0, 0, 0, 0, 0, 0, 47}, 0, 4, HGF_NAME_CHART3},
        {"3.x, byte 11 46", {'H', 'G', 'B', '3', 0, 0, 0, 0, 0, 0, 0, 46}, 0, 3, HGF_NAME_CHART3},
        {"3.x, byte 11 48", {'H', 'G', 'B', '3', 0, 0, 0, 0, 0, 0, 0, 48}, 0, 3, HGF_NAME_CHART3},
        {"2.x, byte 11 47 ignored", {'F', 'a', 'l', 'c', 9, 9, 9, 9, 9, 9, 9, 47}, 0, 2, HGF_NAME_CHART2},
        {"presentation of four bytes", {'H', 'G', 'B', '1'}, 0, 1, HGF_NAME_PRESENTATION},
        {"3.x of four bytes", {'H', 'G', 'B', '3'}, 0, 3, HGF_NAME_CHART3},
        {"lower case", {'h', 'g', 'b', '3', 0, 0, 0, 0, 0, 0, 0, 0}, -2, 0, ""},
        {"HGB2", {'H', 'G', 'B', '2', 0, 0, 0, 0, 0, 0, 0, 0}, -2, 0, ""},
        {"HGB and a zero", {'H', 'G', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0}, -2, 0, ""},
        {"falc", {'f', 'a', 'l', 'c'}, -2, 0, ""},
        {"three bytes", {'H', 'G', 'B'}, -2, 0, ""},
        {"empty", {}, -2, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s(c.file);
        // The junk fill shows that Open itself writes the section type and open code, for rejected
        // files too. The name is emptied first because rejected rows expect an empty one.
        std::memset(&s.info, 0x55, sizeof s.info);
        s.info.formatName[0] = '\0';
        EXPECT_EQ(s.Open(), c.result);
        EXPECT_EQ(s.info.sectionType, 6);
        EXPECT_EQ(s.info.openCode, 3);
        EXPECT_STREQ(s.info.formatName, c.name);
        EXPECT_EQ(s.Proc().fileKind, c.kind);
        EXPECT_EQ(s.Proc().noChartYet, 1u);
        // A rejected file is left without a byte source, and the checks below hold only for
        // accepted ones.
        if (c.result != 0) {
            EXPECT_EQ(s.Proc().source.next, nullptr);
            continue;
        }
        EXPECT_EQ(s.Proc().directoryOffset, 0xFFFFFFFFu);
        EXPECT_EQ(s.Proc().save.sectionIndex, 0);
        if (c.kind == 1) {
            EXPECT_EQ(s.Proc().source.next, &hgf::GetBlockByte);
            // The list begins straight after the four signature bytes.
            EXPECT_EQ(s.Proc().save.listOffset, 4u);
            EXPECT_EQ(s.Proc().save.chartIndex, 0);
            EXPECT_EQ(s.Proc().loadedChartIndex, 0);
        } else {
            EXPECT_EQ(s.Proc().source.next, &hgf::GetStreamByte);
        }
        // Twelve bytes are consumed whatever the kind, even from a four-byte file, where the last
        // 8 are filler that still counts.
        EXPECT_EQ(hgf::BufferTell(Buffer(s)), 12u);
    }
}

TEST(StreamOpen, NextByteIsAtOffsetTwelve) {
    // The head is exactly 12 bytes long, which puts 0x42 at offset 12.
    Bytes f = hgft::Chart3Head();
    f.push_back(0x42);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    EXPECT_EQ(hgf::GetStreamByte(s.Proc()), 0x42);
    // Identification and the next byte share one window, so the host is read just once.
    EXPECT_EQ(s.counts.reads, 1);
}

}  // namespace
