// Version 3.x charts: the top-level record loop, the files of several
// charts and their section names.
#pragma once
#include "filter/filter_proc.h"
namespace hgf {
// One read call's worth of the chart's top-level records (the groups and
// their object records, group transforms, end records).
void ReadChart3Records(FilterProc &proc);
// At a chart end record of a file of several charts: moves to the next
// chart start record; false at the end of the file's charts.
bool ScanToNextChart(FilterProc &proc);
// The chart start record (body length `length`): the chart's extents.
void ReadChartStart(uint16_t length, FilterProc &proc);
// Sends the name the section name directory holds for the section, if the
// file has a directory.
void SendSectionName(FilterProc &proc);
}  // namespace hgf
