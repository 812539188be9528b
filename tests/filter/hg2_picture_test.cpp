// Pictures of version 2.x charts: the block walk, form options and every
// drawing entry, with the point buffer's batches and its bounds.
#include <gtest/gtest.h>

#include "hg2_fixture.h"

namespace {

using hg2t::Block;
using hg2t::Bytes;
using hg2t::Chart2Head;
using hg2t::List;
using hg2t::PutRecord;
using hg2t::PutRecordAs;
using Items = std::vector<std::string>;

// The items of a chart holding one picture of one block with `list`, after
// the two items every read call starts with.
Items DrawList(const List &list, uint16_t form = 0, const Bytes &options = {}) {
    Bytes f = Chart2Head();
    PutRecord(f, 300, Block(list, form, options));
    std::vector<int32_t> breaks;
    Items items = hg2t::ReadItems(f, &breaks);
    EXPECT_EQ(breaks, (std::vector<int32_t>{10, 2}));
    if (items.size() >= 2) items.erase(items.begin(), items.begin() + 2);
    return items;
}

TEST(Hg2Picture, PointListBatches) {
    struct Case {
        int count;
        Items points;
    };
    const Case cases[] = {
        {0, {}},
        {1, {"313 x1"}},
        {127, {"313 x127"}},
        {128, {"313 x128"}},
        {129, {"313 x128", "313 x1"}},
        {300, {"313 x128", "313 x128", "313 x44"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        List list;
        list.Polyline(c.count).End();
        Items expected = {"307 1," + std::to_string(c.count)};
        expected.insert(expected.end(), c.points.begin(), c.points.end());
        expected.push_back("308");
        EXPECT_EQ(DrawList(list), expected);
    }
}

TEST(Hg2Picture, BatchSizesAndPointsInOrder) {
    List list;
    list.Words({24, 300, 0}).Points(300).End();
    Bytes f = Chart2Head();
    PutRecord(f, 300, Block(list));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    std::vector<size_t> sizes;
    std::vector<HgfPoint> points;
    for (const auto &[id, p] : s.recorder.Items()) {
        if (id != HGF_ITEM_POINTS) continue;
        sizes.push_back(p.size());
        for (const HgfPoint &q : hgft::ItemAs<hgfhost::PointsItem>(id, p).points) points.push_back(q);
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{512, 512, 176}));
    ASSERT_EQ(points.size(), 300u);
    for (int i = 0; i < 300; ++i) {
        EXPECT_EQ(points[static_cast<size_t>(i)].x, i);
        EXPECT_EQ(points[static_cast<size_t>(i)].y, 1000 + i);
    }
}

TEST(Hg2Picture, CountsTakenAsSignedReadNoPoints) {
    List list;
    // 0x8000 points would be 32768: as a signed count it reads none, so the
    // next word is the next entry.
    list.Words({2, 0x8000, 0}).Words({2, 0xFFFF, 0}).Polyline(1).End();
    EXPECT_EQ(DrawList(list), (Items{"307 1,-32768", "308", "307 1,-1", "308", "307 1,1", "313 x1", "308"}));
}

TEST(Hg2Picture, ShapeClosureKinds) {
    List list;
    list.Shape(2, 0).Shape(3, 5).End();
    EXPECT_EQ(DrawList(list), (Items{"102 style0", "307 1,2", "313 x2", "308",
                                     "102 style0", "307 2,3", "313 x3", "308"}));
}

TEST(Hg2Picture, EllipseAndRoundedRectangle) {
    struct Case {
        const char *what;
        List list;
        Items items;
    };
    Case cases[] = {
        {"filled ellipse", {}, {"102 style0", "303 90,220,110,180"}},
        {"hollow ellipse", {}, {"102 style1", "303 90,220,110,180"}},
        {"ellipse wraps", {}, {"102 style0", "303 32766,-32766,-32766,32764"}},
        {"rounded rectangle", {}, {"102 style1", "310 1,2,3,4,5,5"}},
    };
    cases[0].list.Words({23, 100, 200, 10, 20, 0, 7}).End();
    cases[1].list.Words({23, 100, 200, 10, 20, 0, 0}).End();
    cases[2].list.Words({23, -32768, 32767, 2, 3, 0, 1}).End();
    cases[3].list.Words({25, 5, 1, 2, 3, 4, 0, 0}).End();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DrawList(c.list), c.items);
    }
}

