// The object record interpreter: attribute records, colour references, the
// "none" rule, skipped and wrapper records, and the end of a group.
#include <gtest/gtest.h>

#include <memory>

#include "hg3/objects.h"
#include "hg3_fixture.h"

namespace {

using hgfw::ChartWriter;
using hgfw::Colour;
using hgfw::kEllipse;

// One row of the table: the builder writes the object records of a group, and expected is
// everything the group sends, so an extra, missing or reordered item fails the row. In these
// strings B10 is the break check after a drawn shape and 30f the end group item, which closes
// every row.
struct RecordCase {
    const char *what;
    hg3t::Build objects;
    const char *expected;
};

// The usual probe record: centre 100,200 and radii 30,40 come out as the box 303(70,240,130,160),
// since 100 - 30 = 70, 200 + 40 = 240, 100 + 30 = 130 and 200 - 40 = 160. The variant is added to
// the record type and picks the fill; the default 1 gives a solid brush whatever style was set
// before.
void Ellipse(ChartWriter &w, uint16_t variant = 1) {
    w.ellipse(100, 200, 30, 40, static_cast<uint16_t>(kEllipse + variant));
}

// Each row runs in a session of its own, so pen, brush and colours start from the chart header's
// state and nothing carries over from the row before.
TEST(Hg3Objects, RecordTable) {
    const RecordCase cases[] = {
        {"unknown type skipped by its length",
         [](ChartWriter &w) {
             // The ellipse after it proves the skip: it is only recognised if the reader lands
             // exactly on its header.
             w.rec(kEllipse + 3, {1, 2, 3, 4, 5, 6});
             Ellipse(w);
         },
         "107(1) brush(0,0,0) 303(70,240,130,160) B10 30f"},
        {"wrapper consumes only its header",
         [](ChartWriter &w) {
             // The stated length of 20 is bait: a reader that skipped by it would run into the
             // ellipse, which has to be drawn as if the wrapper were not there.
             w.withLength(20).wrapper();
             Ellipse(w);
             w.endWrapper();
         },
         "107(1) brush(0,0,0) 303(70,240,130,160) B10 30f"},
        {"recognised record reads its fields, not its length",
         [](ChartWriter &w) {
             // The length claims more than the width field takes up. Trusting it would swallow the
             // start of the ellipse record.
             w.withLength(10).lineWidth(40);
             Ellipse(w);
         },
         "pen(0,40,40,ffffff) 107(1) brush(0,0,0) 303(70,240,130,160) B10 30f"},
        {"line colour rgb, none rule makes the pen solid",
         [](ChartWriter &w) { w.lineColour(Colour::raw(0xFF, 0x0A, 0x14, 0x1E)); },
         "pen(0,20,20,21e140a) 30f"},
        {"line colour kind 0 is black whatever follows",
         [](ChartWriter &w) { w.lineColour(Colour::raw(0, 0x12, 0x34, 0x56)); },
         "pen(0,20,20,2000000) 30f"},
        {"palette index reduced modulo 64",
         [](ChartWriter &w) {
             // The first byte is the index plus one: 200 gives 199 mod 64 = 7, 1 gives 0, and 254
             // gives 253 mod 64 = 61 (3d). The 9s after it must not show up in the colour.
             w.lineColour(Colour::raw(200, 9, 9, 9));
             w.lineColour(Colour::raw(1, 9, 9, 9));
             w.lineColour(Colour::raw(254, 0, 0, 0));
         },
         "pen(0,20,20,1000007) pen(0,20,20,1000000) pen(0,20,20,100003d) 30f"},
        {"line width after the header's none pen",
         [](ChartWriter &w) { w.lineWidth(40); }, "pen(0,40,40,ffffff) 30f"},
        {"line styles 1, 2, 3 give dotted, dashed, solid",
         [](ChartWriter &w) {
             // Every style record sends a pen at once, so the three mappings show up in order: 1
             // to pen style 2, 2 to 1, 3 to 0.
             w.lineStyle(1);
             w.lineStyle(2);
             w.lineStyle(3);
         },
         "pen(2,20,20,ffffff) pen(1,20,20,ffffff) pen(0,20,20,ffffff) 30f"},
        {"line width keeps a dashed pen dashed",
         [](ChartWriter &w) {
             // The none rule replaces only a pen without a line; a dashed pen (style 1) must
             // survive the width change.
             w.lineStyle(2);
             w.lineWidth(7);
         },
         "pen(1,20,20,ffffff) pen(1,7,7,ffffff) 30f"},
        {"fill colour sets the brush, sends nothing",
         [](ChartWriter &w) {
             w.fillColour(Colour::rgb(1, 2, 3));
             Ellipse(w);
         },
         "107(1) brush(0,2030201,0) 303(70,240,130,160) B10 30f"},
        {"alternate fill colour used by variant 8",
         [](ChartWriter &w) {
             // Variant 8 takes this colour in place of the fill colour, which is left unset here
             // so that a mix-up would show as 0.
             w.altFillColour(Colour::entry(2));
             Ellipse(w, 8);
         },
         "107(1) brush(0,1000002,0) 303(70,240,130,160) B10 30f"},
        {"hatched: fill colour behind, pattern colour in front",
         [](ChartWriter &w) {
             // The three records only set state. Variant 2 keeps the hatched style, so the ellipse
             // sends the fill colour as background (108) and the pattern colour in the brush.
             w.fillColour(Colour::rgb(0xFF, 0, 0));
             w.patternColour(Colour::entry(1));
             w.fillPattern(1);
             Ellipse(w, 2);
         },
         "107(2) 108(20000ff) brush(2,1000001,3) 303(70,240,130,160) B10 30f"},
        {"fill pattern 11 hollow keeps the hatch, 12 solid",
         [](ChartWriter &w) {
             // Pattern 6 sets hatch 5, and both later brushes still carry it: 11 and 12 change the
             // style alone. Variants 2 and 7 are used because they keep the brush style, where
             // variant 1 would force it solid.
             w.fillPattern(6);
             w.fillPattern(11);
             Ellipse(w, 2);
             w.fillPattern(12);
             Ellipse(w, 7);
         },
         "107(1) brush(1,0,5) 303(70,240,130,160) B10 "
         "107(1) brush(0,0,5) 303(70,240,130,160) B10 30f"},
        {"object transform, then identity at the end of the group",
         [](ChartWriter &w) { w.objectTransform({2.0f, 0.0f, 0.0f, 0.5f, 10.0f, -20.0f}); },
         "xf(3c) xf(1) 30f"},
        {"end of group without a transform sends only the end item",
         [](ChartWriter &) {}, "30f"},
    };
    for (const RecordCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hg3t::DrawGroup(c.objects), c.expected);
    }
}

