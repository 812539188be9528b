// The header records that open every chart and fix its extents, the
// per-chart drawing defaults, and the end of a chart's data.  Records that
// belong to a version (the page record, the chart start record and the
// rest) are read by its driver, through the chart format's table.
#include "base/chart_header.h"

#include "base/host_calls.h"
#include "base/reader.h"

namespace hgf {

namespace {

constexpr uint16_t kRecordFirst = 0;

constexpr uint16_t kUnits = 2978;

void SetChartDefaults(FilterProc &proc) {
    proc.pen.style = HGF_PEN_NONE;
    proc.pen.width = 20;
    proc.pen.width2 = 20;
    proc.pen.zero = 0;
    proc.pen.colour = 0x00FFFFFF;
    // Height, weight, italic and underline keep their values.
    proc.font.width = 0;
    proc.font.escapement = 0;
    proc.font.orientation = 0;
    proc.font.strikeOut = 0;
    proc.font.charSet = 0;
    proc.font.outPrecision = 0;
    proc.font.clipPrecision = 0;
    proc.font.quality = 0;
    proc.font.pitchAndFamily = 0;
    proc.font.faceName[0] = '\0';
    // The hatch index keeps its value.
    proc.brush.style = HGF_BRUSH_SOLID;
    proc.brush.colour = 0;
    proc.patternColour = 0x00FFFFFF;
    proc.objectTransform.flags = HGF_XF_IDENTITY;
    proc.group.transform = TransformRecord{};
    const uint32_t background = proc.header.backgroundColour;
    proc.header = SectionHeader{20, 0, 0, 0, 0, kUnits, kUnits,
                                HGF_SECTION_TYPE, background};
}

const HeaderRecord *FindHeaderRecord(const ChartFormat &chart, uint16_t type) {
    for (const HeaderRecord &record : chart.headerRecords)
        if (record.type == type) return &record;
    return nullptr;
}

}  // namespace

int16_t ReadChartHeader(const ChartFormat &chart, FilterProc &proc) {
    SetChartDefaults(proc);
    for (;;) {
        uint8_t scratch[4];
        const Frame head = EnterFrame(proc, 4, scratch);
        const uint16_t type = head.Word(0);
        const uint16_t length = head.Word(2);
        if (type == kEndOfData) return -1;
        if (type == kRecordFirst) {  // a u16 and two more bytes
            EnterFrame(proc, 4, scratch);
        } else if (const HeaderRecord *record = FindHeaderRecord(chart, type)) {
            record->read(length, proc);
        } else {
            SkipBytes(length, proc);
        }
        if (type == chart.headerEnd) return 0;
    }
}

int16_t EndOfChartData(FilterProc &proc) {
    if (proc.format->nextChart(proc)) {
        CallBreak(proc, HGF_BREAK_SECTION);
        return 1;
    }
    return CallBreak(proc, HGF_BREAK_DATA_END);
}

}  // namespace hgf
