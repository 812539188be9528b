// The record loop of version 2.x charts: text lines, labels, bullets, the
// end of a chart, and record bodies shorter than their fields.
#include <gtest/gtest.h>

#include "hg2_fixture.h"
#include "hgfwriter/writer.h"

namespace {

using hg2t::Bytes;
using hg2t::Chart2Head;
using hg2t::PutRecord;
using hg2t::PutRecordAs;
using hg2t::ReadItems;
using hg2t::TextLine;
using Items = std::vector<std::string>;

// Every read call starts with these two items.
const Items kStart = {"107 2", "106"};

// Copies `a` before appending, so the shared kStart can be passed as the first list without
// changing.
Items Join(const Items &a, const Items &b) {
    Items out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A line with no characters still sends its item 107, but no font or text item. Whether it moves
// the cursor depends on its kind, which is why the same empty line runs under five kinds.
TEST(Hg2Records, CountZeroLineSendsOnlyBackgroundModeAndMovesByKind) {
    struct Case {
        int16_t kind;
        int16_t cursorAfter;  // after a 4.0 line of kind 0 and the empty one
    };
    // The 4.0 line takes the cursor from 10760 to 9760. The empty line then takes off another 1000
    // for kinds 0, 3 and -1, giving 8760, while kinds 1 and 2 leave it at 9760. The step is 1000
    // and not 1500, because the 6.0 of the empty line never becomes the height.
    const Case cases[] = {{0, 8760}, {3, 8760}, {1, 9760}, {2, 9760}, {-1, 8760}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        Bytes f = Chart2Head();
        PutRecord(f, 33, TextLine(0, 4.0f, 1, "a"));
        PutRecord(f, 33, TextLine(c.kind, 6.0f, 1, ""));
        hgft::Session s(f);
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll(10));
        EXPECT_EQ(hg2t::Describe(s.recorder.Items()),
                  Join(kStart, {"107 1", "100 h1000 w400", "312 0,10760 f0 n1 'a'", "107 1"}));
        EXPECT_EQ(s.Proc().save.textY, c.cursorAfter);
        // A size given with an empty line leaves the height.
        EXPECT_EQ(s.Proc().font.height, 1000);
        // Only the line with text raises break 10; the empty line raises none, and the 2 marks the
        // end of the chart.
        EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{10, 2}));
    }
}

// The height is the whole part of the size times 250, kept in 16 bits. A size whose whole part is
// 0 leaves the height of the line before.
TEST(Hg2Records, FontHeightFromTextSize) {
    struct Case {
        float size;
        int16_t height;  // after a first line of size 4.0
    };
    // 5.7 is cut to 5 and gives 1250, and -2.5 is cut towards zero to -2 and gives -500. 0.5 and
    // 0.99 are cut to 0, so the 1000 of the first line stays. 300 gives 75000, and 75000 - 65536 =
    // 9464.
    const Case cases[] = {{5.7f, 1250}, {0.5f, 1000}, {0.0f, 1000}, {0.99f, 1000},
                          {1.0f, 250}, {-2.5f, -500}, {300.0f, 9464 /* 75000 wrapped */}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Bytes f = Chart2Head();
        PutRecord(f, 33, TextLine(0, 4.0f, 1, "a"));
        PutRecord(f, 33, TextLine(0, c.size, 1, "b"));
        const Items items = ReadItems(f);
        // Two items start the call and each line adds three: 107, font, text. Index 6 is therefore
        // the font item of the second line, and the size is checked first so that the index is
        // valid.
        ASSERT_EQ(items.size(), 8u);
        EXPECT_EQ(items[6], "100 h" + std::to_string(c.height) + " w400");
    }
}

// Each line is drawn at the cursor, which then drops by the font height: 10760, then 10760 - 1000
// = 9760. The style byte applies to its own line only, so the bold of the first does not carry
// over to the second.
TEST(Hg2Records, ConsecutiveLinesStepDownByFontHeight) {
    Bytes f = Chart2Head();
    PutRecord(f, 33, TextLine(0, 4.0f, 1, "one", 0x02));
    PutRecord(f, 33, TextLine(0, 4.0f, 1, "two", 0x0C));
    PutRecord(f, 1, {});
    EXPECT_EQ(ReadItems(f), Join(kStart, {"107 1", "100 h1000 w700", "312 0,10760 f0 n3 'one'",
                                          "107 1", "100 h1000 w400 i u", "312 0,9760 f0 n3 'two'"}));
}

