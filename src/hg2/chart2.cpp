// Version 2.x charts.
#include "hg2/chart2.h"

#include "filter/host_calls.h"
#include "input/stream_buffer.h"
#include "present/presentation.h"

namespace hgf {

namespace {
constexpr uint16_t kRecordEnd = 1;
constexpr uint16_t kEndOfData = 0xFFFF;
}  // namespace

int16_t ReadChart2Records(FilterProc &proc) {
    for (;;) {
        proc.recordType = ReadWord(proc);
        if (proc.recordType == kEndOfData) break;
        proc.recordLength = ReadWord(proc);
        if (proc.recordType == kRecordEnd) break;
        SkipBytes(proc.recordLength, proc);
    }
    if (proc.fileKind == kFilePresentation && NextPresentationChart(proc)) {
        CallBreak(proc, HGF_BREAK_SECTION);
        return 0;
    }
    CallBreak(proc, HGF_BREAK_DATA_END);
    return 0;
}

}  // namespace hgf
