// The one place through which the filter calls the host's routines.  Each
// slot is cast back to its routine's true type; a slot that holds the
// default routine is not called (a break then answers 0).
#pragma once

#include <cstdint>

#include "filter/filter_proc.h"

namespace hgf {

void DefaultRoutine();
inline SoRtn DefaultSoRtn() { return &DefaultRoutine; }

int16_t CallBreak(FilterProc &proc, int32_t code);
void CallSectionStart(FilterProc &proc);
void CallSectionName(FilterProc &proc, const char *name);
void CallNoChart(FilterProc &proc);
void CallPaletteStart(FilterProc &proc);
void CallPaletteEntry(FilterProc &proc, int32_t red, int32_t green,
                      int32_t blue);
void CallPaletteEnd(FilterProc &proc);
void CallSectionHeader(FilterProc &proc);
void CallObjectItem(FilterProc &proc, int32_t id, int32_t size,
                    const void *payload);
void CallAttributeItem(FilterProc &proc, int32_t id, int32_t size,
                       const void *payload);

}  // namespace hgf
