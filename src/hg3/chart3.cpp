// The top-level record loop of version 3.x charts, the move from chart to
// chart in a file of several, and their section names.
#include "hg3/chart3.h"

#include <cstring>

#include "base/chart_header.h"
#include "base/fixed.h"
#include "base/formats.h"
#include "base/host_calls.h"
#include "base/reader.h"
#include "draw/items.h"
#include "hg3/objects.h"
#include "input/frame.h"

namespace hgf {

namespace {

constexpr uint16_t kRecordChartEnd = 517;
constexpr uint16_t kRecordChart3End = 513;
constexpr uint16_t kRecordGroup = 612;
constexpr uint16_t kRecordGroupTransform = 616;
constexpr int kDirectoryEntrySize = 16;

void StartGroup(FilterProc &proc) {
    proc.group.header.size = 12;
    SetResume(proc, kResumeInGroup);
    // The group's box, in the file's order, then 8 bytes not used.
    static constexpr I16Field<HgfGroupHeader> kBox[] = {
        {0, &HgfGroupHeader::left},
        {2, &HgfGroupHeader::bottom},
        {4, &HgfGroupHeader::right},
        {6, &HgfGroupHeader::top},
    };
    ReadFields<8>(proc, proc.group.header, kBox);
    SkipBytes(8, proc);
    EmitPen(proc);
    EmitBeginGroup(proc);
    proc.group.header.transformCount = 0;
}

// The records of one read call; `several`: the file holds several charts,
// so that a chart end record moves on to the next one.
void ReadRecords(FilterProc &proc, bool several) {
    for (;;) {
        int16_t r = 0;
        const uint16_t type = ReadWord(proc);
        if (type == kEndOfData) break;
        const uint16_t length = ReadWord(proc);
        switch (type) {
            case kRecordEnd:
                if (proc.format->nextChart(proc)) {
                    CallBreak(proc, HGF_BREAK_SECTION);
                    return;
                }
                r = CallBreak(proc, HGF_BREAK_DATA_END);
                SkipBytes(length, proc);
                break;
            case kRecordChartEnd:
                if (several && ScanToNextChart(proc)) r = CallBreak(proc, HGF_BREAK_SECTION);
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
    // The end of the data: whatever the host answers, the chart is done.
    EndOfChartData(proc);
}

}  // namespace

void ReadChart3Records(FilterProc &proc) { ReadRecords(proc, false); }

void ReadChart3RecordsOfSeveral(FilterProc &proc) { ReadRecords(proc, true); }

// The chart start record: the chart's extents.
void ReadChartStart(uint16_t length, FilterProc &proc) {
    // The extents, in the file's order.
    static constexpr I16Field<SectionHeader> kExtents[] = {
        {0, &SectionHeader::left},
        {2, &SectionHeader::bottom},
        {4, &SectionHeader::right},
        {6, &SectionHeader::top},
    };
    ReadFields<8>(proc, proc.header, kExtents);
    // The rest of the body is read, not skipped.
    if (length > 8) DiscardBytes(proc, length - 8u);
}

void ReadNamedChartStart(uint16_t length, FilterProc &proc) {
    ReadChartStart(length, proc);
    SendSectionName(proc);
}

// The directory record: the section names' directory is its body.
void ReadDirectoryRecord(uint16_t length, FilterProc &proc) {
    if (proc.stream != nullptr) proc.directoryOffset = BufferTell(*proc.stream);
    SkipBytes(length, proc);
}

void SendSectionName(FilterProc &proc) {
    if (proc.directoryOffset == kNoDirectory || proc.stream == nullptr) return;
    StreamBuffer &stream = *proc.stream;
    const uint32_t back = BufferTell(stream);
    BufferSeek(stream,
               proc.directoryOffset +
                   static_cast<uint32_t>(kDirectoryEntrySize) * proc.save.sectionIndex,
               0);
    // The entry up to its 0 byte, 16 bytes at most (0xFF past the data).
    WindowSource source{stream};
    uint8_t scratch[kDirectoryEntrySize];
    const Frame entry = FrameUntil(source, scratch, kDirectoryEntrySize, 0);
    std::memcpy(proc.chartFileName, entry.bytes, entry.held);
    // A full 16-character entry has no terminator of its own.
    proc.chartFileName[entry.held] = '\0';
    CallSectionName(proc, proc.chartFileName);
    BufferSeek(stream, back, 0);
}

bool ScanToNextChart(FilterProc &proc) {
    for (;;) {
        uint8_t scratch[4];
        const Frame head = EnterFrame(proc, 4, scratch);
        const uint16_t type = head.Word(0);
        const uint16_t length = head.Word(2);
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
