// Helpers shared by the text records of version 2.x charts and the text
// entries of their pictures.
#pragma once

#include <cstdint>

#include "base/filter_proc.h"

namespace hgf {

// White, matched to the palette: the colour of all 2.x text and bullets.
constexpr ColourRef kChart2TextColour = 0x02FFFFFF;

// Sets the current font's weight, italic and underline from a style byte:
// 0x02 bold, 0x04 italic, 0x08 underline.
void SetChart2TextStyle(uint8_t style, FilterProc &proc);

// Reads count characters into the placed text buffer (none when count <= 0).
void ReadChart2Characters(int16_t count, FilterProc &proc);

// Skips count bytes when count is positive; a body shorter than the fields
// already read (count <= 0) is not moved back into.
void SkipForward(int32_t count, FilterProc &proc);

}  // namespace hgf
