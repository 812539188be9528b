// Sections, the top-level record loop of version 3.x charts, and positions.
#include <cstring>

#include "draw/items.h"
#include "draw/palette.h"
#include "filter/filter_proc.h"
#include "filter/host_calls.h"
#include "filter/sections.h"
#include "hg2/chart2.h"
#include "hg3/fixed.h"
#include "hg3/objects.h"
#include "input/block_reader.h"
#include "input/stream_buffer.h"
#include "present/presentation.h"

namespace hgf {

inline FilterProc *AsProc(void *proc) { return static_cast<FilterProc *>(proc); }

// A FilterProc that VwStreamOpen has not recognised has no byte getter; the
// stream calls then do nothing (a read ends the data at once).
inline bool Ready(const FilterProc *proc) {
    return proc != nullptr && proc->getByte != nullptr && proc->fileKind != 0;
}

namespace {

constexpr uint16_t kRecordChartEnd = 517;
constexpr uint16_t kRecordChart3End = 513;
constexpr uint16_t kRecordGroup = 612;
constexpr uint16_t kRecordGroupTransform = 616;
constexpr uint32_t kNoDirectory = 0xFFFFFFFFu;
constexpr int kDirectoryEntrySize = 16;


void StartGroup(FilterProc &proc) {
    proc.group.header.size = 12;
    SetResume(proc, kResumeInGroup);
    proc.group.header.left = static_cast<int16_t>(ReadWord(proc));
    proc.group.header.bottom = static_cast<int16_t>(ReadWord(proc));
    proc.group.header.right = static_cast<int16_t>(ReadWord(proc));
    proc.group.header.top = static_cast<int16_t>(ReadWord(proc));
    SkipBytes(8, proc);
    EmitPen(proc);
    EmitBeginGroup(proc);
    proc.group.header.transformCount = 0;
}

// The end of the current chart's data: break 3 when a presentation has a
// further chart, otherwise break 2.
void EndOfData(FilterProc &proc) {
    if (proc.fileKind == kFilePresentation && NextPresentationChart(proc)) {
        CallBreak(proc, HGF_BREAK_SECTION);
        return;
    }
    CallBreak(proc, HGF_BREAK_DATA_END);
}

void ReadChart3Records(FilterProc &proc) {
    if (ResumeAt(proc) == kResumeInGroup) {
        if (ReadObjectRecords(proc) != 0) return;
    }
    for (;;) {
        int16_t r = 0;
        const uint16_t type = ReadWord(proc);
        if (type == kEndOfData) break;
        const uint16_t length = ReadWord(proc);
        switch (type) {
            case kRecordEnd:
                if (proc.fileKind == kFilePresentation &&
                    NextPresentationChart(proc)) {
                    CallBreak(proc, HGF_BREAK_SECTION);
                    return;
                }
                r = CallBreak(proc, HGF_BREAK_DATA_END);
                SkipBytes(length, proc);
                break;
            case kRecordChartEnd:
                if (proc.chartKind == kFileChart3Multi && ScanToNextChart(proc))
                    r = CallBreak(proc, HGF_BREAK_SECTION);
                break;
            case kRecordGroup:
                StartGroup(proc);
                r = static_cast<int16_t>(ReadObjectRecords(proc));
                break;
            case kRecordGroupTransform:
                ReadTransform(proc.group.transform, proc);
                if (proc.group.transform.flags != 0)
                    proc.group.header.transformCount = 1;
                break;
            default: SkipBytes(length, proc); break;
        }
        if (r != 0) return;
    }
    EndOfData(proc);
}

}  // namespace

void SendSectionName(FilterProc &proc) {
    if (proc.directoryOffset == kNoDirectory || proc.stream == nullptr) return;
    StreamBuffer &stream = *proc.stream;
    const uint32_t back = BufferTell(stream);
    BufferSeek(stream,
               proc.directoryOffset +
                   static_cast<uint32_t>(kDirectoryEntrySize) * proc.save.sectionIndex,
               0);
    int stored = 0;
    while (stored < kDirectoryEntrySize) {
        const auto b = static_cast<char>(BufferGetByte(stream));
        proc.chartFileName[stored++] = b;
        if (b == '\0') break;
    }
    // A full 16-character entry has no terminator of its own.
    proc.chartFileName[stored < kChartNameSize ? stored : kChartNameSize - 1] = '\0';
    CallSectionName(proc, proc.chartFileName);
    BufferSeek(stream, back, 0);
}

bool ScanToNextChart(FilterProc &proc) {
    for (;;) {
        const uint16_t type = ReadWord(proc);
        const uint16_t length = ReadWord(proc);
        switch (type) {
            case kRecordChartStart:
                ++proc.save.sectionIndex;
                SkipBytes(-4, proc);
                return true;
            case kRecordChart3End:
            case kRecordEnd:
            case kEndOfData:
                return false;
            default: SkipBytes(length, proc); break;
        }
    }
}

}  // namespace hgf

