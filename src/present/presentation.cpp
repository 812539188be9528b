// Presentations: the walk over the chart list and the switch from chart to
// chart.  The list is read straight from the presentation's own stream; the
// charts through the block reader.
#include "present/presentation.h"

#include <cstring>

#include "base/host_calls.h"
#include "base/block_reader.h"
#include "input/stored_name.h"
#include "input/frame.h"

namespace hgf {

namespace {

constexpr uint16_t kSubTypeChart = 20;

// What a search may change, so that a failed one can be undone: a search
// moves the presentation's own stream over the list, loads candidate files
// into the block buffer and their names into chartFileName.
struct ChartSnapshot {
    uint32_t listPosition;
    StreamSaveData save;
    uint16_t chartKind;
    uint16_t loadedChartIndex;
    int16_t loadedBlock;
    int16_t blockFill;
    uint8_t blockBuffer[kBlockSize];
    char chartFileName[kChartNameSize];

    explicit ChartSnapshot(const FilterProc &proc)
        : listPosition(proc.stream != nullptr ? BufferTell(*proc.stream) : 0),
          save(proc.save), chartKind(proc.chartKind),
          loadedChartIndex(proc.loadedChartIndex), loadedBlock(proc.loadedBlock),
          blockFill(proc.blockFill) {
        std::memcpy(blockBuffer, proc.blockBuffer, sizeof blockBuffer);
        std::memcpy(chartFileName, proc.chartFileName, sizeof chartFileName);
    }