TEST(Hg2Picture, TextAlignmentFlags) {
    List list;
    // Before any entry 10 a text is left-aligned at its top: flags 0.
    list.Text(1, 2, "a").Words({10, 2}).Text(3, 4, "bc", 0x02).Words({10, 3}).Text(5, 6, "d", 0x0C);
    list.Words({10, 0}).Text(7, 8, "e").Words({10, 9}).Text(9, 10, "f").End();
    EXPECT_EQ(DrawList(list), (Items{"100 h0 w400", "312 1,2 f0 n1 'a'",
                                     "100 h0 w700", "312 3,4 f14 n2 'bc'",
                                     "100 h0 w400 i u", "312 5,6 f10 n1 'd'",
                                     "100 h0 w400", "312 7,8 f8 n1 'e'",
                                     "100 h0 w400", "312 9,10 f8 n1 'f'"}));
}

TEST(Hg2Picture, TextCountZeroAndNegative) {
    struct Case {
        const char *what;
        uint8_t count;
        Items text;
    };
    // A count of 0 or below has no characters and just the style byte: the
    // item carries its count as read, 8 bytes, and the entry after it is
    // read from the next byte on.
    const Case cases[] = {
        {"count 0", 0, {"100 h0 w700", "312 -5,6 f0 n0 ''"}},
        {"count -3", 0xFD, {"100 h0 w700", "312 -5,6 f0 n-3 ''"}},
        {"count -128", 0x80, {"100 h0 w700", "312 -5,6 f0 n-128 ''"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        List list;
        list.Words({9, 1200, 8, -5, 6});
        list.b.push_back(c.count);
        list.b.push_back(0x02);  // the style byte, the entry's last
        list.Polyline(1).End();
        Items expected = c.text;
        expected[0] = "100 h1200 w700";
        expected.insert(expected.end(), {"307 1,1", "313 x1", "308"});
        EXPECT_EQ(DrawList(list), expected);
    }
}

TEST(Hg2Picture, PlacedTextSizes) {
    List list;
    list.Text(0, 0, "").Text(0, 0, "hello").End();
    Bytes f = Chart2Head();
    PutRecord(f, 300, Block(list));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    std::vector<size_t> sizes;
    for (const auto &[id, p] : s.recorder.Items())
        if (id == HGF_ITEM_PLACED_TEXT) sizes.push_back(p.size());
    EXPECT_EQ(sizes, (std::vector<size_t>{8, 13}));
}

TEST(Hg2Picture, PendingValueSetsPointRun) {
    struct Case {
        const char *what;
        List list;
        Items items;
    };
    Case cases[] = {
        // Before any entry sets it the pending value is 0: no point is read.
        {"no pending value yet", {}, {"307 1,2", "313 x0", "308", "307 1,1", "313 x1", "308"}},
        {"entry 12", {}, {"307 1,3", "313 x3", "308"}},
        {"entry 10", {}, {"307 1,2", "313 x2", "308"}},
        {"entry 22", {}, {"102 style1", "307 1,4", "313 x4", "308"}},
        {"text style byte", {}, {"100 h0 w400 i", "312 0,0 f0 n1 'x'", "307 1,4", "313 x4", "308"}},
        {"k of 0", {}, {"307 1,0", "313 x0", "308"}},
    };
    cases[0].list.Words({16, 2, 0}).Polyline(1).End();
    cases[1].list.Words({12, 3, 16, 3, 0}).Points(3).End();
    cases[2].list.Words({10, 2, 16, 2, 0}).Points(2).End();
    cases[3].list.Words({22, 0, 4, 0, 16, 4, 0}).Points(4).End();
    cases[4].list.Text(0, 0, "x", 4).Words({16, 4, 0}).Points(4).End();
    cases[5].list.Words({12, 3, 16, 0, 0}).Points(3).End();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DrawList(c.list), c.items);
    }
}

