// Presentations: the chart list and the switch from chart to chart.
#pragma once
#include <cstdint>
#include "base/filter_proc.h"
#include "base/formats.h"
namespace hgf {
// Kind of the chart found from listOffset (2 or 3), or kChartNone.
uint16_t FindPresentationChart(int nameIt, FilterProc &proc);
// Moves on to the next chart; sets chartKind; true when one was found.
bool NextPresentationChart(FilterProc &proc);
// VwStreamSeek's part for presentations: finds the saved chart again and
// reloads the saved block when needed.  False (nothing moved) when the
// chart or its file cannot be found again.
bool ReturnToPresentationChart(FilterProc &proc);
// At the open: the chart list starts right after the signature.
void OpenPresentation(FilterProc &proc);
// The section start of a presentation: the next chart of the list, read
// from offset 4 of its file; kChartNone (with the block reader emptied)
// when no usable chart is left.
uint16_t StartPresentationSection(FilterProc &proc);
// ReturnToPresentationChart, refused at once while no chart was ever found.
bool ReturnToSavedChart(FilterProc &proc);
// The read position in the chart file, and the way back to it after the
// palette search.
ChartPlace PresentationChartPlace(const FilterProc &proc);
void BackToPresentationChartPlace(FilterProc &proc, const ChartPlace &place);
}  // namespace hgf
