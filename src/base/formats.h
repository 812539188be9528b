// The shape of the tables that set the kinds of file and chart apart.  The
// base reads through them and knows no format; the tables themselves, one
// per kind, are the top's (filter/format.h).
#pragma once

#include <cstdint>
#include <span>

#include "base/filter_proc.h"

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

// A record of the chart header that a version's driver reads (body length
// `length`); the header loop knows only the record framing.
struct HeaderRecord {
    uint16_t type;
    void (*read)(uint16_t length, FilterProc &proc);
};

struct ChartFormat {
    uint16_t headerEnd;  // the record type that ends the chart header
    // The header records read rather than skipped by their length.
    std::span<const HeaderRecord> headerRecords;
    // The section's palette, with its own start and end calls.
    void (*sendPalette)(FilterProc &proc);
    // What every read call starts with, before it resumes; null: nothing.
    void (*startRead)(FilterProc &proc);
    // One read call's worth of the chart's records, from a record boundary.
    void (*readRecords)(FilterProc &proc);
};

}  // namespace hgf