// A justification outside 1 to 3 repeats the one used by the line before, or counts as left when
// there is none. Each case is a chart of its own, so nothing carries over from one case to the
// next.
TEST(Hg2Records, JustificationAndAnchors) {
    struct Case {
        const char *what;
        int16_t kind;
        std::vector<int8_t> justify;  // one line each, size 4.0
        Items texts;                  // the placed text items
    };
    // The centre is 13925 / 2 with the fraction dropped, 6962. Kind 2 places text at y 0 and adds
    // 8 to the alignment flags: 0, 6 and 2 become 8, 14 and 10. Its two right-aligned lines share
    // one position because that kind does not move the cursor.
    const Case cases[] = {
        {"invalid first is left", 0, {0}, {"312 0,10760 f0 n1 'x'"}},
        {"invalid 4 first is left", 0, {4}, {"312 0,10760 f0 n1 'x'"}},
        {"centre is half the width", 0, {2}, {"312 6962,10760 f6 n1 'x'"}},
        {"invalid repeats right", 0, {3, 0, -1},
         {"312 13925,10760 f2 n1 'x'", "312 13925,9760 f2 n1 'x'", "312 13925,8760 f2 n1 'x'"}},
        {"invalid repeats centre", 3, {2, 7},
         {"312 6962,10760 f6 n1 'x'", "312 6962,9760 f6 n1 'x'"}},
        {"kind 2 left", 2, {1}, {"312 13925,0 f8 n1 'x'"}},
        {"kind 2 centre", 2, {2}, {"312 6962,0 f14 n1 'x'"}},
        {"kind 2 right, cursor kept", 2, {3, 3}, {"312 13925,0 f10 n1 'x'", "312 13925,0 f10 n1 'x'"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = Chart2Head();
        for (int8_t j : c.justify) PutRecord(f, 33, TextLine(c.kind, 4.0f, j, "x"));
        Items texts;
        for (const std::string &item : ReadItems(f))
            if (item.rfind("312", 0) == 0) texts.push_back(item);
        EXPECT_EQ(texts, c.texts);
    }
}

// Within one call the invalid justification 0 would repeat the right alignment of the first line.
// Here a new call begins between the lines, so it falls back to left. The cursor is kept across
// calls, which is why the second line still stands at 9760.
TEST(Hg2Records, JustificationMemoryRestartsWithEachReadCall) {
    Bytes f = Chart2Head();
    PutRecord(f, 33, TextLine(0, 4.0f, 3, "r"));
    PutRecord(f, 33, TextLine(0, 4.0f, 0, "l"));
    hgft::Session s(f);
    // Answering 1 to every break ends the read call after the first text line; ReadAll then calls
    // again for the second.
    s.recorder.breakAnswer = [](int32_t) { return 1; };
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    Items texts;
    for (const std::string &item : hg2t::Describe(s.recorder.Items()))
        if (item.rfind("312", 0) == 0) texts.push_back(item);
    EXPECT_EQ(texts, (Items{"312 13925,10760 f2 n1 'r'", "312 0,9760 f0 n1 'l'"}));
}

// Styles 2, 3 and 4 have codes of their own; 7 and 0 stand for the remaining values, which share
// 250.
TEST(Hg2Records, BulletStyleCodes) {
    const std::pair<uint8_t, uint8_t> cases[] = {{2, 253}, {3, 251}, {4, 254}, {7, 250}, {0, 250}};
    for (auto [style, code] : cases) {
        SCOPED_TRACE(style);
        Bytes f = Chart2Head();
        // Exactly seven bytes are read: the length field is not consulted.
        PutRecordAs(f, 50, 0, hg2t::BulletStyle(style));
        PutRecord(f, 33, TextLine(0, 4.0f, 1, "x"));
        hgft::Session s(f);
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll(10));
        EXPECT_EQ(s.Proc().bulletCode, code);
        // Two starting items and three for the text line: the style record sends nothing itself.
        // The text line arriving whole also shows that reading resumed exactly after the seven
        // bytes.
        EXPECT_EQ(s.recorder.Items().size(), 5u);
    }
}

// With the anchor at (0, 10760) and a height of 1000, the shape is inset by a quarter of the
// height: left 250, top 10760 - 250 = 10510, right 750, bottom 10760 - 750 = 10010. The text then
// starts at x 1000, clear of the shape, on the unchanged baseline value 10760.
TEST(Hg2Records, BulletDrawnAtAnchorAndTextMovedRight) {
    Bytes f = Chart2Head(1, 2);
    PutRecord(f, 50, hg2t::BulletStyle(4));
    PutRecord(f, 33, TextLine(3, 4.0f, 1, "item"));
    std::vector<int32_t> breaks;
    EXPECT_EQ(ReadItems(f, &breaks),
              Join(kStart, {"107 1", "102 style0", "101", "309 250,10510,750,10010",
                            "100 h1000 w400", "312 1000,10760 f0 n4 'item'"}));
    EXPECT_EQ(breaks, (std::vector<int32_t>{10, 10, 2}));
}

// Both conditions must hold: record 30 holds exactly 1 then 2, and the kind is above 2. The
// swapped pair 2,1 and the pair 1,3 each draw no bullet even with kind 3.
TEST(Hg2Records, BulletsOnlyWithRecord30OneTwoAndKindAboveTwo) {
    struct Case {
        uint16_t r0, r1;
        int16_t kind;
        bool bullet;
    };
    const Case cases[] = {{1, 2, 3, true}, {1, 2, 7, true}, {1, 2, 2, false}, {1, 2, 1, false},
                          {1, 2, 0, false}, {0, 0, 3, false}, {2, 1, 3, false}, {1, 3, 3, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.r0 << "," << c.r1 << " kind " << c.kind);
        Bytes f = Chart2Head(c.r0, c.r1);
        PutRecord(f, 33, TextLine(c.kind, 4.0f, 1, "x"));
        const Items items = ReadItems(f);
        // Before any bullet style record the code is 0: brush, pen, no shape.
        const bool drawn = items.size() > 4 && items[3] == "102 style0";
        EXPECT_EQ(drawn, c.bullet);
        if (c.bullet) {
            // Start (2), 107, brush, pen, font and text make seven; a style with a shape, such as
            // 4, would add an eighth.
            EXPECT_EQ(items.size(), 7u);
            EXPECT_EQ(items.back().substr(0, 8), "312 1000");
        }
    }
}

// A label has no position of its own: it takes whatever the last drawing left in the first slot of
// the point buffer. Reordering or adding pictures before a label therefore moves it.
TEST(Hg2Records, LabelAtFirstPointOfPointBuffer) {
    Bytes f = Chart2Head();
    // A picture whose ellipse leaves (90, 220) as the first point.
    hg2t::List list;
    list.Words({23, 100, 200, 10, 20, 0, 1}).End();
    PutRecord(f, 300, hg2t::Block(list));
    PutRecord(f, 34, hg2t::Label("abc", 0x04));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    auto items = s.recorder.Items();
    EXPECT_EQ(hg2t::Describe(items),
              Join(kStart, {"102 style0", "303 90,220,110,180", "100 h0 w400 i",
                            "312 90,220 f0 n3 'abc'"}));
    // 8 fixed bytes and the 3 characters, with no terminator.
    EXPECT_EQ(items.back().second.size(), 11u);
    // Neither the picture nor the label moves the text cursor; only text lines do.
    EXPECT_EQ(s.Proc().save.textY, hg2t::kTop);
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{10, 10, 2}));
}

