// The tables of the kinds of file and chart, chosen once.  VwStreamOpen
// picks the file's FileFormat from its first bytes; every section start
// takes the ChartFormat of the chart it finds.  Every later decision that
// depends on the kind of file or chart goes through these tables
// (base/formats.h).
#pragma once

#include <cstdint>

#include "base/formats.h"

namespace hgf {

// The file format the first twelve bytes of a file show, or null.
const FileFormat *FileFormatOf(const uint8_t first[12]);
// The chart format of a section's chart kind (kChartNone included).
const ChartFormat &ChartFormatOf(uint16_t chartKind);
// The formats in the order VwGetInfo reports their ids.
extern const FileFormat *const kReportedFormats[3];

}  // namespace hgf
