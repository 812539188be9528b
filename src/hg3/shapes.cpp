// Ellipses, arcs, elliptic bands and rectangles of version 3.x charts.  The
// fill variant has been applied before these run.  Each record is one
// object: its items, then one break check.  Coordinates wrap at 16 bits.
#include "draw/items.h"
#include "hg3/records.h"
#include "base/reader.h"

namespace hgf {

namespace {


// The box of the ellipse with centre (cx, cy) and radii rx, ry.
struct EllipseBox {
    int16_t left, top, right, bottom;
};

EllipseBox BoxOf(const Frame &f) {
    const int16_t cx = f.I16(0);
    const int16_t cy = f.I16(2);
    const int16_t rx = f.I16(4);
    const int16_t ry = f.I16(6);
    return {Sub16(cx, rx), Add16(cy, ry), Add16(cx, rx), Sub16(cy, ry)};
}

constexpr uint16_t kRoundedKind = 3;
constexpr uint16_t kFirstBoxKind = 5;
constexpr uint16_t kLastBoxKind = 8;

void SendFace(FilterProc &proc, const HgfPoint (&face)[4]) {
    EmitBeginPoly(proc, 2, 4);
    for (int i = 0; i < 4; ++i) proc.points[i] = face[i];
    EmitPoints(proc, proc.points, 4);
    EmitNoPayload(proc, HGF_ITEM_END_POLY);
}

// A box drawn with depth d: its front, then the two faces that the depth
// shows, on the side the kind names.
void SendBox3D(FilterProc &proc, uint16_t kind, int16_t d, int16_t x1,
               int16_t y1, int16_t x2, int16_t y2) {
    const int16_t X1 = x1;
    const int16_t X2 = x2;
    const int16_t T = y1 > y2 ? y1 : y2;
    const int16_t B = y1 > y2 ? y2 : y1;
    EmitBox(proc, HGF_ITEM_RECTANGLE, X1, T, X2, B);
    const int16_t X1pd = Add16(X1, d), X1md = Sub16(X1, d);
    const int16_t X2pd = Add16(X2, d), X2md = Sub16(X2, d);
    const int16_t Tpd = Add16(T, d), Tmd = Sub16(T, d);
    const int16_t Bpd = Add16(B, d), Bmd = Sub16(B, d);
    switch (kind) {
        case 5:  // right and down
            SendFace(proc, {{X2, T}, {X2, B}, {X2pd, Bmd}, {X2pd, Tmd}});
            SendFace(proc, {{X1, B}, {X2, B}, {X2pd, Bmd}, {X1pd, Bmd}});
            break;
        case 6:  // right and up
            SendFace(proc, {{X2, T}, {X2, B}, {X2pd, Bpd}, {X2pd, Tpd}});
            SendFace(proc, {{X1, T}, {X2, T}, {X2pd, Tpd}, {X1pd, Tpd}});
            break;
        case 7:  // left and up
            SendFace(proc, {{X1, T}, {X1, B}, {X1md, Bpd}, {X1md, Tpd}});
            SendFace(proc, {{X1, T}, {X2, T}, {X2md, Tpd}, {X1md, Tpd}});
            break;
        default:  // 8: left and down
            SendFace(proc, {{X1, T}, {X1, B}, {X1md, Bmd}, {X1md, Tmd}});
            SendFace(proc, {{X2, B}, {X1, B}, {X1md, Bmd}, {X2md, Bmd}});
            break;
    }
}

}  // namespace

void DrawEllipseRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    // cx, cy, rx, ry
    uint8_t scratch[8];
    const EllipseBox b = BoxOf(EnterFrame(proc, 8, scratch));
    EmitBox(proc, HGF_ITEM_ELLIPSE, b.left, b.top, b.right, b.bottom);
    BreakCheck(call);
}

void DrawArcRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    // cx, cy, rx, ry, closure, start, end
    uint8_t scratch[14];
    const Frame f = EnterFrame(proc, 14, scratch);
    const EllipseBox b = BoxOf(f);
    const uint16_t closure = f.Word(8);
    const int16_t start = f.I16(10);
    const int16_t end = f.I16(12);
    const HgfArc arc{b.left, b.top, b.right, b.bottom, start, end};
    EmitArc(proc, closure == 0 ? HGF_ITEM_ARC : HGF_ITEM_CLOSED_ARC, arc);
    BreakCheck(call);
}

// The band between an arc and the same arc lowered by the depth, sent as one
// filled path: the arc, then the lowered arc run backwards.
void DrawBandRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    // cx, cy, rx, ry, start, end, depth
    uint8_t scratch[14];
    const Frame f = EnterFrame(proc, 14, scratch);
    const int16_t cx = f.I16(0);
    const int16_t cy = f.I16(2);
    const int16_t rx = f.I16(4);
    const int16_t ry = f.I16(6);
    const int16_t start = f.I16(8);
    const int16_t end = f.I16(10);
    const int16_t d = f.I16(12);
    const int16_t left = Sub16(cx, rx);
    const int16_t right = Add16(cx, rx);
    const int16_t top = Add16(cy, ry);
    const int16_t bottom = Sub16(cy, ry);
    EmitBeginPath(proc, left, cy, right, Sub16(bottom, d));
    EmitArc(proc, HGF_ITEM_ARC, HgfArc{left, top, right, bottom, start, end});
    EmitArc(proc, HGF_ITEM_REVERSE_ARC,
            HgfArc{left, Sub16(top, d), right, Sub16(bottom, d), end, start});
    EmitNoPayload(proc, HGF_ITEM_END_PATH);
    EmitDrawPath(proc, HGF_DRAW_PATH_FILL);
    BreakCheck(call);
}

void DrawRectangleRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    // kind, corner or depth, x1, y1, x2, y2
    uint8_t scratch[12];
    const Frame f = EnterFrame(proc, 12, scratch);
    const uint16_t kind = f.Word(0);
    const int16_t s = f.I16(2);
    const int16_t x1 = f.I16(4);
    const int16_t y1 = f.I16(6);
    const int16_t x2 = f.I16(8);
    const int16_t y2 = f.I16(10);
    if (kind == kRoundedKind) {
        EmitRoundRect(proc, x1, y1, x2, y2, s, s);
    } else if (kind >= kFirstBoxKind && kind <= kLastBoxKind) {
        SendBox3D(proc, kind, s, x1, y1, x2, y2);
    } else {
        EmitBox(proc, HGF_ITEM_RECTANGLE, x1, y1, x2, y2);
    }
    BreakCheck(call);
}

}  // namespace hgf
