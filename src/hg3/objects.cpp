// The object record interpreter: the records inside a version 3.x group.
// Attribute records change the current pen, brush, colours, fill switch and
// object transform; shape and text records become vector items, each drawn
// object followed by a break check.  Recognised records read exactly their
// fields: the next record header is read right after them, whatever the body
// length says.  Only the wrapper, the text record, the end records and
// unrecognised types use the body length.
#include "hg3/objects.h"

#include "hg3/fill.h"
#include "draw/items.h"
#include "base/host_calls.h"
#include "base/fixed.h"
#include "hg3/records.h"
#include "base/reader.h"

namespace hgf {

namespace {

enum RecordType : uint16_t {
    kWrapper = 0x0266,
    kEllipse = 0x1020,      // + fill variant 0, 1, 2, 7, 8
    kArc = 0x1030,          // + fill variant
    kBand = 0x1040,         // + fill variant
    kPolyline1 = 0x1050,
    kPolygon2 = 0x1060,     // + fill variant
    kRectangle = 0x1070,    // + fill variant
    kPolyline3 = 0x1080,
    kPolygon4 = 0x1090,     // + fill variant
    kMarker = 0x10A0,       // and 0x10A1
    kText = 0x10B0,
    kLineColour = 0x1100,
    kFillColour = 0x110B,
    kPatternColour = 0x110C,
    kAltFillColour = 0x1110,
    kLineWidth = 0x1120,
    kLineStyle = 0x112B,
    kFillSwitch = 0x112D,
    kFillPattern = 0x112E,
    kObjectTransform = 0x1160,
    kEndOfGroup = 0x1FFF,
};

constexpr uint16_t kPenWidthOnEntry = 20;

// The five fill variants a filled shape's type may carry in its low bits.
#define HGF_FILLED(base) \
    case (base) + 0: case (base) + 1: case (base) + 2: case (base) + 7: case (base) + 8

uint16_t FillVariant(uint16_t type) { return type & 0x000F; }

// A pen with no line gets a solid one as soon as a record gives it a line
// colour, a width, a style or the fill switch.
void ApplyNoneRule(FilterProc &proc) {
    if (proc.pen.style == HGF_PEN_NONE) proc.pen.style = HGF_PEN_SOLID;
}

void SetLineColour(ObjectCall &call) {
    FilterProc &proc = call.proc;
    proc.pen.colour = DecodeColourRef(proc);
    ApplyNoneRule(proc);
    EmitPen(proc);
}

void SetFillColour(ObjectCall &call) {
    call.proc.brush.colour = DecodeColourRef(call.proc);
}

void SetPatternColour(ObjectCall &call) {
    call.proc.patternColour = DecodeColourRef(call.proc);
}

void SetAltFillColour(ObjectCall &call) {
    FilterProc &proc = call.proc;
    SkipBytes(4, proc);
    proc.altFillColour = DecodeColourRef(proc);
    SkipBytes(2, proc);
}

void SetLineWidth(ObjectCall &call) {
    FilterProc &proc = call.proc;
    const auto width = static_cast<int16_t>(ReadWord(proc));
    proc.pen.width = width;
    proc.pen.width2 = width;
    ApplyNoneRule(proc);
    EmitPen(proc);
}

// The values below come from tables rather than switches: a chart's
// styles and patterns change from object to object with no pattern a
// branch predictor could follow, and a jump that misses costs more than
// the rest of the record.
void SetLineStyle(ObjectCall &call) {
    FilterProc &proc = call.proc;
    static constexpr uint16_t kStyles[3] = {HGF_PEN_SOLID, HGF_PEN_DOTTED, HGF_PEN_DASHED};
    const uint16_t v = ReadWord(proc);
    proc.pen.style = kStyles[v < 3 ? v : 0];
    EmitPen(proc);
}

void SetFillSwitch(ObjectCall &call) {
    call.fillOn = ReadWord(call.proc) != 0;
    ApplyNoneRule(call.proc);
}

// Patterns 1 to 10 hatch, 11 is hollow, 0 and 12 or more are solid; the
// hatch changes only with a hatched pattern.
void SetFillPattern(ObjectCall &call) {
    struct Pattern {
        uint16_t style;
        uint16_t hatch;
    };
    static constexpr Pattern kPatterns[13] = {
        {HGF_BRUSH_SOLID, 0},
        {HGF_BRUSH_HATCHED, HGF_HATCH_BDIAGONAL},
        {HGF_BRUSH_HATCHED, HGF_HATCH_CROSS},
        {HGF_BRUSH_HATCHED, HGF_HATCH_FDIAGONAL},
        {HGF_BRUSH_HATCHED, HGF_HATCH_CROSS},
        {HGF_BRUSH_HATCHED, HGF_HATCH_VERTICAL},
        {HGF_BRUSH_HATCHED, HGF_HATCH_DIAGCROSS},
        {HGF_BRUSH_HATCHED, HGF_HATCH_HORIZONTAL},
        {HGF_BRUSH_HATCHED, HGF_HATCH_CROSS},
        {HGF_BRUSH_HATCHED, HGF_HATCH_FDIAGONAL},
        {HGF_BRUSH_HATCHED, HGF_HATCH_BDIAGONAL},
        {HGF_BRUSH_HOLLOW, 0},
        {HGF_BRUSH_SOLID, 0},
    };
    HgfBrush &brush = call.proc.brush;
    const uint16_t v = ReadWord(call.proc);
    const Pattern &p = kPatterns[v < 13 ? v : 12];
    brush.style = p.style;
    brush.hatch = p.style == HGF_BRUSH_HATCHED ? p.hatch : brush.hatch;
}

void SetObjectTransform(ObjectCall &call) {
    ReadTransform(call.proc.objectTransform, call.proc);
    EmitTransform(call.proc, call.proc.objectTransform);
}

// Closes the group: the object transform returns to the identity, the
// inside-group flag clears and the end group item goes out.
void EndGroup(ObjectCall &call) {
    FilterProc &proc = call.proc;
    if (proc.objectTransform.flags != HGF_XF_IDENTITY) {
        proc.objectTransform.flags = HGF_XF_IDENTITY;
        EmitTransform(proc, proc.objectTransform);
    }
    SetResume(proc, kResumeAtRecord);
    EmitNoPayload(proc, HGF_ITEM_END_GROUP);
    SkipBytes(call.length, proc);
}

void HandleRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    switch (call.type) {
        case kWrapper: break;  // its records follow as if at group level
        HGF_FILLED(kEllipse):
            ApplyFillVariant(FillVariant(call.type), proc);
            DrawEllipseRecord(call);
            break;
        HGF_FILLED(kArc):
            ApplyFillVariant(FillVariant(call.type), proc);
            DrawArcRecord(call);
            break;
        HGF_FILLED(kBand):
            ApplyFillVariant(FillVariant(call.type), proc);
            DrawBandRecord(call);
            break;
        case kPolyline1: DrawPolylineRecord(call, 1); break;
        HGF_FILLED(kPolygon2):
            ApplyFillVariant(FillVariant(call.type), proc);
            DrawPolygonRecord(call, 2);
            break;
        HGF_FILLED(kRectangle):
            ApplyFillVariant(FillVariant(call.type), proc);
            DrawRectangleRecord(call);
            break;
        case kPolyline3: DrawPolylineRecord(call, 3); break;
        HGF_FILLED(kPolygon4):
            ApplyFillVariant(FillVariant(call.type), proc);
            DrawPolygonRecord(call, 4);
            break;
        case kMarker:
        case kMarker + 1: DrawMarkerRecord(call); break;
        case kText: DrawTextRecord(call); break;
        case kLineColour: SetLineColour(call); break;
        case kFillColour: SetFillColour(call); break;
        case kPatternColour: SetPatternColour(call); break;
        case kAltFillColour: SetAltFillColour(call); break;
        case kLineWidth: SetLineWidth(call); break;
        case kLineStyle: SetLineStyle(call); break;
        case kFillSwitch: SetFillSwitch(call); break;
        case kFillPattern: SetFillPattern(call); break;
        case kObjectTransform: SetObjectTransform(call); break;
        case kEndOfGroup: EndGroup(call); break;
        case kEndOfData:
            call.result = 1;
            EndGroup(call);
            break;
        default: SkipBytes(call.length, proc); break;
    }
}

#undef HGF_FILLED

}  // namespace

