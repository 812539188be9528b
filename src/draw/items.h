// Emitters: every vector item leaves the filter through these functions.
// Payloads live in the FilterProc or in the caller's locals until the host
// routine returns.
#pragma once

#include <cstdint>

#include "base/filter_proc.h"
#include "base/host_calls.h"

namespace hgf {

// Generic forms (size 0 sends a null payload).
inline void EmitAttribute(FilterProc &proc, uint16_t id, const void *payload, uint16_t size) {
    CallAttributeItem(proc, id, size, payload);
}
inline void EmitObject(FilterProc &proc, uint16_t id, const void *payload, uint16_t size) {
    CallObjectItem(proc, id, size, payload);
}

// Attribute items.
void EmitFont(FilterProc &proc);                 // 0x100, current font
void EmitPen(FilterProc &proc);                  // 0x101, current pen
void EmitBrush(FilterProc &proc);                // 0x102, current brush
void EmitTextColour(FilterProc &proc, ColourRef colour);        // 0x106
void EmitBackgroundMode(FilterProc &proc, uint16_t mode);       // 0x107
void EmitBackgroundColour(FilterProc &proc, ColourRef colour);  // 0x108
void EmitTransform(FilterProc &proc, const TransformRecord &t); // 0x109
void EmitTextParameters(FilterProc &proc);                      // 0x10C
void EmitTextAlignment(FilterProc &proc, uint16_t alignment);   // 0x10D

// Object items.
void EmitBox(FilterProc &proc, uint16_t id, int16_t x1, int16_t y1,
             int16_t x2, int16_t y2);  // 0x303, 0x305, 0x309
void EmitBeginPoly(FilterProc &proc, uint16_t kind, uint16_t count);  // 0x307
void EmitPoints(FilterProc &proc, const HgfPoint *points, uint16_t count);
void EmitNoPayload(FilterProc &proc, uint16_t id);  // 0x308 0x30B 0x30C ...
void EmitBeginPath(FilterProc &proc, int16_t left, int16_t top, int16_t right,
                   int16_t bottom);  // 0x30A
void EmitDrawPath(FilterProc &proc, uint16_t mode);  // 0x30D
void EmitBeginGroup(FilterProc &proc);  // 0x30E from proc.group
void EmitRoundRect(FilterProc &proc, int16_t x1, int16_t y1, int16_t x2,
                   int16_t y2, int16_t cw, int16_t ch);  // 0x310
void EmitArc(FilterProc &proc, uint16_t id, const HgfArc &arc);  // 0x314...
void EmitBeginText(FilterProc &proc);  // 0x324 from proc.textFrame
// 0x326 from the text payload at the head of proc.work: u16 L, the L
// characters and a 0 byte (L + 3 bytes, never more than the work area).
void EmitTextString(FilterProc &proc);

// 0x312, placed text.  The payload is built in the work area: the caller
// stores the characters at PlacedTextChars first, then EmitPlacedText writes
// the head before them and sends 8 + count bytes (8 when count <= 0; never
// more characters than the work area holds).
constexpr int kPlacedTextMaxChars =
    kWorkSize - static_cast<int>(sizeof(HgfPlacedTextHead));
inline uint8_t *PlacedTextChars(FilterProc &proc) {
    return proc.work + sizeof(HgfPlacedTextHead);
}
void EmitPlacedText(FilterProc &proc, int16_t x, int16_t y, uint16_t flags,
                    int16_t count);

// 16-bit wrapping arithmetic on coordinates, free of signed overflow.
inline int16_t Wrap16(int32_t v) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v)));
}
inline int16_t Add16(int16_t a, int32_t b) {
    return Wrap16(static_cast<int32_t>(a) + b);
}
inline int16_t Sub16(int16_t a, int32_t b) {
    return Wrap16(static_cast<int32_t>(a) - b);
}

}  // namespace hgf
