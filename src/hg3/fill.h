#pragma once
#include <cstdint>
#include "base/filter_proc.h"
namespace hgf {
// Adjusts and sends the brush for a filled 3.x shape's fill variant.
void ApplyFillVariant(uint16_t variant, FilterProc &proc);
}  // namespace hgf
