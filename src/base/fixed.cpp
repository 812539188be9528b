#include "base/fixed.h"

#include "base/reader.h"

namespace hgf {

int32_t FixedFromBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                       uint16_t scaleShift) {
    const int biased = ((b3 & 0x7F) << 1) | (b2 >> 7);
    if (biased == 0 || biased == 255) return 0;  // zero, denormals, inf, NaN
    const auto e = static_cast<int16_t>(biased - 127 + static_cast<int16_t>(scaleShift));
    if (e > 31) return 0x7FFFFFFF;
    if (e < 0) return 0;
    const uint32_t m = (static_cast<uint32_t>(b2 | 0x80) << 16) |
                       (static_cast<uint32_t>(b1) << 8) | b0;
    // Exact for e up to 23; beyond, the significand moves left, which is
    // exact for every float and stays below 2^32 for e <= 31.
    uint32_t magnitude = e <= 23 ? m >> (23 - e) : m << (e - 23);
    if (magnitude > 0x7FFFFFFFu) magnitude = 0x7FFFFFFFu;
    const auto value = static_cast<int32_t>(magnitude);
    return (b3 & 0x80) != 0 ? -value : value;
}

int32_t ReadFixed(FilterProc &proc, uint16_t scaleShift) {
    uint8_t scratch[4];
    const uint8_t *b = EnterFrame(proc, 4, scratch).bytes;
    return FixedFromBytes(b[0], b[1], b[2], b[3], scaleShift);
}

namespace {

constexpr uint16_t kMatrixShift = 7;

// A float of a frame, as ReadFixed converts it.
int32_t FixedAt(const Frame &f, uint32_t at, uint16_t scaleShift) {
    return FixedFromBytes(f.Byte(at), f.Byte(at + 1), f.Byte(at + 2), f.Byte(at + 3), scaleShift);
}

// One matrix value, times 128, as its low 16 bits.
uint16_t ScaledAt(const Frame &f, uint32_t at) {
    return static_cast<uint16_t>(static_cast<uint32_t>(FixedAt(f, at, kMatrixShift)));
}

uint32_t Rational(uint16_t numerator) {
    return (static_cast<uint32_t>(numerator) << 16) | 128u;
}

}  // namespace

// Six floats: the matrix a, b, c, d (times 128), then the offsets x, y.
void ReadTransform(TransformRecord &t, FilterProc &proc) {
    uint8_t scratch[24];
    const Frame f = EnterFrame(proc, 24, scratch);
    t.flags = 0;
    const uint16_t a = ScaledAt(f, 0);
    if (a != 128) { t.flags |= HGF_XF_M11; t.m11 = Rational(a); }
    const uint16_t b = ScaledAt(f, 4);
    if (b != 0) { t.flags |= HGF_XF_M12; t.m12 = Rational(b); }
    const uint16_t c = ScaledAt(f, 8);
    if (c != 0) { t.flags |= HGF_XF_M21; t.m21 = Rational(c); }
    const uint16_t d = ScaledAt(f, 12);
    if (d != 128) { t.flags |= HGF_XF_M22; t.m22 = Rational(d); }
    const auto x = static_cast<uint16_t>(static_cast<uint32_t>(FixedAt(f, 16, 0)));
    t.xOffset = static_cast<int16_t>(x);
    if (x != 0) t.flags |= HGF_XF_XOFFSET;
    const auto y = static_cast<uint16_t>(static_cast<uint32_t>(FixedAt(f, 20, 0)));
    t.yOffset = static_cast<int16_t>(y);
    if (y != 0) t.flags |= HGF_XF_YOFFSET;
}

}  // namespace hgf
