// The chart header that opens every chart, and the end of a chart's data.
#pragma once
#include <cstdint>
#include "base/filter_proc.h"
#include "base/formats.h"
namespace hgf {
// Sets the per-chart drawing defaults, then reads the header records up to
// the chart format's terminating record, each through the format's header
// record table (any other is skipped by its length): 0 after the
// terminating record, -1 at a record of type 65535.
int16_t ReadChartHeader(const ChartFormat &chart, FilterProc &proc);
// The end of the current chart's data: break 3 when the file has a further
// chart (answers 1), otherwise break 2 (answers the host's answer).
int16_t EndOfChartData(FilterProc &proc);
}  // namespace hgf