    void Restore(FilterProc &proc) const {
        // Usually inside the window, so no host call.
        if (proc.stream != nullptr) BufferSeek(*proc.stream, listPosition, 0);
        proc.save = save;
        proc.chartKind = chartKind;
        proc.loadedChartIndex = loadedChartIndex;
        proc.loadedBlock = loadedBlock;
        proc.blockFill = blockFill;
        std::memcpy(proc.blockBuffer, blockBuffer, sizeof blockBuffer);
        std::memcpy(proc.chartFileName, chartFileName, sizeof chartFileName);
    }
};

// Opens the entry's chart file and reads its first block.  Returns the kind
// of chart its signature shows, or kChartNone.
uint16_t TestChartFile(FilterProc &proc) {
    StreamBuffer *chart = OpenSibling(proc.stream, proc.chartFileName);
    if (chart == nullptr) return kChartNone;
    proc.loadedChartIndex = proc.save.chartIndex;
    proc.loadedBlock = 0;
    uint16_t fill = 0;
    ReadBlock(chart->host, proc.blockBuffer, kBlockSize, &fill);
    proc.blockFill = static_cast<int16_t>(fill);
    CloseSibling(chart);
    // Only bytes this read delivered count: a file shorter than its
    // signature is no chart, whatever the buffer held before.
    if (fill < 4) return kChartNone;
    const uint8_t kind = KindOfSignature(proc.blockBuffer);
    // A presentation names charts only.
    return kind == kFileChart3 || kind == kFileChart2 ? kind : kChartNone;
}

}  // namespace

uint16_t FindPresentationChart(int nameIt, FilterProc &proc) {
    if (proc.stream == nullptr) return kChartNone;
    StreamBuffer &stream = *proc.stream;
    BufferSeek(stream, proc.save.listOffset, 0);
    uint16_t kind = kChartNone;
    while (kind == kChartNone) {
        uint8_t scratch[4];
        const Frame head = EnterWindowFrame(stream, 4, scratch);
        const uint16_t type = head.Word(0);
        const uint16_t length = head.Word(2);
        // The list ends at its end record, or at the end of the data when a
        // file has none; a stored type 65535 is passed over by its length.
        if (type == kRecordEnd || (type == kEndOfData && head.held < 2)) {
            if (proc.noChartYet == 1) CallNoChart(proc);
            return kChartNone;
        }
        if (type != kRecordReference) {
            BufferSeek(stream, length, 1);
            continue;
        }
        const uint16_t subType = EnterWindowFrame(stream, 2, scratch).Word(0);
        if (subType != kSubTypeChart) {
            BufferSeek(stream, static_cast<uint32_t>(length - 2), 1);
            continue;
        }
        EnterWindowFrame(stream, 2, scratch);
        // A name longer than chartFileName is passed over unopened, and so
        // is one the end of the data cuts short (the walk then ends): the
        // part read could name another file.
        const StoredName name = ReadStoredName(
            [&stream] {
                uint8_t byte[1];
                const Frame f = EnterWindowFrame(stream, 1, byte);
                return f.held == 1 ? uint16_t{f.Byte(0)} : kEndOfData;
            },
            proc.chartFileName, kChartNameSize);
        // The filler after the name is read, not skipped.
        const auto consumed = static_cast<int16_t>(name.consumed + 4);
        if (static_cast<int16_t>(length) > consumed) {
            uint8_t filler[256];
            for (int32_t left = static_cast<int16_t>(length) - consumed; left > 0; left -= 256)
                EnterWindowFrame(stream, static_cast<uint32_t>(left < 256 ? left : 256), filler);
        }
        if (name.fits && !name.cut) kind = TestChartFile(proc);
    }
    if (nameIt != 0) CallSectionName(proc, proc.chartFileName);
    proc.save.nextListOffset = BufferTell(stream);
    proc.noChartYet = 0;
    return kind;
}

bool NextPresentationChart(FilterProc &proc) {
    const ChartSnapshot before(proc);
    ++proc.save.chartIndex;
    proc.save.blockOffset = 4;
    // Until a chart has been found nextListOffset was never set: the search
    // starts again from the list's start, never from the file's start.
    if (proc.noChartYet == 0) proc.save.listOffset = proc.save.nextListOffset;
    proc.save.blockNumber = 0;
    proc.chartKind = FindPresentationChart(0, proc);
    if (proc.chartKind != kChartNone) return true;
    // No further chart: the current chart stays where it stood, its data
    // ended, so that a host answering 0 to the last break cannot have it
    // read again from its start.
    before.Restore(proc);
    return false;
}

bool ReturnToPresentationChart(FilterProc &proc) {
    const ChartSnapshot before(proc);
    const uint32_t savedNext = proc.save.nextListOffset;
    if (proc.loadedChartIndex != proc.save.chartIndex ||
        proc.chartKind == kChartNone) {
        proc.chartKind = FindPresentationChart(0, proc);
        // Only the saved chart's own entry will do: when its file has gone
        // the search must not settle on a later chart of the list.
        if (proc.chartKind != kChartNone && proc.save.nextListOffset != savedNext) {
            before.Restore(proc);
            return false;
        }
    }
    if (proc.chartKind == kChartNone) {
        before.Restore(proc);
        return false;
    }
    const auto block = static_cast<int16_t>(proc.save.blockNumber);
    if (proc.loadedBlock != block) {
        if (!LoadBlock(proc, block)) {
            before.Restore(proc);
            return false;
        }
        proc.loadedBlock = block;
        proc.loadedChartIndex = proc.save.chartIndex;
    }
    return true;
}

void OpenPresentation(FilterProc &proc) {
    proc.loadedChartIndex = 0;
    proc.save.listOffset = 4;
    proc.save.chartIndex = 0;
}

uint16_t StartPresentationSection(FilterProc &proc) {
    const uint16_t kind = FindPresentationChart(1, proc);
    if (kind == kChartNone) {
        // No chart to show: the section holds the defaults alone.  The
        // block reader is emptied so that the header meets the end of the
        // data at once instead of reading a stale block.
        proc.loadedBlock = 0;
        proc.blockFill = 0;
    }
    proc.save.blockOffset = 4;
    proc.save.blockNumber = static_cast<uint16_t>(proc.loadedBlock);
    return kind;
}

bool ReturnToSavedChart(FilterProc &proc) {
    // No position can have been saved in a chart before one was found.
    if (proc.noChartYet != 0) return false;
    return ReturnToPresentationChart(proc);
}

ChartPlace PresentationChartPlace(const FilterProc &proc) {
    return {0, proc.save.blockNumber, proc.save.blockOffset};
}

void BackToPresentationChartPlace(FilterProc &proc, const ChartPlace &place) {
    proc.save.blockNumber = place.blockNumber;
    proc.save.blockOffset = place.blockOffset;
    // The block is loaded again only when the buffer no longer holds it.
    if (static_cast<uint16_t>(proc.loadedBlock) != place.blockNumber) {
        int16_t result = 0;
        if (LoadBlock(proc, static_cast<int16_t>(place.blockNumber), &result))
            proc.loadedBlock = static_cast<int16_t>(place.blockNumber);
    }
}

}  // namespace hgf
