// The palette of a version 3.x chart.
#pragma once
#include "base/filter_proc.h"
namespace hgf {
// Searches the chart's records for its palette reference and sends the
// palette file it names (the built-in palette when there is none or it
// cannot be read), with its own start and end calls; the records then go
// on where the search began.
void ReadChartPalette(FilterProc &proc);
}  // namespace hgf
