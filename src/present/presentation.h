// Presentations: the chart list and the switch from chart to chart.
#pragma once
#include <cstdint>
#include "filter/filter_proc.h"
namespace hgf {
// Kind of the chart found from listOffset (2 or 3), or kChartNone.
uint16_t FindPresentationChart(int nameIt, FilterProc &proc);
// Moves on to the next chart; sets chartKind; true when one was found.
bool NextPresentationChart(FilterProc &proc);
}  // namespace hgf