TEST(Hg3Objects, FillPatternValues) {
    // value, brush style, hatch index (the hatch starts at 0).
    const int table[][3] = {{1, 2, 3}, {10, 2, 3}, {2, 2, 4}, {4, 2, 4}, {8, 2, 4},
                            {3, 2, 2}, {9, 2, 2},  {5, 2, 1}, {6, 2, 5}, {7, 2, 0},
                            {11, 1, 0}, {0, 0, 0}, {12, 0, 0}, {400, 0, 0}};
    for (const auto &row : table) {
        SCOPED_TRACE(row[0]);
        // The pattern record sends nothing, so the result is read from the filter's brush after
        // the chart has ended.
        hgft::Session s(hg3t::Chart(
            [&](ChartWriter &w) { w.fillPattern(static_cast<uint16_t>(row[0])); }));
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll());
        EXPECT_EQ(s.Proc().brush.style, row[1]);
        EXPECT_EQ(s.Proc().brush.hatch, row[2]);
    }
}

// The fill switch sends nothing, but a pen without a line becomes solid.
TEST(Hg3Objects, FillSwitchAppliesTheNoneRule) {
    hgft::Session s(hg3t::Chart([](ChartWriter &w) { w.fillSwitch(0); }));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    // No pen item reaches the host, so the changed style can only be seen in the filter's own pen.
    EXPECT_EQ(hg3t::GroupEvents(s.recorder), "30f");
    EXPECT_EQ(s.Proc().pen.style, HGF_PEN_SOLID);
}

// The transform after the end of the group is the identity mark with the
// fields the last transform record wrote.
TEST(Hg3Objects, EndOfGroupRestoresTheIdentityMark) {
    hgft::Session s(hg3t::Chart([](ChartWriter &w) {
        w.objectTransform({2.0f, 0.0f, 0.0f, 0.5f, 10.0f, -20.0f});
    }));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    std::vector<TransformRecord> sent;
    // Collects the transforms in sending order: the record's own first, then the one sent at the
    // end of the group.
    for (const auto &[id, payload] : s.recorder.Items()) {
        if (id != HGF_ITEM_TRANSFORM) continue;
        ASSERT_EQ(payload.size(), 34u);
        const auto item = hgft::ItemAs<hgfhost::TransformItem>(id, payload);
        EXPECT_EQ(item.lead, 1);
        sent.push_back(item.transform);
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].flags, HGF_XF_IDENTITY);
    EXPECT_EQ(sent[1].m11, 0x01000080u);
    EXPECT_EQ(sent[1].m22, 0x00400080u);
    EXPECT_EQ(sent[1].xOffset, 10);
    EXPECT_EQ(sent[1].yOffset, -20);
    EXPECT_EQ(s.Proc().objectTransform.flags, HGF_XF_IDENTITY);
}

// Data that ends inside a group: the group is closed, that read call ends,
// and the next one finds the end of the data.
TEST(Hg3Objects, GroupRunningToTheEndOfTheData) {
    hgft::Session s(hg3t::Chart([](ChartWriter &w) { Ellipse(w); }, {0, 0, 1000, 600},
                                /*open=*/true));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    EXPECT_EQ(hg3t::GroupEvents(s.recorder),
              "107(1) brush(0,0,0) 303(70,240,130,160) B10 30f");
    // 10 is the check after the ellipse, 2 the end of the data.
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{10, 2}));
    EXPECT_EQ(s.Proc().save.insideGroup, 0u);
}

