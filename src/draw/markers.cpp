// Marker symbols: the small figure drawn at each data point of a marker set.
// Every line, rectangle and circle leaves its first corner in slot 0 of the
// point buffer (see EmitBox); the marker records keep their points from
// slot 10.
#include "draw/items.h"
#include "draw/symbols.h"
#include "base/host_calls.h"

namespace hgf {

namespace {

enum MarkerShape : uint16_t {
    kSmallSquare = 1,
    kPlus = 2,
    kAsterisk = 3,
    kSquare = 4,
    kCross = 5,
    kDiamond = 6,
    kTriangleUp = 7,
    kHourglass = 8,
    kCircle = 9,
    kTriangleDown = 10,
    kStar = 11,
    kCrossedSquare = 12,
    kBars = 13,
};

// The corners of one marker: the point and its offsets by the half size h
// and the quarter size q, each wrapped to 16 bits.
struct MarkerFrame {
    int16_t x, y;
    int16_t xmh, xph, ymh, yph;  // x - h, x + h, y - h, y + h
    int16_t xmq, xpq, ymq, ypq;  // x - q, x + q, y - q, y + q
};

MarkerFrame FrameAround(HgfPoint p, uint16_t size) {
    const int32_t h = size >> 1;
    const int32_t q = size >> 2;
    return {p.x,           p.y,           Sub16(p.x, h), Add16(p.x, h),
            Sub16(p.y, h), Add16(p.y, h), Sub16(p.x, q), Add16(p.x, q),
            Sub16(p.y, q), Add16(p.y, q)};
}

void Line(FilterProc &proc, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    EmitBox(proc, HGF_ITEM_LINE, x1, y1, x2, y2);
}

void Rect(FilterProc &proc, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    EmitBox(proc, HGF_ITEM_RECTANGLE, x1, y1, x2, y2);
}

}  // namespace

int16_t DrawMarker(uint16_t size, uint16_t shape, uint16_t slot,
                   FilterProc &proc) {
    if (shape < kSmallSquare || shape > kBars) return 0;
    // Slots 0 and 1 hold the last figure's corners, not a marker point, and
    // a slot outside the buffer holds none: neither is one the marker
    // records hand in.
    if (slot < 2 || slot >= kPointSlots) return 0;
    const MarkerFrame f = FrameAround(proc.points[slot], size);
    switch (shape) {
        case kSmallSquare: Rect(proc, f.xmq, f.ypq, f.xpq, f.ymq); break;
        case kPlus:
            Line(proc, f.xmh, f.y, f.xph, f.y);
            Line(proc, f.x, f.yph, f.x, f.ymh);
            break;
        case kAsterisk:
            Line(proc, f.xmh, f.y, f.xph, f.y);
            Line(proc, f.x, f.yph, f.x, f.ymh);
            Line(proc, f.xmh, f.ymh, f.xph, f.yph);
            Line(proc, f.xmh, f.yph, f.xph, f.ymh);
            break;
        case kSquare: Rect(proc, f.xmh, f.yph, f.xph, f.ymh); break;
        case kCross:
            Line(proc, f.xmh, f.ymh, f.xph, f.yph);
            Line(proc, f.xmh, f.yph, f.xph, f.ymh);
            break;
        case kDiamond:
            Line(proc, f.x, f.ymh, f.xph, f.y);
            Line(proc, f.x, f.yph, f.xph, f.y);
            Line(proc, f.x, f.yph, f.xmh, f.y);
            Line(proc, f.x, f.ymh, f.xmh, f.y);
            break;
        case kTriangleUp:
            Line(proc, f.x, f.yph, f.xph, f.ymh);
            Line(proc, f.xmh, f.ymh, f.xph, f.ymh);
            Line(proc, f.xmh, f.ymh, f.x, f.yph);
            break;
        case kHourglass:
            Line(proc, f.xmh, f.ymh, f.xph, f.yph);
            Line(proc, f.xmh, f.yph, f.xph, f.yph);
            Line(proc, f.xmh, f.yph, f.xph, f.ymh);
            Line(proc, f.xmh, f.ymh, f.xph, f.ymh);
            break;
        case kCircle:
            // Lower left corner first, unlike the rectangles.
            EmitBox(proc, HGF_ITEM_ELLIPSE, f.xmh, f.ymh, f.xph, f.yph);
            break;
        case kTriangleDown:
            Line(proc, f.x, f.ymh, f.xph, f.yph);
            Line(proc, f.xmh, f.yph, f.xph, f.yph);
            Line(proc, f.xmh, f.yph, f.x, f.ymh);
            break;
        case kStar:
            Line(proc, f.x, f.yph, f.xpq, f.ymh);
            Line(proc, f.xmh, f.ypq, f.xpq, f.ymh);
            Line(proc, f.xmh, f.ypq, f.xph, f.ypq);
            Line(proc, f.xmq, f.ymh, f.xph, f.ypq);
            Line(proc, f.xmq, f.ymh, f.x, f.yph);
            break;
        case kCrossedSquare:
            Rect(proc, f.xmh, f.yph, f.xph, f.ymh);
            Line(proc, f.xmh, f.yph, f.xph, f.ymh);
            Line(proc, f.xmh, f.ymh, f.xph, f.yph);
            break;
        case kBars:
            Rect(proc, f.xmq, f.yph, f.xpq, f.ymh);
            Rect(proc, f.xmh, f.ypq, f.xph, f.ymq);
            break;
        default: break;
    }
    return CallBreak(proc, HGF_BREAK_CHECK);
}

}  // namespace hgf
