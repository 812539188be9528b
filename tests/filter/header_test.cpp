// The chart header records and the per-chart defaults.
#include <gtest/gtest.h>

#include "base/chart_header.h"
#include "filter/format.h"
#include "harness.h"
#include "base/reader.h"
#include "records.h"

namespace {

using hgft::Bytes;

// Opens a chart file built from head + records and runs the header once.
struct HeaderRun {
    // The session is built first, then opened, then the header is read. A kind of 0 takes the
    // format from fileKind, which is consulted only after Open; any other value picks the format
    // directly. Results are checked with EXPECT because gtest's fatal assertions cannot be used in
    // a constructor.
    explicit HeaderRun(const Bytes &file, uint16_t kind = 0) : s(file) {
        EXPECT_EQ(s.Open(), 0);
        result = hgf::ReadChartHeader(hgf::ChartFormatOf(kind != 0 ? kind : s.Proc().fileKind), s.Proc());
    }
    hgft::Session s;
    int16_t result = 0;
    // Refers into the session's FilterProc, so it is good only while this HeaderRun lives.
    const SectionHeader &Header() { return s.Proc().header; }
};

// The body is 21 bytes: the orientation, 14 filler bytes, then three words. The filler is 0x77
// rather than zero, so a read at a wrong offset gives a wrong value instead of a harmless 0.
Bytes PageRecord(int orientation, int size, int left, int bottom) {
    Bytes body = {static_cast<uint8_t>(orientation)};
    body.resize(15, 0x77);
    hgft::Append(body, hgft::Words({size, left, bottom}));
    Bytes b;
    hgft::Record(b, 10, body);
    return b;
}

// The expected corners follow from q = size / 50 in whole numbers, then right = (13925 + left) * q
// / 100 and top = (10760 + bottom) * q / 100, with the two extents swapped for portrait. For size
// 2500 and left -100, q is 50 and 13825 * 50 / 100 = 6912.5, cut to 6912. For size 150 and left
// -20000, q is 3 and -6075 * 3 / 100 = -182.25 becomes -182. A left of 32767 gives 46692, which is
// -18844 in 16 bits.
TEST(Header, PageRecordScaling) {
    struct Case {
        const char *what;
        int orientation, size, left, bottom;
        int16_t right, top;
    } cases[] = {
        {"landscape", 0, 5000, 0, 0, 13925, 10760},
        {"portrait", 1, 5000, 0, 0, 10760, 13925},
        {"negative orientation byte is portrait", 0xFF, 5000, 0, 0, 10760, 13925},
        {"q 50, truncated", 0, 2500, -100, 0, 6912, 5380},
        {"negative origin, toward zero", 0, 150, -20000, 0, -182, 322},
        {"q truncated to 100", 0, 5049, 0, 0, 13925, 10760},
        {"far corner cut to 16 bits", 0, 5000, 32767, 0, -18844, 10760},
        {"origin scaled too", 0, 5000, 100, -760, 14025, 10000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = hgft::Chart2Head();
        hgft::Append(f, PageRecord(c.orientation, c.size, c.left, c.bottom));
        HeaderRun run(f);
        EXPECT_EQ(run.result, 0);
        // Left and bottom stay as stored, even where q scales the far corner.
        EXPECT_EQ(run.Header().left, c.left);
        EXPECT_EQ(run.Header().bottom, c.bottom);
        EXPECT_EQ(run.Header().right, c.right);
        EXPECT_EQ(run.Header().top, c.top);
        // The text cursor starts at the page's top left corner.
        EXPECT_EQ(run.s.Proc().save.textX, c.left);
        EXPECT_EQ(run.s.Proc().save.textY, c.top);
    }
}

// Four words are read whatever the length says: a length of 4 still yields all four extents, while
// a length of 12 has its 4 surplus bytes dropped.
TEST(Header, ChartStartRecord) {
    struct Case {
        int length;
        int dropped;
    } cases[] = {{8, 0}, {12, 4}, {4, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        Bytes f = hgft::Chart3Head();
        hgft::RecordHead(f, 516, static_cast<uint16_t>(c.length));
        hgft::Append(f, hgft::Words({10, 20, 110, 220}));
        f.resize(f.size() + static_cast<size_t>(c.dropped), 0x99);
        // A marker right behind the record; reading it back at the end shows exactly where the
        // header stopped.
        f.push_back(0x42);
        HeaderRun run(f);
        EXPECT_EQ(run.result, 0);
        EXPECT_EQ(run.Header().left, 10);
        EXPECT_EQ(run.Header().bottom, 20);
        EXPECT_EQ(run.Header().right, 110);
        EXPECT_EQ(run.Header().top, 220);
        EXPECT_EQ(hgf::ReadByte(run.s.Proc()), 0x42);
    }
}

// Record 0 is a word and two bytes, whatever its length says: the bytes
// after them are read as the next record.
TEST(Header, FirstRecordConsumesFourBodyBytes) {
    Bytes f = hgft::Chart3Head();
    hgft::RecordHead(f, 0, 10);
    hgft::Append(f, hgft::Words({0x5555, 0x5555}));
    hgft::Record(f, 700, hgft::Words({0x1234}));  // the six bytes the length covers
    hgft::ChartStart(f, 1, 2, 3, 4);
    HeaderRun run(f);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.Header().right, 3);
    EXPECT_EQ(run.Header().top, 4);
}

// Running out of data gives -1, but the defaults are in place by then, and extents from a page
// record already read are kept.
TEST(Header, EndOfDataFirst) {
    struct Case {
        const char *what;
        Bytes records;
        int16_t right, top;
    } cases[] = {
        {"nothing", {}, 0, 0},
        {"page record, then the data ends", PageRecord(0, 5000, 0, 0), 13925, 10760},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = hgft::Chart3Head();
        hgft::Append(f, c.records);
        HeaderRun run(f);
        EXPECT_EQ(run.result, -1);
        EXPECT_EQ(run.Header().right, c.right);
        EXPECT_EQ(run.Header().top, c.top);
        EXPECT_EQ(run.Header().size, 20);
        EXPECT_EQ(run.Header().xUnits, 2978);
        EXPECT_EQ(run.Header().yUnits, 2978);
        EXPECT_EQ(run.Header().sectionType, 6);
    }
}

// A 3.x chart reads on past a page record to its chart start record.
TEST(Header, Chart3GoesOnToTheChartStart) {
    Bytes f = hgft::Chart3Head();
    hgft::Append(f, PageRecord(0, 5000, 0, 0));
    hgft::Record(f, 30, hgft::Words({1, 2}));
    // An unknown type with an odd body length: it has to be skipped by its exact byte count for
    // the next record to be found.
    hgft::Record(f, 999, Bytes(7, 0x10));
    // These extents replace the 13925 x 10760 ones of the page record.
    hgft::ChartStart(f, -5, -6, 50, 60);
    HeaderRun run(f);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.Header().left, -5);
    EXPECT_EQ(run.Header().bottom, -6);
    EXPECT_EQ(run.Header().right, 50);
    EXPECT_EQ(run.Header().top, 60);
    EXPECT_EQ(run.s.Proc().record30[0], 1);
    EXPECT_EQ(run.s.Proc().record30[1], 2);
}

TEST(Header, DefaultsAndWhatKeepsItsValue) {
    Bytes f = hgft::Chart3Head();
    hgft::ChartStart(f, 0, 0, 1, 1);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    hgf::FilterProc &p = s.Proc();
    // The 0x33 fill tells fields the header sets from those it leaves alone: an untouched 16-bit
    // field reads back as 0x3333.
    std::memset(&p.pen, 0x33, sizeof p.pen);
    std::memset(&p.font, 0x33, sizeof p.font);
    std::memset(&p.brush, 0x33, sizeof p.brush);
    std::memset(&p.objectTransform, 0x33, sizeof p.objectTransform);
    std::memset(&p.group.transform, 0x33, sizeof p.group.transform);
    p.patternColour = 7;
    // Unlike the pattern colour, this must survive the header read.
    p.header.backgroundColour = 0x00123456;
    ASSERT_EQ(hgf::ReadChartHeader(hgf::ChartFormatOf(3), p), 0);
    EXPECT_EQ(p.pen.style, HGF_PEN_NONE);
    EXPECT_EQ(p.pen.width, 20);
    EXPECT_EQ(p.pen.width2, 20);
    EXPECT_EQ(p.pen.colour, 0x00FFFFFFu);
    EXPECT_EQ(p.font.height, 0x3333);
    EXPECT_EQ(p.font.weight, 0x3333);
    EXPECT_EQ(p.font.italic, 0x33);
    EXPECT_EQ(p.font.underline, 0x33);
    EXPECT_EQ(p.font.width, 0);
    EXPECT_EQ(p.font.escapement, 0);
    EXPECT_EQ(p.font.orientation, 0);
    // One sum covers them all, since a field still holding the fill would make it positive.
    EXPECT_EQ(p.font.strikeOut + p.font.charSet + p.font.outPrecision +
                  p.font.clipPrecision + p.font.quality + p.font.pitchAndFamily,
              0);
    EXPECT_EQ(p.font.faceName[0], '\0');
    EXPECT_EQ(p.brush.style, HGF_BRUSH_SOLID);
    EXPECT_EQ(p.brush.colour, 0u);
    EXPECT_EQ(p.brush.hatch, 0x3333);
    EXPECT_EQ(p.patternColour, 0x00FFFFFFu);
    EXPECT_EQ(p.objectTransform.flags, HGF_XF_IDENTITY);
    // Only the flags of the object transform are reset; its matrix keeps the fill, whereas the
    // group transform below is cleared in both.
    EXPECT_EQ(p.objectTransform.m11, 0x33333333u);
    EXPECT_EQ(p.group.transform.flags, 0);
    EXPECT_EQ(p.group.transform.m11, 0u);
    EXPECT_EQ(p.header.backgroundColour, 0x00123456u);
}

}  // namespace
