// Special symbols: the bullets of 2.x charts and the symbol codes of 3.x
// text, small figures in the text colour in the cell whose upper left corner
// is (x, y) and whose height is the size.
#include "draw/items.h"
#include "draw/symbols.h"
#include "base/host_calls.h"

namespace hgf {

namespace {

constexpr uint16_t kTriangle = 249;
constexpr uint16_t kDot = 250;
constexpr uint16_t kCheck = 251;
constexpr uint16_t kDash = 253;
constexpr uint16_t kSquare = 254;

}  // namespace

void DrawSpecialSymbol(int16_t x, int16_t y, uint16_t code, uint16_t size,
                       ColourRef colour, FilterProc &proc) {
    const uint32_t s = size;
    const auto h = static_cast<int32_t>(s >> 1);
    const auto q = static_cast<int32_t>(s >> 2);
    const auto e = static_cast<int32_t>(s >> 3);
    const auto t = static_cast<int32_t>((3 * s) >> 2);
    const auto e3 = static_cast<int32_t>((3 * s) >> 3);
    const auto e5 = static_cast<int32_t>((5 * s) >> 3);
    const auto e7 = static_cast<int32_t>((7 * s) >> 3);

    proc.brush.style = HGF_BRUSH_SOLID;
    proc.brush.colour = colour;
    EmitBrush(proc);
    proc.pen.colour = colour;
    EmitPen(proc);

    switch (code) {
        case kTriangle:
            EmitBeginPoly(proc, 2, 3);
            proc.points[0] = {x, Sub16(y, q)};
            proc.points[1] = {Add16(x, h), Sub16(y, h)};
            proc.points[2] = {x, Sub16(y, t)};
            EmitPoints(proc, proc.points, 3);
            EmitNoPayload(proc, HGF_ITEM_END_POLY);
            break;
        case kDot:
            EmitBox(proc, HGF_ITEM_ELLIPSE, Add16(x, h), Sub16(y, h), Add16(x, t),
                    Sub16(y, t));
            break;
        case kCheck:
            EmitBox(proc, HGF_ITEM_LINE, Add16(x, q), Sub16(y, h), Add16(x, h),
                    Sub16(y, static_cast<int32_t>(s)));
            EmitBox(proc, HGF_ITEM_LINE, Add16(x, static_cast<int32_t>(s)), y,
                    Add16(x, h), Sub16(y, static_cast<int32_t>(s)));
            break;
        case kDash:
            EmitBox(proc, HGF_ITEM_RECTANGLE, Add16(x, e), Sub16(y, e3),
                    Add16(x, e7), Sub16(y, e5));
            break;
        case kSquare:
            EmitBox(proc, HGF_ITEM_RECTANGLE, Add16(x, q), Sub16(y, q), Add16(x, t),
                    Sub16(y, t));
            break;
        default: break;  // 252 and every other code draw nothing
    }
    CallBreak(proc, HGF_BREAK_CHECK);
}

}  // namespace hgf
