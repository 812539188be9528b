// Floats read as scaled integers, and transforms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "harness.h"
#include "base/fixed.h"
#include "base/reader.h"

namespace {

using hgft::Bytes;

// A session whose byte getter reads `bytes` from offset 0.
struct FloatReader {
    explicit FloatReader(Bytes bytes) : s(std::move(bytes)) {
        // Open is not called here. Setting the stream and the byte getter by hand lets the reads
        // start at the first float, with no chart header in front.
        s.Proc().stream = static_cast<hgf::StreamBuffer *>(s.Handle());
        s.Proc().source.next = &hgf::GetStreamByte;
    }
    hgft::Session s;
};

Bytes Float(float f) {
    Bytes b;
    hgft::PutFloat(b, f);
    return b;
}

// The value is multiplied by 2 to the power of shift and cut towards zero: 0.01 with shift 7 is
// 1.28 and gives 1. Infinities and NaN give 0, but 1e10 and -1e10 both give 0x7FFFFFFF.
TEST(Fixed, ReadFixedTable) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float denormal = std::numeric_limits<float>::denorm_min();
    struct Case {
        float value;
        uint16_t shift;
        int32_t expected;
    } cases[] = {
        {1.0f, 0, 1},        {-1.0f, 0, -1},      {-2.5f, 0, -2},     {0.75f, 0, 0},
        {12.5f, 0, 12},      {100.0f, 0, 100},    {0.0f, 0, 0},       {-0.0f, 0, 0},
        {1.0f, 7, 128},      {0.5f, 7, 64},       {-0.25f, 7, -32},   {2.0f, 7, 256},
        {0.01f, 7, 1},       {inf, 0, 0},         {-inf, 7, 0},       {nan, 0, 0},
        {denormal, 7, 0},    {1e10f, 0, 0x7FFFFFFF}, {-1e10f, 0, 0x7FFFFFFF},
        // Magnitudes from 2^24 up to 2^31 are exact; 2^31 and beyond saturate.
        {16777216.0f, 0, 16777216}, {-100000000.0f, 0, -100000000},
        {2147483648.0f, 0, 0x7FFFFFFF},
        {16777216.0f, 7, 0x7FFFFFFF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " shift " << c.shift);
        FloatReader r(Float(c.value));
        EXPECT_EQ(hgf::ReadFixed(r.s.Proc(), c.shift), c.expected);
    }
}

// Past the end the getter still supplies filler bytes, so a float is formed and falls under the
// NaN rule.
TEST(Fixed, ReadFixedAtTheEndOfData) {
    FloatReader r({});
    EXPECT_EQ(hgf::ReadFixed(r.s.Proc()), 0);  // FF FF FF FF is a NaN
}

TEST(Fixed, ReadTransformTable) {
    // Prefilled into the matrix fields to show which ones ReadTransform leaves alone, as it does
    // where the entry matches the identity.
    constexpr uint32_t kOld = 0xDEADBEEF;
    struct Case {
        const char *what;
        // In file order: m11, m12, m21, m22, x, y. 513 times 128 is 0x10080, whose low 16 bits are
        // 0x0080, the same as for 1.
        float values[6];
        uint16_t flags;
        // A written entry has the value times 128 in its high half and 0x80 in its low half: -1
        // gives 0xFF800080.
        uint32_t m11, m12, m21, m22;
        int16_t x, y;
    } cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, 0, kOld, kOld, kOld, kOld, 0, 0},
        {"scale and offset", {2, 0, 0, 0.5f, 10, -20}, 0x3C, 0x01000080, kOld, kOld, 0x00400080, 10, -20},
        {"quarter turn", {0, 1, -1, 0, 0, 0}, 0xF0, 0x00000080, 0x00800080, 0xFF800080, 0x00000080, 0, 0},
        {"low 16 bits of 128 count as 1", {513, 0, 0, 1, 0, 0}, 0, kOld, kOld, kOld, kOld, 0, 0},
        {"offsets cut to 16 bits", {1, 0, 0, 1, 65536 + 5, 0}, 0x04, kOld, kOld, kOld, kOld, 5, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes;
        for (float v : c.values) hgft::PutFloat(bytes, v);
        FloatReader r(bytes);
        TransformRecord t;
        // Flags and offsets start at values that no case expects, because they must be written
        // even for the identity.
        t.flags = 0xFFFF;
        t.reserved1 = t.reserved2 = t.reserved3 = 0;
        t.xOffset = t.yOffset = 99;
        t.m11 = t.m12 = t.m21 = t.m22 = t.reserved4 = kOld;
        hgf::ReadTransform(t, r.s.Proc());
        EXPECT_EQ(t.flags, c.flags);
        EXPECT_EQ(t.m11, c.m11);
        EXPECT_EQ(t.m12, c.m12);
        EXPECT_EQ(t.m21, c.m21);
        EXPECT_EQ(t.m22, c.m22);
        EXPECT_EQ(t.xOffset, c.x);
        EXPECT_EQ(t.yOffset, c.y);
    }
}

}  // namespace