using hgf::FilterProc;
using hgf::AsProc;
using hgf::Ready;

extern "C" {

HGF_API int16_t VwStreamSection(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    if (proc == nullptr) return 0;
    proc->stream = static_cast<hgf::StreamBuffer *>(handle);
    if (!Ready(proc)) return 0;
    // A new chart resumes nothing: a group or picture left open by the last
    // section (a host that moved on in the middle of one) is closed, so that
    // a 2.x chart does not go on with a 3.x group's state or the reverse.
    hgf::SetResume(*proc, hgf::kResumeAtRecord);
    proc->save.pictureDone = 0;
    hgf::CallSectionStart(*proc);
    if (proc->fileKind == hgf::kFilePresentation) {
        proc->chartKind = hgf::FindPresentationChart(1, *proc);
        if (proc->chartKind == hgf::kChartNone) {
            // No chart to show: the section holds the defaults alone.  The
            // block reader is emptied so that the header meets the end of
            // the data at once instead of reading a stale block.
            proc->loadedBlock = 0;
            proc->blockFill = 0;
        }
        proc->save.blockOffset = 4;
        proc->save.blockNumber = static_cast<uint16_t>(proc->loadedBlock);
    } else {
        proc->chartKind = proc->fileKind;
    }
    hgf::ReadChartHeader(proc->chartKind, *proc);
    if (proc->chartKind == hgf::kFileChart3) {
        hgf::ReadChartPalette(*proc);
    } else {
        hgf::CallPaletteStart(*proc);
        hgf::SendDefaultPalette(*proc);
        hgf::CallPaletteEnd(*proc);
    }
    hgf::CallSectionHeader(*proc);
    return 0;
}

HGF_API int16_t VwStreamRead(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    if (proc == nullptr) return 0;
    proc->stream = static_cast<hgf::StreamBuffer *>(handle);
    if (!Ready(proc)) {
        hgf::CallBreak(*proc, HGF_BREAK_DATA_END);
        return 0;
    }
    hgf::EmitBackgroundMode(*proc, HGF_BK_OPAQUE);
    if (proc->chartKind == hgf::kFileChart2) {
        hgf::ReadChart2Records(*proc);
        return 0;
    }
    if (proc->chartKind == hgf::kChartNone) {
        // A presentation without a usable chart: nothing to draw.  Its data
        // has ended, so the list is searched once more for a chart, from its
        // start, as at the end of every chart's data.
        hgf::EndOfData(*proc);
        return 0;
    }
    hgf::ReadChart3Records(*proc);
    return 0;
}

HGF_API int16_t VwStreamTell(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    auto *stream = static_cast<hgf::StreamBuffer *>(handle);
    if (proc == nullptr || stream == nullptr) return 0;
    proc->stream = stream;
    proc->save.streamOffset = hgf::BufferTell(*stream);
    return 0;
}

HGF_API int16_t VwStreamSeek(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    auto *stream = static_cast<hgf::StreamBuffer *>(handle);
    if (proc == nullptr || stream == nullptr) return HGF_FAILED;
    proc->stream = stream;
    if (proc->fileKind == hgf::kFilePresentation) {
        // No position can have been saved in a chart before one was found.
        if (proc->noChartYet != 0) return HGF_FAILED;
        if (!hgf::ReturnToPresentationChart(*proc)) return HGF_FAILED;
    }
    hgf::BufferSeek(*stream, proc->save.streamOffset, 0);
    return 0;
}

}  // extern "C"