// A point run of k = 0 sends an empty point list, but the points the
// pending value names are stored from slot 0: a label after it is placed at
// the first of them, not where an older figure left its first point.
TEST(Hg2Records, LabelAtFirstPointOfARunOfKZero) {
    Bytes f = Chart2Head();
    hg2t::List list;
    list.Words({23, 100, 200, 10, 20, 0, 1});      // leaves (90, 220) first
    list.Words({12, 2, 16, 0, 0}).Words({7, 8, 9, 10}).End();
    PutRecord(f, 300, hg2t::Block(list));
    PutRecord(f, 34, hg2t::Label("abc"));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    EXPECT_EQ(hg2t::Describe(s.recorder.Items()),
              Join(kStart, {"102 style0", "303 90,220,110,180", "307 1,0", "313 x0", "308",
                            "100 h0 w400", "312 7,8 f0 n3 'abc'"}));
}

TEST(Hg2Records, ChartEnds) {
    {
        SCOPED_TRACE("no end record: break 2 once");
        Bytes f = Chart2Head();
        // An unknown record type is skipped by its length and raises no break, so the end of the
        // data gives the only one.
        PutRecord(f, 77, Bytes(9, 1));
        std::vector<int32_t> breaks;
        EXPECT_EQ(ReadItems(f, &breaks), kStart);
        EXPECT_EQ(breaks, std::vector<int32_t>{2});
    }
    {
        SCOPED_TRACE("break 2 answered 0 reads on after the end record");
        Bytes f = Chart2Head();
        PutRecord(f, 1, Bytes(3, 0x21));  // the body is not skipped
        PutRecord(f, 33, TextLine(0, 4.0f, 1, "after"));
        hgft::Session s(f);
        // An answer of 0 keeps the reader going inside the same call, so the end record does not
        // stop it. The first 2 comes from that record and the second from the end of the data.
        s.recorder.breakAnswer = [](int32_t) { return 0; };
        ASSERT_EQ(s.Open(), 0);
        VwStreamSection(s.Handle(), s.ProcPtr());
        VwStreamRead(s.Handle(), s.ProcPtr());
        // 0x21 0x21 0x21 0x00 reads as record 0x2121 of length 0x2100,
        // skipped past the end of the data.
        EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{2, 2}));
    }
    {
        SCOPED_TRACE("break 2 answered 0, end record without body");
        Bytes f = Chart2Head();
        PutRecord(f, 1, {});
        PutRecord(f, 33, TextLine(0, 4.0f, 1, "after"));
        hgft::Session s(f);
        s.recorder.breakAnswer = [](int32_t) { return 0; };
        ASSERT_EQ(s.Open(), 0);
        VwStreamSection(s.Handle(), s.ProcPtr());
        VwStreamRead(s.Handle(), s.ProcPtr());
        EXPECT_EQ(hg2t::Describe(s.recorder.Items()),
                  Join(kStart, {"107 1", "100 h1000 w400", "312 0,10760 f0 n5 'after'"}));
        // The end record gives 2, the text line read after it gives 10, and the end of the data
        // gives 2 again.
        EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{2, 10, 2}));
    }
}

