#include <gtest/gtest.h>

#include "harness.h"

namespace {

using hgft::Bytes;

Bytes Chart3Start() {
    Bytes b = {'H', 'G', 'B', '3', 0, 0, 4, 0, 0, 0, 0, 0};
    return b;
}

void Record(Bytes &b, uint16_t type, const Bytes &body) {
    hgft::PutU16(b, type);
    hgft::PutU16(b, static_cast<uint16_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}

TEST(Smoke, MinimalChart3ReadsToBreak2) {
    Bytes f = Chart3Start();
    Bytes start;
    for (int v : {10, 20, 110, 220}) hgft::PutI16(start, static_cast<int16_t>(v));
    Record(f, 516, start);
    Bytes group;
    for (int v : {10, 20, 110, 220}) hgft::PutI16(group, static_cast<int16_t>(v));
    group.resize(group.size() + 8);
    Record(f, 612, group);
    Record(f, 0x1FFF, {});
    Record(f, 1, {});
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    auto items = s.recorder.Items();
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(items[0].first, 0x107);
    EXPECT_EQ(items[1].first, 0x101);
    EXPECT_EQ(items[2].first, 0x30E);
    EXPECT_EQ(items[2].second.size(), 12u);
    EXPECT_EQ(items[3].first, 0x30F);
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
}

}  // namespace
