// Version 3.x charts: the top-level record loop, the files of several
// charts and their section names.
#pragma once
#include <cstdint>
#include "base/filter_proc.h"
namespace hgf {
// One read call's worth of the chart's top-level records (the groups and
// their object records, group transforms, end records), from a record
// boundary.
void ReadChart3Records(FilterProc &proc);
// The same for a file of several charts, where a chart end record moves on
// to the next chart start record.
void ReadChart3RecordsOfSeveral(FilterProc &proc);
// At a chart end record of a file of several charts: moves to the next
// chart start record; false at the end of the file's charts.
bool ScanToNextChart(FilterProc &proc);
// Header records.  The chart start record (body length `length`): the
// chart's extents; in a file of several charts it also names the section.
void ReadChartStart(uint16_t length, FilterProc &proc);
void ReadNamedChartStart(uint16_t length, FilterProc &proc);
// The directory record of a file of several charts: where the section
// names are.
void ReadDirectoryRecord(uint16_t length, FilterProc &proc);
// Sends the name the section name directory holds for the section, if the
// file has a directory.
void SendSectionName(FilterProc &proc);
}  // namespace hgf
