// The built-in palette and the palette files of version 3.x charts.
#include <gtest/gtest.h>

#include <tuple>

#include "harness.h"
#include "hgfwriter/writer.h"
#include "records.h"

namespace {

using hgft::Bytes;
using Rgb = std::tuple<int, int, int>;

const Rgb kBuiltIn[64] = {
    {255, 255, 128}, {0, 128, 255},   {0, 128, 255},   {255, 255, 255}, {255, 255, 0},
    {0, 0, 255},     {0, 128, 255},   {0, 128, 255},   {0, 128, 255},   {255, 255, 128},
    {128, 255, 255}, {128, 255, 255}, {255, 255, 128}, {85, 85, 85},    {22, 22, 22},
    {128, 64, 0},    {0, 0, 255},     {0, 0, 255},     {12, 12, 12},    {0, 0, 0},
    {0, 128, 128},   {0, 64, 128},    {0, 128, 255},   {0, 255, 255},   {255, 255, 128},
    {255, 255, 255}, {0, 5, 38},      {0, 15, 18},     {255, 128, 0},   {255, 191, 128},
    {255, 255, 191}, {0, 0, 0},       {15, 8, 0},      {52, 26, 0},     {102, 51, 0},
    {152, 76, 0},    {202, 101, 0},   {255, 128, 0},   {253, 169, 46},  {255, 184, 84},
    {255, 191, 128}, {255, 247, 188}, {191, 70, 70},   {255, 255, 128}, {223, 166, 89},
    {255, 191, 128}, {102, 148, 212}, {77, 69, 191},   {0, 0, 0},       {255, 255, 255},
    {255, 0, 0},     {255, 128, 0},   {255, 255, 0},   {128, 255, 0},   {0, 255, 0},
    {0, 255, 128},   {0, 255, 255},   {0, 128, 255},   {0, 0, 255},     {128, 0, 255},
    {255, 0, 255},   {255, 0, 128},   {85, 85, 85},    {169, 169, 169},
};

std::vector<Rgb> Entries(const hgft::Recorder &r) {
    std::vector<Rgb> out;
    for (const hgft::Event &e : hgft::EventsOf(r, HGF_SORTN_PALETTE_ENTRY))
        out.emplace_back(e.r, e.g, e.b);
    return out;
}

std::vector<Rgb> BuiltIn() { return {std::begin(kBuiltIn), std::end(kBuiltIn)}; }

// Palette start and end calls, in order, as 's' and 'e'.
std::string Marks(const hgft::Recorder &r) {
    std::string out;
    for (const hgft::Event &e : r.events) {
        if (e.routine == HGF_SORTN_PALETTE_START) out += 's';
        if (e.routine == HGF_SORTN_PALETTE_END) out += 'e';
    }
    return out;
}

// A 3.x chart whose first record after the header is `reference` (written
// by the callback), with one group after it.
template <typename Fn>
Bytes ChartWith(Fn reference) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 100, 100});
    reference(w);
    w.group({7, 8, 9, 10});
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

Bytes ChartNaming(const std::string &name) {
    return ChartWith([&](hgfw::ChartWriter &w) { w.paletteReference(name); });
}

template <typename Fn>
Bytes PaletteFile(Fn records) {
    hgfw::ChartWriter w;
    w.paletteFile();
    records(w);
    return w.bytes();
}

struct Section {
    explicit Section(const Bytes &chart, std::map<std::string, Bytes> folder = {})
        : s(chart, std::move(folder)) {
        EXPECT_EQ(s.Open(), 0);
        EXPECT_TRUE(s.ReadAll(20));
    }
    uint32_t Background() {
        const auto headers = hgft::EventsOf(s.recorder, HGF_SORTN_SECTION_HEADER);
        return hgft::PayloadAs<SectionHeader>(headers.at(0).payload).backgroundColour;
    }
    hgft::Session s;
};

TEST(Palette, Chart2GetsTheBuiltInPalette) {
    Section run(hgft::TinyChart2());
    EXPECT_EQ(Marks(run.s.recorder), "se");
    EXPECT_EQ(Entries(run.s.recorder), BuiltIn());
    EXPECT_EQ(run.s.Proc().paletteCount, 64);
    EXPECT_EQ(run.Background(), 0u);
}

