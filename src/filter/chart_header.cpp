// The header records that open every chart and fix its extents, and the
// per-chart drawing defaults.  The page record of 2.x charts and the chart
// start record of 3.x charts are read in their versions' folders.
#include <cstring>

#include "filter/filter_proc.h"
#include "filter/format.h"
#include "filter/sections.h"
#include "hg2/chart2.h"
#include "hg3/chart3.h"
#include "filter/reader.h"

namespace hgf {

namespace {

constexpr uint16_t kRecordFirst = 0;
constexpr uint16_t kRecordPage = 10;
constexpr uint16_t kRecord30 = 30;
constexpr uint16_t kRecordDirectory = 600;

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


}  // namespace

int16_t ReadChartHeader(uint16_t kind, FilterProc &proc) {
    SetChartDefaults(proc);
    const ChartFormat &chart = ChartFormatOf(kind);
    const uint16_t terminator = chart.headerEnd;
    for (;;) {
        uint8_t scratch[4];
        const Frame head = EnterFrame(proc, 4, scratch);
        const uint16_t type = head.Word(0);
        const uint16_t length = head.Word(2);
        switch (type) {
            case kRecordFirst:  // a u16 and two more bytes
                ReadWord(proc);
                ReadWord(proc);
                break;
            case kRecordPage: ReadPageRecord(proc); break;
            case kRecord30:
                proc.record30[0] = ReadWord(proc);
                proc.record30[1] = ReadWord(proc);
                break;
            case kRecordChartStart:
                ReadChartStart(length, proc);
                if (chart.afterChartStart != nullptr) chart.afterChartStart(proc);
                break;
            case kRecordDirectory:
                if (proc.stream != nullptr)
                    proc.directoryOffset = BufferTell(*proc.stream);
                SkipBytes(length, proc);
                break;
            case kEndOfData: return -1;
            default: SkipBytes(length, proc); break;
        }
        if (type == terminator) return 0;
    }
}

}  // namespace hgf
