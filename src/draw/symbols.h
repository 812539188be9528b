#pragma once
#include <cstdint>
#include "base/filter_proc.h"
namespace hgf {
// One of 13 marker shapes around point slot `slot`, then a break check.
int16_t DrawMarker(uint16_t size, uint16_t shape, uint16_t slot,
                   FilterProc &proc);
// A special symbol (codes 249 to 254) in the cell at (x, y).
void DrawSpecialSymbol(int16_t x, int16_t y, uint16_t code, uint16_t size,
                       ColourRef colour, FilterProc &proc);
}  // namespace hgf