TEST(Palette, FileOfTwoEntriesAndABackground) {
    const Bytes pal = PaletteFile([](hgfw::ChartWriter &w) {
        w.paletteEntry(1, 2, 3, {9, 9, 9});
        w.palette060F(0x1234);
        w.paletteBackground(1, 10, 20, 30);
        w.paletteEntry(4, 5, 6);
        w.paletteEnd();
        w.paletteEntry(7, 7, 7);  // after the end
    });
    Section run(ChartNaming("C:\\PALS\\BLUE.PAL"), {{"BLUE.PAL", pal}});
    ASSERT_FALSE(run.s.counts.requests.empty());
    EXPECT_EQ(run.s.counts.requests[0], (std::pair<uint32_t, std::string>{1, "BLUE.PAL"}));
    EXPECT_EQ(Marks(run.s.recorder), "se");
    EXPECT_EQ(Entries(run.s.recorder), (std::vector<Rgb>{{1, 2, 3}, {4, 5, 6}}));
    EXPECT_EQ(run.s.Proc().paletteCount, 2);
    EXPECT_EQ(run.Background(), 0x001E140Au);
    EXPECT_EQ(run.s.counts.live, 0);
}

TEST(Palette, FilesThatGiveTheBuiltInPaletteOrNot) {
    struct Case {
        const char *what;
        Bytes pal;
        std::vector<Rgb> entries;
        uint32_t background;
    } cases[] = {
        {"background with form 0, then an entry",
         PaletteFile([](hgfw::ChartWriter &w) {
             w.paletteBackground(0, 10, 20, 30);
             w.paletteEntry(4, 5, 6);
             w.endRecord();
         }),
         {{4, 5, 6}}, 0},
        {"no entry record", PaletteFile([](hgfw::ChartWriter &w) {
             w.paletteBackground(1, 10, 20, 30);
             w.paletteEnd();
         }),
         BuiltIn(), 0},
        {"no end record", PaletteFile([](hgfw::ChartWriter &w) { w.paletteEntry(4, 5, 6); }),
         {{4, 5, 6}}, 0},
        {"a first read of 6 bytes", {0, 0, 0, 0, 0x10, 0x06}, BuiltIn(), 0},
        {"an entry cut by the end of the file", {0, 0, 0, 0, 0x10, 0x06, 6, 0, 0, 0, 0, 1, 2},
         BuiltIn(), 0},
        {"empty file", {}, BuiltIn(), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Section run(ChartNaming("BLUE.PAL"), {{"BLUE.PAL", c.pal}});
        EXPECT_EQ(Marks(run.s.recorder), "se");
        EXPECT_EQ(Entries(run.s.recorder), c.entries);
        EXPECT_EQ(run.Background(), c.background);
        EXPECT_EQ(run.s.counts.live, 0);
    }
}

// A palette file is one run of records however its 1024-byte blocks fall:
// records straddle block boundaries, a skipped body is longer than a block,
// and the file is larger than 32767 bytes.
TEST(Palette, EntriesAcrossBlocksOfALargeFile) {
    std::vector<Rgb> expected;
    const Bytes pal = PaletteFile([&](hgfw::ChartWriter &w) {
        w.rec(0x0700, Bytes(1013, 0));  // the next header straddles 1024
        for (int i = 0; i < 4000; ++i) {
            const auto v = static_cast<uint8_t>(i);
            w.paletteEntry(v, static_cast<uint8_t>(v ^ 0x55), static_cast<uint8_t>(i >> 8));
            expected.emplace_back(v, v ^ 0x55, i >> 8);
            if (i == 2000) w.rec(0x0700, Bytes(3000, 0x10));
        }
        w.paletteEnd();
    });
    ASSERT_GT(pal.size(), 40000u);
    Section run(ChartNaming("BIG.PAL"), {{"BIG.PAL", pal}});
    EXPECT_EQ(run.s.Proc().paletteCount, 4000);
    EXPECT_EQ(Entries(run.s.recorder), expected);
    EXPECT_EQ(run.s.counts.live, 0);
}

// More entries than a 16-bit count holds: the count stops at 65535 rather
// than passing back to 0 and adding the built-in palette.
TEST(Palette, CountSaturates) {
    const Bytes pal = PaletteFile([](hgfw::ChartWriter &w) {
        for (int i = 0; i < 65537; ++i) w.paletteEntry(1, 2, 3);
    });
    Section run(ChartNaming("HUGE.PAL"), {{"HUGE.PAL", pal}});
    EXPECT_EQ(run.s.Proc().paletteCount, 65535);
    EXPECT_EQ(hgft::EventsOf(run.s.recorder, HGF_SORTN_PALETTE_ENTRY).size(), 65537u);
}

// Searches that end without a palette file: the built-in palette, and the
// chart read on from where the search began.
TEST(Palette, SearchesEndingWithTheBuiltInPalette) {
    struct Case {
        const char *what;
        Bytes chart;
        size_t groups;
    } cases[] = {
        {"missing file", ChartNaming("C:\\PALS\\GONE.PAL"), 1},
        {"end record first", ChartWith([](hgfw::ChartWriter &) {}), 1},
        {"no end record at all", [] {
             hgfw::ChartWriter w;
             w.chart3();
             w.chartStart({0, 0, 1, 1});
             w.group({1, 1, 2, 2});
             w.endGroup();
             return w.bytes();
         }(), 1},
        {"other sub-type skipped, then a missing file", ChartWith([](hgfw::ChartWriter &w) {
             w.reference(5, hgfw::Bytes{0x04, 0x02, 0, 0});  // looks like 404 if misread
             w.paletteReference("GONE.PAL", 3);
         }), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Section run(c.chart, {{"BLUE.PAL", {}}});
        EXPECT_EQ(Marks(run.s.recorder), "se");
        EXPECT_EQ(Entries(run.s.recorder), BuiltIn());
        EXPECT_EQ(run.Background(), 0u);
        size_t groups = 0;
        for (const auto &item : run.s.recorder.Items())
            if (item.first == HGF_ITEM_BEGIN_GROUP) ++groups;
        EXPECT_EQ(groups, c.groups);
        EXPECT_EQ(run.s.recorder.Breaks(), std::vector<int32_t>{2});
    }
}

// Records the search passes over before the palette reference, which is
// then found: a sub-type 5 reference by its length minus 2, and a stored
// record of type 65535 by its length like any other (only the end of the
// data ends the search).
TEST(Palette, RecordsPassedOverBeforeTheReference) {
    struct Case {
        const char *what;
        void (*before)(hgfw::ChartWriter &w);
    } cases[] = {
        {"other sub-type", [](hgfw::ChartWriter &w) { w.reference(5, hgfw::Bytes(6, 0)); }},
        {"stored type 65535", [](hgfw::ChartWriter &w) { w.rec(0xFFFF, hgfw::Bytes(6, 0x01)); }},
    };
    const Bytes pal = PaletteFile([](hgfw::ChartWriter &w) {
        w.paletteEntry(9, 8, 7);
        w.paletteEnd();
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes chart = ChartWith([&c](hgfw::ChartWriter &w) {
            c.before(w);
            w.paletteReference("BLUE.PAL");
        });
        Section run(chart, {{"BLUE.PAL", pal}});
        EXPECT_EQ(Entries(run.s.recorder), (std::vector<Rgb>{{9, 8, 7}}));
    }
}

// A name longer than the 1024-byte work area, or cut short by the end of
// the data, opens nothing and gives the built-in palette, even when a file
// of the part read exists: that part could name another file.  The name
// never writes past the work area.
TEST(Palette, NamesThatOpenNothing) {
    const std::string cut(1023, 'P');
    struct Case {
        const char *what;
        Bytes chart;
    } cases[] = {
        {"longer than the work area", ChartWith([&](hgfw::ChartWriter &w) {
             w.rec(404, [&] {
                 hgfw::ByteWriter b;
                 b.u16(2).u16(0).cstr(std::string(3000, 'P'));
                 return b.bytes();
             }());
         })},
        {"cut by the end of the data", [] {
             hgfw::ChartWriter w;
             w.chart3();
             w.chartStart({0, 0, 100, 100});
             hgfw::ByteWriter b;
             b.u16(404).u16(20).u16(2).u16(0).raw(std::string_view("BLUE.PAL"));
             w.raw(b.bytes());
             return w.bytes();
         }()},
    };
    const Bytes pal = PaletteFile([](hgfw::ChartWriter &w) {
        w.paletteEntry(9, 8, 7);
        w.paletteEnd();
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Section run(c.chart, {{"BLUE.PAL", pal}, {cut, pal}});
        EXPECT_TRUE(run.s.counts.requests.empty());
        EXPECT_EQ(Entries(run.s.recorder), BuiltIn());
        EXPECT_EQ(Marks(run.s.recorder), "se");
    }
}

// The directory part goes up to the last backslash or colon; a forward
// slash stays in the name for code 1.
TEST(Palette, DirectoryPartOfTheName) {
    struct Case {
        const char *stored;
        const char *code1;
    } cases[] = {
        {"C:\\PALS\\BLUE.PAL", "BLUE.PAL"},
        {"C:BLUE.PAL", "BLUE.PAL"},
        {"PALS/BLUE.PAL", "PALS/BLUE.PAL"},
        {"BLUE.PAL", "BLUE.PAL"},
    };
    const Bytes pal = PaletteFile([](hgfw::ChartWriter &w) {
        w.paletteEntry(9, 8, 7);
        w.paletteEnd();
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        Section run(ChartNaming(c.stored), {{"BLUE.PAL", pal}});
        ASSERT_FALSE(run.s.counts.requests.empty());
        EXPECT_EQ(run.s.counts.requests[0].second, c.code1);
        EXPECT_EQ(Entries(run.s.recorder), (std::vector<Rgb>{{9, 8, 7}}));
    }
}

}  // namespace
