// Fill attributes of filled version 3.x shapes.  The low four bits of a
// shape record's type choose how the current brush is adjusted before the
// shape is drawn; a hatched brush also tells the host its background.
#include "hg3/fill.h"

#include "draw/items.h"

namespace hgf {

namespace {

constexpr uint16_t kHollow = 0;     // outline only
constexpr uint16_t kSolid = 1;      // filled with the fill colour
constexpr uint16_t kAlternate = 8;  // filled with the alternate fill colour

}  // namespace

void ApplyFillVariant(uint16_t variant, FilterProc &proc) {
    switch (variant) {
        case kHollow: proc.brush.style = HGF_BRUSH_HOLLOW; break;
        case kSolid: proc.brush.style = HGF_BRUSH_SOLID; break;
        case kAlternate:
            proc.brush.style = HGF_BRUSH_SOLID;
            proc.brush.colour = proc.altFillColour;
            break;
        default: break;  // the style of the last fill pattern record stays
    }
    if (proc.brush.style == HGF_BRUSH_HATCHED) {
        // The fill colour paints behind the hatch, which is drawn in the
        // pattern colour.  The brush keeps the pattern colour afterwards, so
        // a later hatched shape without a new fill colour gets it as its
        // background too.
        EmitBackgroundMode(proc, HGF_BK_OPAQUE);
        EmitBackgroundColour(proc, proc.brush.colour);
        proc.brush.colour = proc.patternColour;
    } else {
        EmitBackgroundMode(proc, HGF_BK_TRANSPARENT);
    }
    EmitBrush(proc);
}

}  // namespace hgf
