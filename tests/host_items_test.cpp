// The item catalogue: size rules, typed views, and the calls a visitor gets.
#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "hgfhost/bounds.h"
#include "hgfhost/items.h"
#include "support/test_support.h"

namespace {

using hgftest::Bytes;
using hgftest::words;

Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
Bytes zeros(size_t n) { return Bytes(n, 0); }

// A test name from a case's description.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case> &param) {
    // Test names may hold only letters, digits and underscores, so "points: none" becomes
    // points__none. Two rows whose descriptions differ only in punctuation would get the same
    // name, which the test library rejects.
    std::string name = param.param.what;
    for (char &ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

// An empty vector's data() need not be null, so null is given outright to pair with size 0.
const uint8_t *data(const Bytes &b) { return b.empty() ? nullptr : b.data(); }
// Item sizes are 16 bits wide: a payload over 65535 bytes would wrap here without notice.
uint16_t size(const Bytes &b) { return static_cast<uint16_t>(b.size()); }

TEST(Catalogue, EveryEntryIsFoundByItsIdWithItsRoutine) {
    std::set<std::string> names;
    for (const hgfhost::ItemInfo &info : hgfhost::itemCatalogue()) {
        // Compares addresses, so the lookup has to return the catalogue's own entry and the loop
        // has to go by reference.
        EXPECT_EQ(hgfhost::itemInfo(info.id), &info) << info.name;
        // insert reports false for a name already in the set, which catches two entries sharing
        // one.
        EXPECT_TRUE(names.insert(info.name).second) << info.name;
        // Attribute items are numbered 0x1xx, object items 0x3xx.
        EXPECT_EQ(info.routine == hgfhost::ItemRoutine::Attribute, (info.id >> 8) == 1)
            << info.name;
    }
    EXPECT_EQ(names.size(), 30u);
    // 0x104 lies in the attribute range but has no entry: the range alone does not make an id
    // known.
    EXPECT_EQ(hgfhost::itemInfo(0x104), nullptr);
    EXPECT_EQ(hgfhost::itemName(0x999), "");
    EXPECT_EQ(hgfhost::itemName(HGF_ITEM_ROUND_RECT), "round-rect");
}

// Every fixed-size item keeps its rule at exactly its size and breaks it
// one byte either side.
TEST(SizeRules, FixedSizesAreExact) {
    for (const hgfhost::ItemInfo &info : hgfhost::itemCatalogue()) {
        if (info.rule != hgfhost::SizeRule::Fixed) continue;
        Bytes exact = zeros(info.size), longer = zeros(info.size + 1u);
        EXPECT_TRUE(hgfhost::decodeItem(info.id, size(exact), data(exact)).wellFormed())
            << info.name;
        EXPECT_EQ(hgfhost::decodeItem(info.id, size(longer), longer.data()).problem,
                  "size " + std::to_string(info.size + 1) + ", expected " +
                      std::to_string(info.size))
            << info.name;
        // At size 0 there is no shorter payload, and 0 - 1u would wrap to a huge length.
        if (info.size > 0) {
            Bytes shorter = zeros(info.size - 1u);
            EXPECT_FALSE(hgfhost::decodeItem(info.id, size(shorter), data(shorter)).wellFormed())
                << info.name;
        }
    }
}

struct RuleCase {
    const char *what;
    int32_t id;
    Bytes payload;
    const char *problem;  // "" when well formed
};

class SizeRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(SizeRule, Holds) {
    const RuleCase &c = GetParam();
    // Only the problem text is compared: a row with an empty problem expects the size rule to
    // hold.
    EXPECT_EQ(hgfhost::decodeItem(c.id, size(c.payload), data(c.payload)).problem, c.problem);
}

// Placed text needs its 8-byte head plus count characters, so count 2 wants 10 bytes; a negative
// count adds none. A text string needs 2 bytes of count, the characters and a zero: count 2 wants
// 5. A group is 12 bytes, or 12 + 32 = 44 when its last head word is 1, and the two have to agree.
// An unknown id has no rule to break, so its problem stays empty.
INSTANTIATE_TEST_SUITE_P(
    Table, SizeRule,
    ::testing::Values(
        RuleCase{"points: none", HGF_ITEM_POINTS, {}, ""},
        RuleCase{"points: two", HGF_ITEM_POINTS, words({1, 2, 3, 4}), ""},
        RuleCase{"points: a half point", HGF_ITEM_POINTS, words({1, 2, 3}),
                 "size 6 is not a multiple of 4"},
        RuleCase{"placed text: count chars", HGF_ITEM_PLACED_TEXT,
                 cat(words({0, 0, 0, 2}), Bytes{'a', 'b'}), ""},
        RuleCase{"placed text: count 0", HGF_ITEM_PLACED_TEXT, words({0, 0, 0, 0}), ""},
        RuleCase{"placed text: negative count", HGF_ITEM_PLACED_TEXT, words({0, 0, 0, -3}), ""},
        RuleCase{"placed text: a char short", HGF_ITEM_PLACED_TEXT,
                 cat(words({0, 0, 0, 2}), Bytes{'a'}), "size 9, expected 10"},
        RuleCase{"placed text: no head", HGF_ITEM_PLACED_TEXT, words({0, 0}),
                 "size 4, expected 8"},
        RuleCase{"text string", HGF_ITEM_TEXT_STRING, Bytes{2, 0, 'h', 'i', 0}, ""},
        RuleCase{"text string: no zero", HGF_ITEM_TEXT_STRING, Bytes{2, 0, 'h', 'i', 'x'},
                 "no terminating zero"},
        RuleCase{"text string: short", HGF_ITEM_TEXT_STRING, Bytes{2, 0, 'h'},
                 "size 3, expected 5"},
        RuleCase{"text string: nothing", HGF_ITEM_TEXT_STRING, {}, "size 0, expected 3"},
        RuleCase{"group without transform", HGF_ITEM_BEGIN_GROUP, words({12, 0, 0, 0, 0, 0}), ""},
        RuleCase{"group with transform", HGF_ITEM_BEGIN_GROUP,
                 cat(words({12, 0, 0, 0, 0, 1}), zeros(32)), ""},
        RuleCase{"group: count 1, no transform", HGF_ITEM_BEGIN_GROUP,
                 words({12, 0, 0, 0, 0, 1}), "size 12 with transform count 1"},
        RuleCase{"group: count 0, a transform", HGF_ITEM_BEGIN_GROUP,
                 cat(words({12, 0, 0, 0, 0, 0}), zeros(32)), "size 44 with transform count 0"},
        RuleCase{"group: cut short", HGF_ITEM_BEGIN_GROUP, words({12, 0, 0, 0, 0, 1, 0}),
                 "size 14, expected 44"},
        RuleCase{"unknown id", 0x999, Bytes{1}, ""}),
    caseName<RuleCase>);

TEST(SizeRules, ANullPayloadKeepsOnlySizeZero) {
    EXPECT_EQ(hgfhost::decodeItem(HGF_ITEM_PEN, 12, nullptr).problem, "null payload with size 12");
    EXPECT_TRUE(hgfhost::decodeItem(HGF_ITEM_END_GROUP, 0, nullptr).wellFormed());
    // An unknown id is told by known(), not by its problem, and stays unknown even with an empty
    // payload.
    EXPECT_FALSE(hgfhost::decodeItem(0x999, 0, nullptr).known());
}

TEST(Views, ReadFieldsLittleEndianAndOnlyWithinSize) {
    // A short pen: the width is there, the colour reads as 0.
    Bytes pen = words({2, 40});
    auto d = hgfhost::decodeItem(HGF_ITEM_PEN, size(pen), pen.data());
    EXPECT_EQ(std::get<HgfPen>(d.view).style, 2);
    EXPECT_EQ(std::get<HgfPen>(d.view).width, 40);
    EXPECT_EQ(std::get<HgfPen>(d.view).colour, 0u);

    // The 12-byte head is followed by a 32-byte transform: six words, with the offsets in the
    // fourth and fifth, then 20 zero bytes.
    Bytes group = cat(words({12, 1, 2, 3, 4, 1}), cat(words({0x0C, 0, 0, -5, 7, 0}), zeros(20)));
    auto g = std::get<hgfhost::GroupItem>(
        hgfhost::decodeItem(HGF_ITEM_BEGIN_GROUP, size(group), group.data()).view);
    ASSERT_TRUE(g.transform.has_value());
    EXPECT_EQ(g.transform->flags, 0x0C);
    EXPECT_EQ(g.transform->xOffset, -5);
    EXPECT_EQ(g.transform->yOffset, 7);

    // A placed text whose count is larger than its bytes gives the bytes there are.
    Bytes text = cat(words({0, 0, 0, 5}), Bytes{'a', 'b'});
    EXPECT_EQ(std::get<hgfhost::PlacedText>(
                  hgfhost::decodeItem(HGF_ITEM_PLACED_TEXT, size(text), text.data()).view)
                  .text,
              "ab");
}

TEST(Matrix, FlagsChooseTheFieldsAndRationalsCountIn128ths) {
    TransformRecord t{};
    t.flags = HGF_XF_XOFFSET | HGF_XF_M11 | HGF_XF_M12;
    t.xOffset = 10;
    t.yOffset = 99;             // its flag is clear
    t.m11 = 256u << 16 | 128;  // 2
    t.m12 = 64u << 16;         // denominator 0 counts as 128: 0.5
    t.m22 = 0;                 // its flag is clear: stays 1
    // m11 is 256/128 = 2 and lands in xx; m12 is 64/128 = 0.5 and lands in yx. Both are exact in
    // binary, so plain equality is enough. Fields whose flag is clear keep the identity's value.
    hgfhost::Matrix m = hgfhost::matrixOf(t);
    EXPECT_EQ(m.xx, 2);
    EXPECT_EQ(m.yx, 0.5);
    EXPECT_EQ(m.yy, 1);
    EXPECT_EQ(m.x0, 10);
    EXPECT_EQ(m.y0, 0);
    // The identity flag wins over the offset flag, although xOffset is still 10.
    t.flags = HGF_XF_IDENTITY | HGF_XF_XOFFSET;
    EXPECT_EQ(hgfhost::matrixOf(t).x0, 0);
}

// Writes every call as a word, for comparing whole sequences.
struct Log : hgfhost::ItemVisitor {
    // One string holds the calls in order, so a single comparison checks which calls came, their
    // order and their number.
    std::string calls;
    void add(const std::string &s) { calls += (calls.empty() ? "" : " ") + s; }

    void onSectionStart(int32_t type) override { add("start" + std::to_string(type)); }
    void onSectionName(std::string_view name) override { add("name:" + std::string(name)); }
    void onPalette(std::span<const hgfhost::PaletteEntry> e) override {
        add("palette" + std::to_string(e.size()));
    }
    void onSectionHeader(const SectionHeader &) override { add("header"); }
    void onSectionEnd() override { add("end"); }
    void onPen(const HgfPen &pen) override { add("pen" + std::to_string(pen.width)); }
    // Only x of the start and y of the end are kept: (1,2) to (3,4) logs as line1,4, enough to
    // show a swap of the two points.
    void onLine(HgfPoint a, HgfPoint b) override {
        add("line" + std::to_string(a.x) + "," + std::to_string(b.y));
    }
    void onPolyline(const hgfhost::Polyline &p) override {
        std::string s = p.closed() ? "polygon" : "polyline";
        for (const HgfPoint &q : p.points) s += ":" + std::to_string(q.x) + "," + std::to_string(q.y);
        add(s);
    }
    void onBeginGroup(const hgfhost::GroupItem &) override { add("group"); }
    void onEndGroup() override { add("/group"); }
    void onTextString(const hgfhost::TextString &t) override { add("'" + t.text + "'"); }
    void onUnknownItem(int32_t id, uint16_t, const uint8_t *, hgfhost::ItemPosition at) override {
        add("unknown" + std::to_string(id) + "@" + std::to_string(at.item));
    }
    void onMalformed(int32_t id, hgfhost::ItemPosition at, std::string_view why) override {
        add("malformed" + std::to_string(id) + "@" + std::to_string(at.section) + ":" +
            std::to_string(at.item) + "(" + std::string(why) + ")");
    }
};

struct Item {
    int32_t id;
    Bytes payload;
};

struct DispatchCase {
    const char *what;
    std::vector<Item> items;
    const char *calls;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, Calls) {
    Log log;
    hgfhost::ItemDispatcher d(log);
    // The 2 is the section number seen in positions such as @2:0. The dispatcher makes no start or
    // end call of its own, which is why the expected strings hold neither.
    d.startSection(2);
    for (const Item &it : GetParam().items) d.item(it.id, size(it.payload), data(it.payload));
    // Drops a point list that is still open; the row with a list open at the end expects no call
    // for it.
    d.endSection();
    EXPECT_EQ(log.calls, GetParam().calls);
}

// Style 0, width 7, a second width of 7 and colour 0: six words make the pen's full 12 bytes.
const Bytes kPen = words({0, 7, 7, 0, 0, 0});

// A begin-poly holds kind and count: kind 2 is a polygon, kinds 1 and 3 are polylines. The list is
// handed on at its end item or when another list begins. Malformed points are left out but keep
// their number, so that row gives a polyline with no points and the text string is still item 4.
// The logged ids are decimal: 257 is 0x101, 787 is 0x313, 2457 is 0x999.
INSTANTIATE_TEST_SUITE_P(
    Table, Dispatch,
    ::testing::Values(
        DispatchCase{"typed calls", {{HGF_ITEM_PEN, kPen}, {HGF_ITEM_LINE, words({1, 2, 3, 4})}},
                     "pen7 line1,4"},
        DispatchCase{"point batches gathered",
                     {{HGF_ITEM_BEGIN_POLY, words({2, 3})},
                      {HGF_ITEM_POINTS, words({1, 1, 2, 2})},
                      {HGF_ITEM_POINTS, words({3, 3})},
                      {HGF_ITEM_END_POLY, {}}},
                     "polygon:1,1:2,2:3,3"},
        DispatchCase{"a list left open ends at the next",
                     {{HGF_ITEM_BEGIN_POLY, words({1, 1})},
                      {HGF_ITEM_POINTS, words({1, 1})},
                      {HGF_ITEM_BEGIN_POLY, words({3, 1})},
                      {HGF_ITEM_POINTS, words({5, 5})},
                      {HGF_ITEM_END_POLY, {}}},
                     "polyline:1,1 polyline:5,5"},
        DispatchCase{"points outside a list and a list open at the end are not drawn",
                     {{HGF_ITEM_POINTS, words({9, 9})},
                      {HGF_ITEM_END_POLY, {}},
                      {HGF_ITEM_BEGIN_POLY, words({1, 1})},
                      {HGF_ITEM_POINTS, words({1, 1})}},
                     ""},
        DispatchCase{"malformed items get no typed call, once, by position",
                     {{HGF_ITEM_PEN, words({0, 7})},
                      {HGF_ITEM_BEGIN_POLY, words({1, 1})},
                      {HGF_ITEM_POINTS, Bytes{1, 0, 2}},
                      {HGF_ITEM_END_POLY, {}},
                      {HGF_ITEM_TEXT_STRING, Bytes{1, 0, 'a'}}},
                     "malformed257@2:0(size 4, expected 12) malformed787@2:2(size 3 is not a "
                     "multiple of 4) polyline malformed806@2:4(size 3, expected 4)"},
        DispatchCase{"unknown items are passed on with their place",
                     {{HGF_ITEM_BEGIN_GROUP, words({12, 0, 0, 0, 0, 0})},
                      {0x999, Bytes{1, 2}},
                      {HGF_ITEM_TEXT_STRING, Bytes{1, 0, 'a', 0}},
                      {HGF_ITEM_END_GROUP, {}}},
                     "group unknown2457@1 'a' /group"}),
    caseName<DispatchCase>);

// The reader numbers sections from 0 across the run and items from 0 in each section; the palette
// entries are held back and given as one call.
TEST(ItemReader, SectionsEndAtTheirBreaksAndNumberTheirItems) {
    Log log;
    hgfhost::ItemReader reader(log);
    SectionHeader header{};
    for (int section = 0; section < 2; ++section) {
        reader.onSectionStart(6);
        reader.onSectionName("one");
        reader.onPaletteStart();
        reader.onPaletteEntry(1, 2, 3);
        reader.onPaletteEntry(4, 5, 6);
        reader.onPaletteEnd();
        reader.onSectionHeader(header);
        reader.onAttributeItem(HGF_ITEM_PEN, 4, kPen.data());
        // A check break in the middle must leave the section open: the next item still gets number
        // 1.
        reader.onBreak(HGF_BREAK_CHECK);
        reader.onObjectItem(HGF_ITEM_END_GROUP, 1, kPen.data());
        // Both of these codes end a section, so the first pass ends with one and the second with
        // the other.
        reader.onBreak(section == 0 ? HGF_BREAK_SECTION : HGF_BREAK_DATA_END);
    }
    // Items outside a section are not passed on.
    reader.onObjectItem(HGF_ITEM_END_GROUP, 0, nullptr);
    EXPECT_EQ(log.calls,
              "start6 name:one palette2 header malformed257@0:0(size 4, expected 12) "
              "malformed783@0:1(size 1, expected 0) end "
              "start6 name:one palette2 header malformed257@1:0(size 4, expected 12) "
              "malformed783@1:1(size 1, expected 0) end");
    EXPECT_EQ(reader.sectionsEnded(), 2u);
    EXPECT_EQ(reader.malformedItems(), 4u);
}

TEST(ItemReader, ASectionLeftOpenEndsAtFinishOrTheNextStart) {
    Log log;
    hgfhost::ItemReader reader(log);
    reader.onSectionStart(6);
    // No break came before this start, so the reader has to supply the missing end itself.
    reader.onSectionStart(6);
    reader.onPaletteStart();
    reader.onPaletteEntry(1, 2, 3);
    // The palette was never ended, yet its one entry has to come out before the section's end.
    reader.finish();
    // A second finish has nothing left open and adds no call.
    reader.finish();
    EXPECT_EQ(log.calls, "start6 end start6 palette1 end");
}

// A transform of a quarter turn about the origin, then (dx, dy).
Bytes quarterTurn(int dx, int dy) {
    // flags, 2 reserved, offsets, reserved; m11 0, m22 0, m21 -1, m12 1.
    return cat(words({HGF_XF_XOFFSET | HGF_XF_YOFFSET | HGF_XF_M11 | HGF_XF_M22 | HGF_XF_M21 |
                          HGF_XF_M12,
                      0, 0, dx, dy, 0}),
               cat(cat(words({128, 0}), words({128, 0})),
                   cat(cat(words({128, -128}), words({128, 128})), words({0, 0}))));
}

TEST(DrawingBounds, TakeShapesThroughTheirTransforms) {
    struct Case {
        const char *what;
        std::vector<Item> items;
        double left, bottom, right, top;
    };
    const Bytes rect = words({10, 20, 30, 40});
    // The turn maps (x, y) to (-y, x), so the rectangle 10..30 by 20..40 becomes -40..-20 by
    // 10..30. In the turned group 100 is added to x, giving 60..80; the empty text at (0, 0) after
    // the group then pulls left and bottom to 0. In the next row the object's turn has to come
    // before the group's offset of 1000, giving 960..980; the other order would turn the offset
    // into y.
    const Case cases[] = {
        {"plain", {{HGF_ITEM_RECTANGLE, rect}}, 10, 20, 30, 40},
        {"in a turned group",
         {{HGF_ITEM_BEGIN_GROUP, cat(words({12, 0, 0, 0, 0, 1}), quarterTurn(100, 0))},
          {HGF_ITEM_RECTANGLE, rect},
          {HGF_ITEM_END_GROUP, {}},
          {HGF_ITEM_PLACED_TEXT, words({0, 0, 0, 0})}},
         0, 0, 100 - 20, 30},
        {"object transform then group offset",
         {{HGF_ITEM_TRANSFORM, cat(words({1}), quarterTurn(0, 0))},
          {HGF_ITEM_BEGIN_GROUP,
           cat(words({12, 0, 0, 0, 0, 1}),
               cat(words({HGF_XF_XOFFSET, 0, 0, 1000, 0, 0}), zeros(20)))},
          {HGF_ITEM_BEGIN_POLY, words({1, 2})},
          {HGF_ITEM_POINTS, words({10, 20, 30, 40})},
          {HGF_ITEM_END_POLY, {}}},
         1000 - 40, 10, 1000 - 20, 30},
        {"malformed and stray points do not count",
         {{HGF_ITEM_POINTS, words({500, 500})}, {HGF_ITEM_RECTANGLE, words({1, 2, 3})},
          {HGF_ITEM_LINE, rect}},
         10, 20, 30, 40},
    };
    for (const Case &c : cases) {
        hgfhost::DrawingBounds bounds;
        hgfhost::ItemDispatcher d(bounds);
        // Items go in without starting or ending a section, so the row with a point list closes it
        // with its own end item.
        for (const Item &it : c.items) d.item(it.id, size(it.payload), data(it.payload));
        const hgfhost::Bounds &b = bounds.bounds();
        ASSERT_TRUE(b.any) << c.what;
        EXPECT_EQ(b.left, c.left) << c.what;
        EXPECT_EQ(b.bottom, c.bottom) << c.what;
        EXPECT_EQ(b.right, c.right) << c.what;
        EXPECT_EQ(b.top, c.top) << c.what;
    }
}

}  // namespace
