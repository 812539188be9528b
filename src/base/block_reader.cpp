// The block reader of a presentation's charts.
//
// The read position in the current chart file is an exact 32-bit file
// position, blockNumber * 1024 + blockOffset, kept normalised so that
// blockOffset stays within its block (it reaches 1024 only right after the
// last byte of a full block).  The block buffer holds block loadedBlock with
// blockFill bytes; a held block shorter than 1024 bytes is the file's last,
// so every position at or after its end reads as 0xFF without a host call.
//
// The block fields can name no byte past block 65535 offset 1023: there the
// data has ended, as past the end of the file.  The position right after
// that byte (block 65535 offset 1024) is exact; any position beyond it is
// kept as one "beyond" position (offset 1025) that no relative move leaves,
// so that reading or skipping on past the limit never hands out the last
// byte again nor lands back in data already read.
#include "base/block_reader.h"

#include <cstring>

namespace hgf {

namespace {

// The position right after the last byte the block fields can name, and the
// one position that stands for every position past it.
constexpr int64_t kLimit = int64_t{0x10000} * kBlockSize;
constexpr int64_t kBeyond = kLimit + 1;

int64_t Position(const FilterProc &proc) {
    int64_t position = int64_t{proc.save.blockNumber} * kBlockSize +
                       static_cast<int16_t>(proc.save.blockOffset);
    if (position < 0) return 0;
    return position > kBeyond ? kBeyond : position;
}

// Positions from the limit on are held in the last block, at offsets 1024
// (the limit) and 1025 (beyond it).
void SetPosition(FilterProc &proc, int64_t position) {
    if (position < 0) position = 0;
    if (position >= kLimit) {
        proc.save.blockNumber = 0xFFFF;
        proc.save.blockOffset = static_cast<uint16_t>(position > kLimit ? kBlockSize + 1 : kBlockSize);
        return;
    }
    proc.save.blockNumber = static_cast<uint16_t>(position / kBlockSize);
    proc.save.blockOffset = static_cast<uint16_t>(position % kBlockSize);
}

uint16_t HeldBlock(const FilterProc &proc) {
    return static_cast<uint16_t>(proc.loadedBlock);
}

// Loads the block that holds the read position.  A chart file that cannot
// be opened leaves the reader at the end of the data: the block counts as
// held and empty.
bool LoadCurrentBlock(FilterProc &proc) {
    int16_t result = 0;
    const auto block = static_cast<int16_t>(proc.save.blockNumber);
    if (!LoadBlock(proc, block, &result)) {
        proc.loadedBlock = block;
        proc.blockFill = 0;
        return false;
    }
    proc.loadedBlock = block;
    proc.loadedChartIndex = proc.save.chartIndex;
    return result == 0;
}

// Whether the position lies past the end of the chart file as far as the
// held block shows it.
bool PastEnd(const FilterProc &proc) {
    const uint16_t block = proc.save.blockNumber;
    if (block == HeldBlock(proc))
        return static_cast<int16_t>(proc.save.blockOffset) >= proc.blockFill;
    return block > HeldBlock(proc) && proc.blockFill < kBlockSize;
}

// The block held is the file's last and holds some of its data.
bool ShortOfData(const FilterProc &proc) { return proc.blockFill > 0 && proc.blockFill < kBlockSize; }

// The end of a chart file's data inside its short last block.
int64_t HeldEnd(const FilterProc &proc) {
    return int64_t{HeldBlock(proc)} * kBlockSize + proc.blockFill;
}

// The read position has just come to the end of a short last block: the
// host is asked once for the bytes after it, and has none, as at the end
// of a file of whole blocks, so that the host learns where the data ran
// out.  Every later byte past the end makes no host call.
void AskPastTheEnd(FilterProc &proc) {
    StreamBuffer *sibling = OpenSibling(proc.stream, proc.chartFileName);
    if (sibling == nullptr) return;
    uint8_t none = 0;
    uint16_t fill = 0;
    if (SeekBlock(sibling->host, static_cast<uint32_t>(HeldEnd(proc))) == 0)
        ReadBlock(sibling->host, &none, 1, &fill);
    CloseSibling(sibling);
}

}  // namespace

bool LoadBlock(FilterProc &proc, int16_t block, int16_t *readResult) {
    StreamBuffer *sibling = OpenSibling(proc.stream, proc.chartFileName);
    if (sibling == nullptr) return false;
    int16_t result = SeekBlock(sibling->host,
                               uint32_t{static_cast<uint16_t>(block)} * kBlockSize);
    uint16_t fill = 0;
    if (result == 0) result = ReadBlock(sibling->host, proc.blockBuffer, kBlockSize, &fill);
    proc.blockFill = static_cast<int16_t>(fill);
    CloseSibling(sibling);
    if (readResult != nullptr) *readResult = result;
    return true;
}

uint16_t GetBlockByte(FilterProc &proc) {
    const auto offset = static_cast<int16_t>(proc.save.blockOffset);
    if (proc.save.blockNumber == HeldBlock(proc) && offset >= 0 &&
        offset < proc.blockFill) {
        proc.save.blockOffset = static_cast<uint16_t>(offset + 1);
        return proc.blockBuffer[offset];
    }
    const int64_t position = Position(proc);
    if (position >= kLimit) {
        SetPosition(proc, kBeyond);
        return kEndOfData;
    }
    SetPosition(proc, position);
    const bool load = !PastEnd(proc) && proc.save.blockNumber != HeldBlock(proc);
    if (load) LoadCurrentBlock(proc);
    const auto at = static_cast<int16_t>(proc.save.blockOffset);
    if (proc.save.blockNumber == HeldBlock(proc) && at < proc.blockFill) {
        proc.save.blockOffset = static_cast<uint16_t>(at + 1);
        return proc.blockBuffer[at];
    }
    // Past the end: the position still counts on, so that no later move
    // lands back in data already read unless it goes back there itself.
    if (ShortOfData(proc) && (position == HeldEnd(proc) || (load && position > HeldEnd(proc))))
        AskPastTheEnd(proc);
    SetPosition(proc, position + 1);
    return kEndOfData;
}

int16_t BlockSkip(int32_t count, FilterProc &proc) {
    const int64_t from = Position(proc);
    SetPosition(proc, from == kBeyond ? kBeyond : from + count);
    // Skipped over the end of the data (a byte read at the end asks itself).
    auto overTheEnd = [&proc, from] {
        if (ShortOfData(proc) && from <= HeldEnd(proc) && Position(proc) > HeldEnd(proc)) AskPastTheEnd(proc);
    };
    if (Position(proc) >= kLimit || PastEnd(proc) ||
        proc.save.blockNumber == HeldBlock(proc)) {
        overTheEnd();
        if (Position(proc) >= kLimit) return -1;
        if (proc.save.blockNumber == HeldBlock(proc))
            return static_cast<int16_t>(proc.save.blockOffset) < proc.blockFill ? 0 : -1;
        return -1;
    }
    const bool loaded = LoadCurrentBlock(proc);
    overTheEnd();  // the block now held may end before the position
    return loaded ? 0 : -1;
}

Frame FillBlockFrame(FilterProc &proc, uint32_t n, uint8_t *scratch, FrameEnd end) {
    BlockSource source{proc};
    return {scratch, FillFrame(source, scratch, n, end)};
}

}  // namespace hgf