TEST(Hg3Objects, ReturnsOneAtTheEndOfTheDataAndZeroAtTheEndOfGroup) {
    for (bool open : {false, true}) {
        SCOPED_TRACE(open);
        hgft::Session s(hg3t::Chart([](ChartWriter &) {}, {0, 0, 1000, 600}, open));
        ASSERT_EQ(s.Open(), 0);
        // Calls the interpreter directly to see its return value, so the test does by hand what
        // reading the group record would do: move the reader past it and mark the group as open.
        VwStreamSection(s.Handle(), s.ProcPtr());
        // Past the group record (header and 16-byte box): the objects follow.
        hgf::FilterProc &proc = s.Proc();
        for (int i = 0; i < 4 + 16; ++i) proc.source.next(proc);
        proc.save.insideGroup = 1;
        EXPECT_EQ(hgf::ReadObjectRecords(proc), open ? 1 : 0);
        EXPECT_EQ(proc.save.insideGroup, 0u);
    }
}

// Colour references against a palette file of three entries.
TEST(Hg3Objects, PaletteIndexReducedByThePaletteFilesCount) {
    hgfw::ChartWriter pal;
    pal.paletteFile();
    for (int i = 0; i < 3; ++i) pal.paletteEntry(10, 20, 30);
    pal.paletteEnd();
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.paletteReference("THREE.PAL");
    w.group({0, 0, 100, 100});
    // With three entries, bytes 1, 3, 4, 5 and 254 mean indices 0, 2, 3, 4 and 253, which reduce
    // to 0, 2, 0, 1 and 1.
    for (int k : {1, 3, 4, 5, 254}) w.lineColour(Colour::raw(static_cast<uint8_t>(k), 0, 0, 0));
    w.endGroup();
    w.endRecord();
    hgft::Session s(w.bytes(), {{"THREE.PAL", pal.bytes()}});
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    EXPECT_EQ(s.Proc().paletteCount, 3);
    EXPECT_EQ(hg3t::GroupEvents(s.recorder),
              "pen(0,20,20,1000000) pen(0,20,20,1000002) pen(0,20,20,1000000) "
              "pen(0,20,20,1000001) pen(0,20,20,1000001) 30f");
}

// A palette count of 0 (a u16 count that wrapped at 65536 entries) must
// not divide by zero: indices are reduced modulo 65536, so they stay.
TEST(Hg3Objects, PaletteCountZeroKeepsTheIndex) {
    hgft::Session s(hg3t::Chart([](ChartWriter &w) {
        w.lineColour(Colour::raw(200, 0, 0, 0));
        w.fillColour(Colour::raw(1, 0, 0, 0));
        w.patternColour(Colour::raw(254, 0, 0, 0));
    }));
    ASSERT_EQ(s.Open(), 0);
    VwStreamSection(s.Handle(), s.ProcPtr());
    // Set between the section and read calls, so that the records are read with it. ReadAll would
    // leave no room for this.
    s.Proc().paletteCount = 0;
    VwStreamRead(s.Handle(), s.ProcPtr());
    // Only the line colour sends an item (200 - 1 = c7); the other two colours are checked in the
    // filter's state.
    EXPECT_EQ(hg3t::GroupEvents(s.recorder), "pen(0,20,20,10000c7) 30f");
    EXPECT_EQ(s.Proc().brush.colour, 0x01000000u);
    EXPECT_EQ(s.Proc().patternColour, 0x010000FDu);
}

// Every palette index of a colour reference, against every kind of count:
// reduced modulo the count (65536 for a count of 0), whether it lies below
// the count, between it and twice it, or further.
TEST(Hg3Objects, PaletteIndicesReduceModuloTheCount) {
    auto proc = std::make_unique<hgf::FilterProc>();
    // The counts cover all three ranges: with 100, index 50 stays, 150 becomes 50 and 253 becomes
    // 53. From 254 up no index is changed, as the largest is 253.
    for (uint32_t count : {1u, 2u, 3u, 7u, 31u, 32u, 33u, 64u, 100u, 127u, 128u, 129u, 200u, 253u,
                           254u, 255u, 256u, 4000u, 65535u, 0u}) {
        proc->paletteCount = static_cast<uint16_t>(count);
        const uint32_t modulus = count == 0 ? 0x10000u : count;
        // Bytes 0 and 255 are left out because they are not palette indices: 0 means black and 255
        // an RGB colour.
        for (uint32_t k = 1; k < 255; ++k) {
            const uint8_t bytes[4] = {static_cast<uint8_t>(k), 9, 9, 9};
            ASSERT_EQ(hgf::ColourFromBytes(*proc, bytes), HGF_PALETTE_INDEX((k - 1) % modulus))
                << "count " << count << ", byte " << k;
        }
    }
}

}  // namespace