void BreakCheck(ObjectCall &call) {
    call.result = static_cast<uint16_t>(CallBreak(call.proc, HGF_BREAK_CHECK));
}

ColourRef DecodeColourRef(FilterProc &proc) {
    uint8_t scratch[4];
    return ColourFromBytes(proc, EnterFrame(proc, 4, scratch).bytes);
}

ColourRef ColourFromBytes(const FilterProc &proc, const uint8_t *bytes) {
    const uint8_t k = bytes[0];
    const uint8_t red = bytes[1];
    const uint8_t green = bytes[2];
    const uint8_t blue = bytes[3];
    if (k == 0) return 0x02000000u;
    if (k == 0xFF) return 0x02000000u | HGF_RGB(red, green, blue);
    // A palette of 65536 entries wraps the u16 count to 0; reducing modulo
    // 65536 then leaves every index as it is (and never divides by 0).
    // Most indices are below twice the count: the count is taken off
    // those at or above it with a mask rather than a branch (charts mix
    // indices on both sides of it), and only the rest divide.
    const uint32_t count = proc.paletteCount == 0 ? 0x10000u : proc.paletteCount;
    const uint32_t index = static_cast<uint32_t>(k) - 1u;
    uint32_t reduced = index - (count & (0u - static_cast<uint32_t>(index >= count)));
    if (reduced >= count) [[unlikely]] reduced %= count;
    return HGF_PALETTE_INDEX(reduced);
}

uint16_t ReadObjectRecords(FilterProc &proc) {
    // Re-entry after a break starts here too: the widths go back to 20 and
    // the fill switch back on; the rest of the drawing state stays.
    proc.pen.width = kPenWidthOnEntry;
    proc.pen.width2 = kPenWidthOnEntry;
    ObjectCall call{proc, 0, 0, 0, true};
    for (;;) {
        if (call.type == kEndOfGroup) return call.result;
        // The record head: type, then body length.
        uint8_t scratch[4];
        const Frame head = EnterFrame(proc, 4, scratch);
        call.type = head.Word(0);
        call.length = head.Word(2);
        HandleRecord(call);
        if (call.result != 0) return call.result;
    }
}

}  // namespace hgf
