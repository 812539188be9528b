// The built-in palette.
#pragma once

#include "base/filter_proc.h"

namespace hgf {

// Sends the 64 built-in entries (no start/end calls); backgroundColour 0,
// paletteCount 64.
void SendDefaultPalette(FilterProc &proc);
// The built-in palette with its own start and end calls.
void SendBuiltInPalette(FilterProc &proc);

}  // namespace hgf
