// Sections: the chart header and the end of a chart's data.
#pragma once
#include <cstdint>
#include "filter/filter_proc.h"
namespace hgf {
// Chart header: 0 after the terminating record, -1 at the end of data.
int16_t ReadChartHeader(uint16_t kind, FilterProc &proc);
// The end of the current chart's data: break 3 when the file has a further
// chart (answers 1), otherwise break 2 (answers the host's answer).
int16_t EndOfChartData(FilterProc &proc);
}  // namespace hgf
