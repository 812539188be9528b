// The bundled 3.x examples read to their end and draw what they are meant
// to show.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "hg3_fixture.h"

namespace {

// Reads each bundled chart through a whole filter session and counts the items the host received
// by id, against minimum counts for that file. Example builds the path from __FILE__ and returns
// empty bytes when the file cannot be opened, which the test catches before it starts a session.
hgft::Bytes Example(const char *name) {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../../examples" / name;
    std::ifstream in(path, std::ios::binary);
    return hgft::Bytes(std::istreambuf_iterator<char>(in), {});
}

struct ExampleCase {
    const char *file;
    std::map<int, int> atLeast;  // item id, how many
};

TEST(Hg3Examples, ReadToTheEndWithTheirShapes) {
    const ExampleCase cases[] = {
        {"pie.ch3", {{HGF_ITEM_CLOSED_ARC, 4}, {HGF_ITEM_REVERSE_ARC, 3},
                     {HGF_ITEM_TEXT_STRING, 5}}},
        {"lines.ch3", {{HGF_ITEM_BEGIN_POLY, 20}, {HGF_ITEM_ELLIPSE, 13},
                       {HGF_ITEM_LINE, 39}, {HGF_ITEM_TEXT_STRING, 15}}},
        {"slide.ch3", {{HGF_ITEM_TEXT_STRING, 6}, {HGF_ITEM_RECTANGLE, 2},
                       {HGF_ITEM_BEGIN_POLY, 2}}},
    };
    for (const ExampleCase &c : cases) {
        SCOPED_TRACE(c.file);
        const hgft::Bytes file = Example(c.file);
        ASSERT_FALSE(file.empty());
        hgft::Session s(file);
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll());
        EXPECT_EQ(s.recorder.Breaks().back(), HGF_BREAK_DATA_END);
        std::map<int, int> seen;
        for (const auto &item : s.recorder.Items()) ++seen[item.first];
        // An id that never arrived gets the count 0 from seen[id] and so fails against its
        // minimum. The hex format only affects the id in the failure message.
        for (const auto &[id, n] : c.atLeast) EXPECT_GE(seen[id], n) << std::hex << id;
        EXPECT_EQ(seen[HGF_ITEM_BEGIN_GROUP], seen[HGF_ITEM_END_GROUP]);
    }
}

}  // namespace
