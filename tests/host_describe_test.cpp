// The words the dump uses for items and events.
#include <string>

#include <gtest/gtest.h>

#include "hgfhost/describe.h"
#include "support/test_support.h"

namespace {

using hgftest::Bytes;
using hgftest::words;

struct ItemCase {
    int32_t id;
    Bytes payload;
    const char *text;
};

// Gives the low byte first, as the payloads store it: 0x01000007 becomes 07 00 00 01.
Bytes u32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}
// Takes a by value so the joined bytes can be returned without touching the caller's.
Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class Items : public ::testing::TestWithParam<ItemCase> {};

TEST_P(Items, ReadAsWords) {
    const ItemCase &c = GetParam();
    // An empty payload is passed as null with size 0, so the end-group row also covers the null
    // pointer.
    EXPECT_EQ(hgfhost::describeItemText(c.id, static_cast<uint16_t>(c.payload.size()),
                                        c.payload.empty() ? nullptr : c.payload.data()),
              c.text);
}

// The top byte of a colour picks its form: 0x01000007 is palette entry 7, and 0x021E140A is
// matched and prints #0a141e because red is the lowest byte. Matrix entries hold the numerator in
// the high half, so 256 << 16 | 128 prints 256/128. A pen of 4 bytes still prints its fields, with
// those beyond the payload as zero, then the size problem and the raw bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, Items,
    ::testing::Values(
        ItemCase{HGF_ITEM_PEN, cat(words({0, 40, 40, 0}), u32(0x01000007)),
                 "pen style=solid width=40 colour=palette[7]"},
        ItemCase{HGF_ITEM_PEN, cat(words({5, 20, 20, 0}), u32(0x00FFFFFF)),
                 "pen style=none width=20 colour=#ffffff"},
        ItemCase{HGF_ITEM_BRUSH, cat(cat(words({2, 0}), u32(0x021E140A)), words({4, 0})),
                 "brush style=hatched colour=matched#0a141e hatch=cross"},
        ItemCase{HGF_ITEM_BACKGROUND_MODE, words({2}), "background-mode mode=opaque"},
        ItemCase{HGF_ITEM_BEGIN_GROUP, words({12, 10, 220, 110, 20, 0}),
                 "begin-group box=(10,220)-(110,20) transform=none"},
        ItemCase{HGF_ITEM_BEGIN_GROUP,
                 cat(cat(words({12, 10, 220, 110, 20, 1}), words({0x3C, 0, 0, 5, -7, 0})),
                     cat(cat(u32(256u << 16 | 128), u32(128u << 16 | 128)),
                         cat(cat(u32(128), u32(128)), u32(0)))),
                 "begin-group box=(10,220)-(110,20) transform=(flags=0x3c offset=(5,-7) "
                 "m11=256/128 m22=128/128 m21=0/128 m12=0/128)"},
        ItemCase{HGF_ITEM_END_GROUP, {}, "end-group"},
        ItemCase{HGF_ITEM_LINE, words({1, 2, 3, -4}), "line from=(1,2) to=(3,-4)"},
        ItemCase{HGF_ITEM_POINTS, words({1, 2, 3, 4, 5, 6}), "points n=3 (1,2) (3,4) (5,6)"},
        ItemCase{HGF_ITEM_BEGIN_POLY, words({2, 5}), "begin-poly kind=2 shape=polygon count=5"},
        ItemCase{HGF_ITEM_PLACED_TEXT, cat(words({100, 200, 6 | 8, 5}), Bytes{'H', 'e', 'l', 'l', 'o'}),
                 "placed-text at=(100,200) align=centre anchor=bottom text=\"Hello\""},
        ItemCase{HGF_ITEM_TEXT_STRING, Bytes{0, 0, 0}, "text-string text=\"\""},
        ItemCase{HGF_ITEM_TEXT_STRING, Bytes{2, 0, 'a', '"', 0}, "text-string text=\"a\\\"\""},
        ItemCase{HGF_ITEM_PEN, words({0, 40}),
                 "pen style=solid width=40 width2=0 colour=#000000 malformed=\"size 4, "
                 "expected 12\" bytes=00002800"},
        ItemCase{HGF_ITEM_END_POLY, Bytes{1}, "end-poly malformed=\"size 1, expected 0\" bytes=01"},
        ItemCase{0x999, Bytes{0xAB}, "item-0x999 malformed=\"unknown item\" bytes=ab"}));

