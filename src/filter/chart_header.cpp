// The header records that open every chart and fix its extents, and the
// per-chart drawing defaults.
#include <cstring>

#include "filter/filter_proc.h"
#include "filter/format.h"
#include "filter/sections.h"
#include "input/stream_buffer.h"

namespace hgf {

namespace {

constexpr uint16_t kRecordFirst = 0;
constexpr uint16_t kRecordPage = 10;
constexpr uint16_t kRecord30 = 30;
constexpr uint16_t kRecordDirectory = 600;

constexpr int32_t kPageLong = 13925;
constexpr int32_t kPageShort = 10760;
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


// The page record of a 2.x chart: the page's far corner is scaled by the
// size word, the origin as stored.
void ReadPageRecord(FilterProc &proc) {
    const auto orientation = static_cast<int8_t>(ReadByte(proc));
    SkipBytes(14, proc);
    const uint16_t size = ReadWord(proc);
    const int32_t q = size / 50;
    proc.header.left = ReadI16(proc);
    proc.header.bottom = ReadI16(proc);
    const int32_t width = orientation != 0 ? kPageShort : kPageLong;
    const int32_t height = orientation != 0 ? kPageLong : kPageShort;
    // |left + width| * q stays below 2^31: both factors fit in 17 bits.
    const int32_t right = (proc.header.left + width) * q / 100;
    const int32_t top = (proc.header.bottom + height) * q / 100;
    proc.header.right = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(right)));
    proc.header.top = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(top)));
    proc.save.textX = proc.header.left;
    proc.save.textY = proc.header.top;
}

void ReadChartStart(FilterProc &proc, const ChartFormat &chart, uint16_t length) {
    proc.header.left = ReadI16(proc);
    proc.header.bottom = ReadI16(proc);
    proc.header.right = ReadI16(proc);
    proc.header.top = ReadI16(proc);
    for (uint32_t done = 8; done < length; ++done) ReadByte(proc);
    if (chart.afterChartStart != nullptr) chart.afterChartStart(proc);
}

}  // namespace

int16_t ReadChartHeader(uint16_t kind, FilterProc &proc) {
    SetChartDefaults(proc);
    const ChartFormat &chart = ChartFormatOf(kind);
    const uint16_t terminator = chart.headerEnd;
    for (;;) {
        const uint16_t type = ReadWord(proc);
        const uint16_t length = ReadWord(proc);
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
            case kRecordChartStart: ReadChartStart(proc, chart, length); break;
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