// The reader must skip the rest of a body before it stops at a break, or the next call would start
// inside that body.
TEST(Hg2Records, StopAfterTextResumesAtNextRecord) {
    Bytes f = Chart2Head();
    Bytes first = TextLine(0, 4.0f, 1, "one");
    // These bytes look like the header of another record 33 with length 99, so a missed skip would
    // show up as a wrong second line.
    first.insert(first.end(), {33, 0, 99, 0, 7, 7});  // a longer body, skipped
    PutRecord(f, 33, first);
    PutRecord(f, 33, TextLine(0, 4.0f, 1, "two"));
    hgft::Session s(f);
    s.recorder.breakAnswer = [](int32_t) { return 1; };
    ASSERT_EQ(s.Open(), 0);
    VwStreamSection(s.Handle(), s.ProcPtr());
    VwStreamRead(s.Handle(), s.ProcPtr());
    EXPECT_EQ(hg2t::Describe(s.recorder.Items()).back(), "312 0,10760 f0 n3 'one'");
    // Cleared so that the checks below see the second call alone. The section is not opened again,
    // and the cursor carries on from 9760.
    s.recorder.events.clear();
    VwStreamRead(s.Handle(), s.ProcPtr());
    EXPECT_EQ(hg2t::Describe(s.recorder.Items()),
              Join(kStart, {"107 1", "100 h1000 w400", "312 0,9760 f0 n3 'two'"}));
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{10});
}