// A pending value beyond the point buffer, or a k beyond the points read:
// every point is read (the list stays in step), only points read are sent,
// and none is written or sent past the buffer's 128 slots.
TEST(Hg2Picture, PointRunNeverPassesTheBuffer) {
    struct Case {
        const char *what;
        int pending, k;
        Items points;
    };
    const Case cases[] = {
        {"200 points", 200, 200, {"313 x128", "313 x72"}},
        {"k beyond the points read", 3, 10, {"313 x3"}},
        {"k below the points read", 10, 3, {"313 x3"}},
        {"pending 129", 129, 129, {"313 x128", "313 x1"}},
        {"pending 32767, k 40", 32767, 40, {"313 x40"}},
        {"negative pending", -5, 4, {"313 x0"}},
        {"negative k", 6, 0xFFF0, {"313 x0"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        List list;
        list.Words({12, c.pending, 16, c.k, 0}).Points(c.pending > 0 ? c.pending : 0).Polyline(1).End();
        Items expected = {"307 1," + std::to_string(static_cast<int16_t>(c.k))};
        expected.insert(expected.end(), c.points.begin(), c.points.end());
        expected.insert(expected.end(), {"308", "307 1,1", "313 x1", "308"});
        EXPECT_EQ(DrawList(list), expected);
    }
}

TEST(Hg2Picture, PointRunSendsPointsInOrder) {
    List list;
    list.Words({12, 3, 16, 3, 0}).Words({10, 20, -30, 40, 50, -60}).End();
    Bytes f = Chart2Head();
    PutRecord(f, 300, Block(list));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    const auto items = s.recorder.Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(hg2t::Describe(items[3].first, items[3].second).substr(0, 3), "313");
    EXPECT_EQ(items[3].second.size(), 12u);
    int16_t words[6];
    std::memcpy(words, items[3].second.data(), 12);
    EXPECT_EQ(std::vector<int16_t>(words, words + 6), (std::vector<int16_t>{10, 20, -30, 40, 50, -60}));
}

TEST(Hg2Picture, EntriesWithoutItems) {
    List list;
    // 5, 6, 7, 21 take one word; 9 sets the font height; unknown entries
    // take none.
    list.Words({5, 3, 6, 3, 7, 3, 21, 3, 9, 777, 0, 1, 4, 11, 13, 99}).Text(0, 0, "h").End();
    EXPECT_EQ(DrawList(list), (Items{"100 h777 w400", "312 0,0 f0 n1 'h'"}));
}

TEST(Hg2Picture, FormOptions) {
    struct Case {
        const char *what;
        uint16_t form;
        Bytes options;
        int style;  // of the code-3 shape's brush
    };
    const Case cases[] = {
        {"form 2, length 8, fill 0", 2, hg2t::FillOptions(0), 1},
        {"form 4, length 8, fill 1", 4, hg2t::FillOptions(1), 0},
        {"form 2, length 12, fill 0", 2, [] { Bytes b = hg2t::FillOptions(0); b.resize(12, 1); return b; }(), 1},
        {"form 5, fill 0", 5, {9, 0}, 1},
        {"form 6, length 4, fill 3", 6, {0, 3, 1, 1}, 0},
        {"form 7 reads no fill", 7, {0, 0, 0, 0}, 0},
        // Options too short to hold the fill byte: the brush keeps its style
        // and the block goes on right after them.
        {"form 2, length 6", 2, {0, 0, 0, 0, 0, 0}, 0},
        {"form 2, length 0", 2, {}, 0},
        {"form 5, length 0", 5, {}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        List list;
        list.Shape(1, 1).End();
        EXPECT_EQ(DrawList(list, c.form, c.options),
                  (Items{"102 style" + std::to_string(c.style), "307 2,1", "313 x1", "308"}));
    }
}

TEST(Hg2Picture, HollowFromFormUntilAnEntrySetsTheStyle) {
    List list;
    list.Shape(1, 1).Words({23, 0, 0, 1, 1, 0, 1}).Shape(1, 0).End();
    EXPECT_EQ(DrawList(list, 2, hg2t::FillOptions(0)),
              (Items{"102 style1", "307 2,1", "313 x1", "308", "102 style0", "303 -1,1,1,-1",
                     "102 style0", "307 1,1", "313 x1", "308"}));
}

TEST(Hg2Picture, TableIsSkipped) {
    List list;
    list.Polyline(1).End();
    Bytes f = Chart2Head();
    PutRecord(f, 300, Block(list, 0, {}, 3));
    const Items items = hg2t::ReadItems(f);
    EXPECT_EQ(Items(items.begin() + 2, items.end()), (Items{"307 1,1", "313 x1", "308"}));
}

TEST(Hg2Picture, RecordOfLengthZeroReadsNothing) {
    Bytes f = Chart2Head();
    PutRecord(f, 300, {});
    PutRecord(f, 34, hg2t::Label("z"));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    EXPECT_EQ(hg2t::Describe(s.recorder.Items()),
              (Items{"107 2", "106", "100 h0 w400", "312 0,0 f0 n1 'z'"}));
    EXPECT_EQ(s.Proc().save.insideGroup, 0u);
}

TEST(Hg2Picture, BlockLevelWords) {
    // Entry codes at block level stand alone and count nothing; other words
    // count 2 bytes each.  Length 6: words 2 and 9 count nothing, 0, 1 and
    // 4 count 6 bytes; then the next record.
    Bytes body;
    for (int w : {2, 0, 9, 1, 4}) hgft::PutU16(body, static_cast<uint16_t>(w));
    Bytes f = Chart2Head();
    PutRecordAs(f, 300, 6, body);
    PutRecord(f, 34, hg2t::Label("z"));
    const Items items = hg2t::ReadItems(f);
    EXPECT_EQ(items.back(), "312 0,0 f0 n1 'z'");
}

TEST(Hg2Picture, BlockWordsDoNotAlignTheNextRecord) {
    // A block whose words claim the whole record ends the walk; the next
    // record is read right after the block, where the walk stopped.
    List list;
    list.Polyline(1).End();
    Bytes block = Block(list);
    block[block.size() - 2] = 0x40;  // m = 0x40: far beyond the block
    block[block.size() - 1] = 0;
    Bytes f = Chart2Head();
    PutRecordAs(f, 300, 100, block);
    PutRecord(f, 34, hg2t::Label("z"));
    const Items items = hg2t::ReadItems(f);
    // The label stands at the polyline's first point.
    EXPECT_EQ(items.back(), "312 0,1000 f0 n1 'z'");
}

// The data ending inside a drawing list ends the list, the picture and the
// chart; a stored word 0xFFFF inside a list is an unknown entry and the
// list goes on after it.
TEST(Hg2Picture, DataEndingInsideAList) {
    {
        SCOPED_TRACE("no entry 19");
        List list;
        list.Polyline(2).Words({23, 100, 200, 10, 20, 0, 1});
        Bytes f = Chart2Head();
        Bytes block = Block(list);
        block.resize(block.size() - 2);  // no block words either
        PutRecordAs(f, 300, 2000, block);
        std::vector<int32_t> breaks;
        const Items items = hg2t::ReadItems(f, &breaks);
        EXPECT_EQ(items, (Items{"107 2", "106", "307 1,2", "313 x2", "308", "102 style0", "303 90,220,110,180"}));
        EXPECT_EQ(breaks, (std::vector<int32_t>{10, 2}));
    }
    {
        SCOPED_TRACE("data ends inside a point list");
        List list;
        list.Words({2, 5, 0}).Points(2);
        list.b.push_back(7);  // and half a word
        Bytes f = Chart2Head();
        PutRecordAs(f, 300, 65535, Block(list));
        std::vector<int32_t> breaks;
        const Items items = hg2t::ReadItems(f, &breaks);
        EXPECT_EQ(items, (Items{"107 2", "106", "307 1,5", "313 x5", "308"}));
        EXPECT_EQ(breaks, (std::vector<int32_t>{10, 2}));
    }
    {
        SCOPED_TRACE("stored 0xFFFF");
        List list;
        list.Words({0xFFFF}).Polyline(1).End();
        EXPECT_EQ(DrawList(list), (Items{"307 1,1", "313 x1", "308"}));
    }
}

// A picture of length 65535 whose data ends at once: every word counts 2
// and the count stops at the record's length instead of wrapping.
TEST(Hg2Picture, ProgressNeverWraps) {
    Bytes f = Chart2Head();
    PutRecordAs(f, 300, 65535, {});
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
    EXPECT_EQ(s.Proc().save.insideGroup, 0u);
    EXPECT_EQ(s.Proc().save.pictureDone, 65535);
}

}  // namespace
