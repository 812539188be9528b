/*
 * Turns drawing state and coordinates into items for the host, each an id, a payload and its size
 * in bytes. Fonts, pens, brushes, colours and transforms go out as attributes; figures, paths,
 * groups and text go out as objects. Functions without a value parameter send what the FilterProc
 * holds, so the caller fills the pen, group, text frame or work area first.
 */
#include "draw/items.h"

#include <cstring>

#include "base/host_calls.h"

namespace hgf {

void EmitFont(FilterProc &proc) {
    EmitAttribute(proc, HGF_ITEM_FONT, &proc.font, sizeof proc.font);
}

void EmitPen(FilterProc &proc) {
    EmitAttribute(proc, HGF_ITEM_PEN, &proc.pen, sizeof proc.pen);
}

void EmitBrush(FilterProc &proc) {
    EmitAttribute(proc, HGF_ITEM_BRUSH, &proc.brush, sizeof proc.brush);
}

void EmitTextColour(FilterProc &proc, ColourRef colour) {
    // The payload is the parameter itself, so its address is good only until this call returns.
    EmitAttribute(proc, HGF_ITEM_TEXT_COLOUR, &colour, sizeof colour);
}

void EmitBackgroundMode(FilterProc &proc, uint16_t mode) {
    EmitAttribute(proc, HGF_ITEM_BACKGROUND_MODE, &mode, sizeof mode);
}

void EmitBackgroundColour(FilterProc &proc, ColourRef colour) {
    EmitAttribute(proc, HGF_ITEM_BACKGROUND_COLOUR, &colour, sizeof colour);
}

void EmitTransform(FilterProc &proc, const TransformRecord &t) {
    uint8_t payload[HGF_TRANSFORM_ITEM_SIZE];
    const uint16_t one = 1;
    std::memcpy(payload, &one, 2);
    // The record starts at offset 2, right behind the leading word, so it is copied as bytes; the
    // item size has to cover both.
    std::memcpy(payload + 2, &t, sizeof t);
    EmitAttribute(proc, HGF_ITEM_TRANSFORM, payload, sizeof payload);
}

void EmitTextParameters(FilterProc &proc) {
    const uint16_t zeros[3] = {0, 0, 0};
    EmitAttribute(proc, HGF_ITEM_TEXT_PARAMETERS, zeros, sizeof zeros);
}

void EmitTextAlignment(FilterProc &proc, uint16_t alignment) {
    EmitAttribute(proc, HGF_ITEM_TEXT_ALIGNMENT, &alignment, sizeof alignment);
}

namespace {

// The first corner of every box and rounded rectangle stays in slot 0 of
// the point buffer: a 2.x label is placed where the last figure began.
void KeepFirstPoint(FilterProc &proc, int16_t x, int16_t y) { proc.points[0] = {x, y}; }

}  // namespace

void EmitBox(FilterProc &proc, uint16_t id, int16_t x1, int16_t y1,
             int16_t x2, int16_t y2) {
    const HgfPoint payload[2] = {{x1, y1}, {x2, y2}};
    // Slot 0 is shared with the point lists, so a box sent while a list is being built there
    // replaces that list's first point.
    KeepFirstPoint(proc, x1, y1);
    EmitObject(proc, id, payload, sizeof payload);
}

void EmitBeginPoly(FilterProc &proc, uint16_t kind, uint16_t count) {
    const HgfBeginPoly payload{kind, count};
    EmitObject(proc, HGF_ITEM_BEGIN_POLY, &payload, sizeof payload);
}

void EmitPoints(FilterProc &proc, const HgfPoint *points, uint16_t count) {
    // Four bytes a point, in a 16-bit size: count must not exceed 16383, which gives 65532 bytes.
    EmitObject(proc, HGF_ITEM_POINTS, points, static_cast<uint16_t>(count * 4u));
}

void EmitNoPayload(FilterProc &proc, uint16_t id) {
    EmitObject(proc, id, nullptr, 0);
}

void EmitBeginPath(FilterProc &proc, int16_t left, int16_t top, int16_t right,
                   int16_t bottom) {
    proc.pathPayload = {12, left, top, right, bottom, 0};
    EmitObject(proc, HGF_ITEM_BEGIN_PATH, &proc.pathPayload,
               sizeof proc.pathPayload);
}

void EmitDrawPath(FilterProc &proc, uint16_t mode) {
    EmitObject(proc, HGF_ITEM_DRAW_PATH, &mode, sizeof mode);
}

void EmitBeginGroup(FilterProc &proc) {
    // The group transform goes out only when transformCount is exactly 1; any other value sends
    // the header alone. This relies on the transform lying directly behind the header in
    // proc.group.
    const uint16_t size = static_cast<uint16_t>(
        sizeof(HgfGroupHeader) +
        sizeof(TransformRecord) * (proc.group.header.transformCount == 1 ? 1u : 0u));
    EmitObject(proc, HGF_ITEM_BEGIN_GROUP, &proc.group, size);
}

void EmitRoundRect(FilterProc &proc, int16_t x1, int16_t y1, int16_t x2,
                   int16_t y2, int16_t cw, int16_t ch) {
    // The third pair carries cw and ch in the form of a point; only the first corner is kept for
    // labels.
    const HgfPoint payload[3] = {{x1, y1}, {x2, y2}, {cw, ch}};
    KeepFirstPoint(proc, x1, y1);
    EmitObject(proc, HGF_ITEM_ROUND_RECT, payload, sizeof payload);
}

void EmitArc(FilterProc &proc, uint16_t id, const HgfArc &arc) {
    // The copy outlives this call, so the caller may pass a temporary.
    proc.arcPayload = arc;
    EmitObject(proc, id, &proc.arcPayload, sizeof proc.arcPayload);
}

void EmitBeginText(FilterProc &proc) {
    EmitObject(proc, HGF_ITEM_BEGIN_TEXT, &proc.textFrame, sizeof proc.textFrame);
}

void EmitTextString(FilterProc &proc) {
    // The caller has already built the item in work, starting with its 16-bit length. The size
    // adds that word and one byte after the text: length 5 sends 8 bytes, 1021 fills all 1024, and
    // anything longer is cut there.
    uint16_t length = 0;
    std::memcpy(&length, proc.work, sizeof length);
    uint32_t size = length + 3u;
    if (size > sizeof proc.work) size = sizeof proc.work;
    EmitObject(proc, HGF_ITEM_TEXT_STRING, proc.work, static_cast<uint16_t>(size));
}

void EmitPlacedText(FilterProc &proc, int16_t x, int16_t y, uint16_t flags,
                    int16_t count) {
    const HgfPlacedTextHead head{x, y, flags, count};
    // Overwrites only the start of work; the caller must already have put the characters right
    // behind the head.
    std::memcpy(proc.work, &head, sizeof head);
    // A zero or negative count sends the head alone, and a large one sends at most
    // kPlacedTextMaxChars characters.
    int chars = count > 0 ? count : 0;
    if (chars > kPlacedTextMaxChars) chars = kPlacedTextMaxChars;
    EmitObject(proc, HGF_ITEM_PLACED_TEXT, proc.work,
               static_cast<uint16_t>(sizeof head + static_cast<size_t>(chars)));
}

}  // namespace hgf
