/*
 * Draws special symbols into fresh sessions and checks the items that reach the recorder. Each
 * table row gives a position, code and size, then the item ids and 16-bit words expected after the
 * brush and pen. Codes that draw no shape still set both and still end in break 10.
 */
#include <gtest/gtest.h>

#include "draw/symbols.h"
#include "harness.h"

namespace {

using hgft::Bytes;

struct SymbolCase {
    const char *what;
    uint16_t code;
    uint16_t size;
    int16_t x, y;
    std::vector<int> ids;               // items after brush and pen
    std::vector<std::vector<int16_t>> payloads;
};

// The bytes are read in the machine's own byte order, and an odd last byte is dropped.
std::vector<int16_t> Words(const Bytes &b) {
    std::vector<int16_t> w(b.size() / 2);
    if (!w.empty()) std::memcpy(w.data(), b.data(), w.size() * 2);
    return w;
}

TEST(SpecialSymbol, ItemsPerCode) {
    // With size 7 the dash gives 0, -2, 6, -4: 7*1/8, 7*3/8, 7*7/8 and 7*5/8, each truncated after
    // multiplying. Dividing first would give 7/8 = 0 and flatten it all.
    const SymbolCase cases[] = {
        {"square", 254, 1000, 0, 0, {0x309}, {{250, -250, 750, -750}}},
        {"dash", 253, 1000, 0, 0, {0x309}, {{125, -375, 875, -625}}},
        {"check", 251, 1000, 100, 2000, {0x305, 0x305},
         {{350, 1500, 600, 1000}, {1100, 2000, 600, 1000}}},
        {"dash eighths from products", 253, 7, 0, 0, {0x309}, {{0, -2, 6, -4}}},
        {"triangle", 249, 8, 0, 0, {0x307, 0x313, 0x308},
         {{2, 3}, {0, -2, 4, -4, 0, -6}, {}}},
        {"dot", 250, 8, 0, 0, {0x303}, {{4, -4, 6, -6}}},
        {"never set", 0, 1000, 0, 0, {}, {}},
        {"none", 252, 1000, 0, 0, {}, {}},
    };
    for (const SymbolCase &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s({});
        hgf::DrawSpecialSymbol(c.x, c.y, c.code, c.size, 0x02FFFFFF, s.Proc());
        auto items = s.recorder.Items();
        ASSERT_EQ(items.size(), c.ids.size() + 2);
        EXPECT_EQ(items[0].first, 0x102);
        EXPECT_EQ(items[1].first, 0x101);
        EXPECT_EQ(hgft::ItemAs<HgfPen>(HGF_ITEM_PEN, items[1].second).colour, 0x02FFFFFFu);
        for (size_t i = 0; i < c.ids.size(); ++i) {
            EXPECT_EQ(items[i + 2].first, c.ids[i]);
            EXPECT_EQ(Words(items[i + 2].second), c.payloads[i]);
        }
        EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{10});
        EXPECT_EQ(s.Proc().brush.style, HGF_BRUSH_SOLID);
        EXPECT_EQ(s.Proc().brush.colour, 0x02FFFFFFu);
    }
}

}  // namespace
