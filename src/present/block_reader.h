// The block reader of a presentation's charts: the current chart file read
// in 1024-byte blocks, each opened, read and closed within one call.
#pragma once

#include <cstdint>

#include "filter/filter_proc.h"
#include "input/sibling.h"

namespace hgf {

// Opens chartFileName, reads block n into the block buffer, closes it.
// Returns false when the file could not be opened (nothing changed).
bool LoadBlock(FilterProc &proc, int16_t block, int16_t *readResult = nullptr);
// Byte getter of a presentation's chart.
uint16_t GetBlockByte(FilterProc &proc);
// SkipBytes for a presentation's chart.
int16_t BlockSkip(int32_t count, FilterProc &proc);

}  // namespace hgf
