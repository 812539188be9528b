#pragma once
#include <cstdint>
#include "filter/filter_proc.h"
namespace hgf {
// Chart header: 0 after the terminating record, -1 at the end of data.
int16_t ReadChartHeader(uint16_t kind, FilterProc &proc);
void SendSectionName(FilterProc &proc);
bool ScanToNextChart(FilterProc &proc);
}  // namespace hgf
