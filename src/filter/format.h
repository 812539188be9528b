// What sets the kinds of file apart, chosen once.  VwStreamOpen picks the
// file's FileFormat from its first bytes; every section start takes the
// ChartFormat of the chart it finds.  Every later decision that depends on
// the kind of file or chart goes through these two tables.
#pragma once

#include <cstdint>

#include "filter/filter_proc.h"

namespace hgf {

// Where a chart's records go on after the palette search has read ahead.
struct ChartPlace {
    uint32_t streamOffset;  // charts opened directly
    uint16_t blockNumber;   // presentations' charts
    uint16_t blockOffset;
};

struct FileFormat {
    uint8_t kind;          // FileKind
    uint16_t id;           // the format id VwGetInfo reports
    const char *name;      // the format name VwStreamOpen reports
    ByteSource source;     // the chart data's bytes and the skips past the window
    // What else a successful open sets up; null when nothing.
    void (*atOpen)(FilterProc &proc);
    // At a section start: finds the section's chart and answers its kind
    // (a FileKind, kChartNone when there is none).
    uint16_t (*startSection)(FilterProc &proc);
    // At the end of a chart's data: moves on to the file's next chart;
    // false when there is none (the data has ended).
    bool (*nextChart)(FilterProc &proc);
    // VwStreamSeek's part before the stream moves: false answers -1.
    bool (*returnToPosition)(FilterProc &proc);
    // Around the palette search, which reads ahead in the chart's records.
    ChartPlace (*place)(const FilterProc &proc);
    void (*backTo)(FilterProc &proc, const ChartPlace &place);
};

struct ChartFormat {
    uint16_t headerEnd;  // the record type that ends the chart header
    // After the chart start record (a 3.x file of several charts names its
    // section); null when nothing follows it.
    void (*afterChartStart)(FilterProc &proc);
    // The section's palette, with its own start and end calls.
    void (*sendPalette)(FilterProc &proc);
    // One read call's worth of the chart's records.
    void (*readRecords)(FilterProc &proc);
    // At a chart end record (517): moves on to the file's next chart; false
    // when there is none or the file holds one chart only.
    bool (*nextChartInFile)(FilterProc &proc);
};

// The file format the first twelve bytes of a file show, or null.
const FileFormat *FileFormatOf(const uint8_t first[12]);
// The chart format of a section's chart kind (kChartNone included).
const ChartFormat &ChartFormatOf(uint16_t chartKind);
// The formats in the order VwGetInfo reports their ids.
extern const FileFormat *const kReportedFormats[3];

}  // namespace hgf
