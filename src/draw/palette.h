// Palettes: the built-in 64 colours and a 3.x chart's palette file.
#pragma once

#include "filter/filter_proc.h"

namespace hgf {

// Sends the 64 built-in entries (no start/end calls); backgroundColour 0,
// paletteCount 64.
void SendDefaultPalette(FilterProc &proc);
// The palette of a version 3.x chart, with its own start and end calls.
void ReadChartPalette(FilterProc &proc);

}  // namespace hgf
