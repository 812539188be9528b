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
namespace hgf {
// VwStreamSeek's part for presentations: finds the saved chart again and
// reloads the saved block when needed.  False (nothing moved) when the
// chart or its file cannot be found again.
bool ReturnToPresentationChart(FilterProc &proc);
}  // namespace hgf