// With no bytes to read, no field is printed, only the problem and an empty bytes list.
TEST(Items, ANullPayloadWithASizeIsMalformed) {
    EXPECT_EQ(hgfhost::describeItemText(HGF_ITEM_PEN, 12, nullptr),
              "pen malformed=\"null payload with size 12\" bytes=");
}

// The formatter keeps the entry count between calls, so one formatter has to see the events in
// order.
TEST(Events, PaletteEntriesAreNumberedFromEachPaletteStart) {
    hgfhost::EventFormatter f;
    hgfhost::Event start;
    start.kind = hgfhost::EventKind::PaletteStart;
    hgfhost::Event entry;
    entry.kind = hgfhost::EventKind::PaletteEntry;
    entry.red = entry.green = entry.blue = 255;
    EXPECT_EQ(f.text(start), "palette-start");
    EXPECT_EQ(f.text(entry), "palette-entry 0: 255,255,255");
    EXPECT_EQ(f.text(entry), "palette-entry 1: 255,255,255");
    // Called for its effect alone: it sets the entry number back to 0.
    f.text(start);
    EXPECT_EQ(f.text(entry), "palette-entry 0: 255,255,255");
}

TEST(Events, SectionHeaderAndJson) {
    // The second to fifth values print as the corners (0,10760) and (13925,0).
    SectionHeader h{20, 0, 10760, 13925, 0, 2978, 2978, 6, 0};
    EXPECT_EQ(hgfhost::describeSectionHeader(h), "extents=(0,10760)-(13925,0) background=#000000");
    hgfhost::EventFormatter f;
    // The vector from words({1}) is gone once this statement ends, so the json call below needs
    // the event to own its bytes.
    hgfhost::Event item = hgfhost::makeItemEvent(hgfhost::EventKind::AttributeItem,
                                                 HGF_ITEM_BACKGROUND_MODE, 2, words({1}).data());
    // The 7 passed here comes out as seq. Id 263 is 0x107, and the bytes 01 00 read as mode 1,
    // transparent.
    EXPECT_EQ(f.json(item, 7),
              "{\"seq\":7,\"call\":\"attribute-item\",\"routine\":53,\"id\":263,\"idHex\":"
              "\"0x107\",\"item\":\"background-mode\",\"size\":2,\"hex\":\"0100\",\"fields\":"
              "{\"mode\":\"transparent\"}}");
    // Stored bytes: one code point per byte; quotes, backslashes and
    // control characters escaped.
    EXPECT_EQ(hgfhost::jsonLine(hgfhost::storedBytes("a\"\\\n\xE9"), true),
              "\"a\\\"\\\\\\n\\u00e9\"");
}

// Text that is valid UTF-8 goes out alone. Otherwise each bad byte becomes U+FFFD and a second
// key, the first plus Bytes, holds the whole original text in hex.
TEST(Json, HostTextThatIsNotUtf8KeepsItsBytesBesideIt) {
    struct Case {
        std::string text;
        const char *line;
    };
    // ED A0 80 gives three replacement characters, not one.
    const Case cases[] = {
        {"Pr\xC3\xA4sentationen", "{\"path\":\"Pr\xC3\xA4sentationen\"}"},
        {"a\"b\\c", "{\"path\":\"a\\\"b\\\\c\"}"},
        {"Pr\xE4s", "{\"path\":\"Pr\xEF\xBF\xBDs\",\"pathBytes\":\"5072e473\"}"},
        // A surrogate's encoding and an overlong form are not UTF-8 either.
        {"\xED\xA0\x80", "{\"path\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\",\"pathBytes\":\"eda080\"}"},
        {"\xC0\xAF", "{\"path\":\"\xEF\xBF\xBD\xEF\xBF\xBD\",\"pathBytes\":\"c0af\"}"},
    };
    for (const Case &c : cases) {
        hgfhost::Json j = hgfhost::Json::object();
        hgfhost::putHostText(j, "path", c.text);
        EXPECT_EQ(hgfhost::jsonLine(j), c.line) << c.text;
    }
}

}  // namespace
