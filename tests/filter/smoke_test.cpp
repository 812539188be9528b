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

namespace {

// A section start closes whatever group or picture the last section left
// open: a 2.x chart started after a stop inside a 3.x group reads its own
// records, not a phantom picture.
TEST(Sections, SectionStartResumesNothing) {
    Bytes f = {'F', 'a', 'l', 'c', 0, 0, 4, 0, 0, 0, 0, 0};
    Bytes page(21, 0);
    page[15] = 0x88;  // size 5000
    page[16] = 0x13;
    Record(f, 10, page);
    Record(f, 50, Bytes(7, 0));
    Record(f, 1, {});
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    StreamSaveData data{};
    data.insideGroup = 1;
    data.pictureDone = 0;
    data.pictureLength = 400;
    VwSetData(&data, s.ProcPtr());
    ASSERT_TRUE(s.ReadAll());
    EXPECT_EQ(s.Proc().save.insideGroup, 0u);
    EXPECT_EQ(s.Proc().bulletCode, 250);  // the record after the header was read
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
}

}  // namespace
