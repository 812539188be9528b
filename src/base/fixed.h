// Floats of chart files read as integers, with integer operations only.
#pragma once
#include <cstdint>
#include "base/filter_proc.h"
namespace hgf {
// Four bytes through the byte getter, as an IEEE single, times
// 2^scaleShift, truncated toward zero; saturates at 0x7FFFFFFF.
int32_t ReadFixed(FilterProc &proc, uint16_t scaleShift = 0);
// Six floats into a TransformRecord (flags say which fields were written).
void ReadTransform(TransformRecord &destination, FilterProc &proc);
// The same conversion on four bytes already read.
int32_t FixedFromBytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3,
                       uint16_t scaleShift);
}  // namespace hgf