// A record body shorter than its fixed fields: the rest-of-body skip would
// be negative.  The reader never moves back: the next record is read right
// after the fields, and the chart still ends.
TEST(Hg2Records, ShortBodiesNeverMoveBack) {
    struct Case {
        const char *what;
        uint16_t type;
        uint16_t length;
        Bytes body;
        Items items;
    };
    const Case cases[] = {
        {"text line of length 0", 33, 0, TextLine(0, 4.0f, 1, "ab"),
         {"107 1", "100 h1000 w400", "312 0,10760 f0 n2 'ab'"}},
        {"text line one byte short", 33, 26, TextLine(0, 4.0f, 1, "ab"),
         {"107 1", "100 h1000 w400", "312 0,10760 f0 n2 'ab'"}},
        {"empty text line of length 3", 33, 3, TextLine(0, 4.0f, 1, ""), {"107 1"}},
        {"label of length 1", 34, 1, hg2t::Label("xyz"), {"100 h0 w400", "312 0,0 f0 n3 'xyz'"}},
        {"empty label of length 0", 34, 0, hg2t::Label(""), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = Chart2Head();
        PutRecordAs(f, c.type, c.length, c.body);
        // This label is the probe: its text comes out right only if reading resumed exactly after
        // the short record's fields.
        PutRecord(f, 34, hg2t::Label("next"));
        std::vector<int32_t> breaks;
        const Items items = ReadItems(f, &breaks);
        Items expected = Join(kStart, c.items);
        // The label uses the current height, which is 1000 only after a text line that had
        // characters; an empty line or an earlier label leaves it at 0.
        const std::string height = c.type == 33 && c.items.size() > 1 ? "1000" : "0";
        expected.push_back("100 h" + height + " w400");
        expected.push_back("312 0,0 f0 n4 'next'");
        EXPECT_EQ(items, expected);
        // Only the last break is compared, since the number of 10s before it differs from case to
        // case.
        EXPECT_EQ(breaks.back(), 2);
    }
}

// A negative count byte: no text, but the height is still set when the size
// is not 0, and the cursor moves by it.
TEST(Hg2Records, NegativeCountSetsHeightAndDrawsNothing) {
    Bytes f = Chart2Head(1, 2);
    PutRecord(f, 33, TextLine(3, 8.0f, 1, "", 0, -3, true));
    PutRecord(f, 33, TextLine(0, 0.0f, 1, "z"));
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    EXPECT_EQ(hg2t::Describe(s.recorder.Items()),
              Join(kStart, {"107 1", "107 1", "100 h2000 w400", "312 0,8760 f0 n1 'z'"}));
    // The second line was drawn at 8760 and moved the cursor by the inherited 2000.
    EXPECT_EQ(s.Proc().save.textY, 6760);
}

}  // namespace

namespace {

// Builds the bytes of one chart with a single text line. With `openPicture` it returns early,
// leaving a picture cut off in mid-list and no end record, so only the data running out can end
// that chart.
hg2t::Bytes WriterChart2(const std::string &text, bool openPicture) {
    hgfw::ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    hgfw::TextLine line;
    line.text = text;
    w.textLine(line);
    if (openPicture) {
        // The data ends inside the drawing list: no entry 19, no end record.
        hgfw::PictureBlock block;
        block.list.openList({{1, 2}, {3, 4}});
        block.endList = false;
        hgfw::Picture picture;
        picture.block(block);
        w.withLength(500).picture(picture);
        hg2t::Bytes b = w.bytes();
        b.resize(b.size() - 2);  // no block words either
        return b;
    }
    w.endRecord();
    return w.bytes();
}

// Charts of a presentation are read through the block reader: the end of
// one chart's data (here inside a drawing list) or its end record moves on
// to the next chart with break 3.
TEST(Hg2Records, PresentationChartsEndWithBreak3) {
    // The entry names must match the keys of the file map given to the session, and the charts are
    // read in entry order.
    hgfw::ChartWriter p;
    p.presentation();
    p.chartEntry("a.ch2");
    p.chartEntry("b.ch2");
    p.chartEntry("c.ch2");
    p.endRecord();
    hgft::Session s(p.bytes(), {{"a.ch2", WriterChart2("first", true)},
                                {"b.ch2", WriterChart2("second", false)},
                                {"c.ch2", WriterChart2("third", false)}});
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(20));
    Items texts;
    // Item 307 is kept as well, to show that the unfinished polyline of the first chart was drawn
    // before the reader moved on. Every text stands at 10760, so each chart starts with a fresh
    // cursor.
    for (const std::string &item : hg2t::Describe(s.recorder.Items()))
        if (item.rfind("312", 0) == 0 || item.rfind("307", 0) == 0) texts.push_back(item);
    EXPECT_EQ(texts, (Items{"312 0,10760 f0 n5 'first'", "307 1,2", "312 0,10760 f0 n6 'second'",
                            "312 0,10760 f0 n5 'third'"}));
    // The first chart gives 10 for its text, 10 for its cut-off picture and 3 for moving on; the
    // second gives 10 and 3. The third gives 10 and then 2, because no chart follows it.
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{10, 10, 3, 10, 3, 10, 2}));
}

}  // namespace
