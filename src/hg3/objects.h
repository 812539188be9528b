// The object records inside a version 3.x group.
#pragma once
#include <cstdint>
#include "base/filter_proc.h"
namespace hgf {
// 0 at the end of the group, 1 when the data ended inside it, otherwise the
// host's non-zero break answer.
uint16_t ReadObjectRecords(FilterProc &proc);
// Reads a 4-byte colour reference and returns its ColourRef.
ColourRef DecodeColourRef(FilterProc &proc);
// The ColourRef of a colour reference already read (four bytes).
ColourRef ColourFromBytes(const FilterProc &proc, const uint8_t *bytes);
}  // namespace hgf
