// The block reader of a presentation's charts: the current chart file read
// in 1024-byte blocks, each opened, read and closed within one call.
#pragma once

#include <cstdint>

#include "base/filter_proc.h"
#include "input/frame.h"
#include "input/sibling.h"

namespace hgf {

// Opens chartFileName, reads block n into the block buffer, closes it.
// Returns false when the file could not be opened (nothing changed).
bool LoadBlock(FilterProc &proc, int16_t block, int16_t *readResult = nullptr);
// Byte getter of a presentation's chart.
uint16_t GetBlockByte(FilterProc &proc);
// SkipBytes for a presentation's chart.
int16_t BlockSkip(int32_t count, FilterProc &proc);

// The block reader as a byte source (input/frame.h): the bytes of the held
// block from the read position on, when the position lies in that block.
// Taking them is what calls of GetBlockByte would do: each finds its byte
// held and moves the offset on by one.
struct BlockSource {
    FilterProc &proc;
    HeldBytes Held() const {
        const auto offset = static_cast<int16_t>(proc.save.blockOffset);
        if (proc.save.blockNumber != static_cast<uint16_t>(proc.loadedBlock) || offset < 0 ||
            offset >= proc.blockFill)
            return {nullptr, 0};
        return {proc.blockBuffer + offset, static_cast<uint32_t>(proc.blockFill - offset)};
    }
    bool Holds(uint32_t n) const {
        const auto offset = static_cast<int16_t>(proc.save.blockOffset);
        return proc.save.blockNumber == static_cast<uint16_t>(proc.loadedBlock) && offset >= 0 &&
               int64_t{offset} + n <= proc.blockFill;
    }
    const uint8_t *At() const {
        return proc.blockBuffer + static_cast<int16_t>(proc.save.blockOffset);
    }
    void Advance(uint32_t k) {
        proc.save.blockOffset = static_cast<uint16_t>(proc.save.blockOffset + k);
    }
    uint16_t Next() { return GetBlockByte(proc); }
};

Frame FillBlockFrame(FilterProc &proc, uint32_t n, uint8_t *scratch, FrameEnd end);

// The next n bytes of a presentation's chart: in place when the held block
// holds them all.
inline Frame EnterBlockFrame(FilterProc &proc, uint32_t n, uint8_t *scratch, FrameEnd end) {
    BlockSource source{proc};
    if (source.Holds(n)) return TakeHeld(source, n);
    return FillBlockFrame(proc, n, scratch, end);
}

}  // namespace hgf
