/*
 * Does the reading that the inline readers cannot finish in the stream window: frames from other
 * byte getters, strings from the block reader, long discards and far skips.
 */
#include "base/reader.h"

namespace hgf {

namespace {

// A byte getter the frames do not know: every byte through it.
struct GetterSource {
    FilterProc &proc;
    HeldBytes Held() const { return {nullptr, 0}; }
    // Only an empty request counts as held, so every real byte has to come from Next.
    bool Holds(uint32_t n) const { return n == 0; }
    const uint8_t *At() const { return nullptr; }
    void Advance(uint32_t) {}
    uint16_t Next() { return proc.source.next(proc); }
};

constexpr uint32_t kDiscardStretch = 256;

}  // namespace

uint16_t GetStreamByte(FilterProc &proc) {
    // EnterFrame also ends up here when no stream is set, and the read then looks like the end of
    // the data.
    if (proc.stream == nullptr) return kEndOfData;
    return BufferGetByte(*proc.stream);
}

Frame FillGetterFrame(FilterProc &proc, uint32_t n, uint8_t *scratch, FrameEnd end) {
    GetterSource source{proc};
    return {scratch, FillFrame(source, scratch, n, end)};
}

Frame FrameUntilElsewhere(FilterProc &proc, uint8_t *scratch, uint32_t most, uint8_t stop) {
    if (proc.source.next == &GetBlockByte) {
        BlockSource source{proc};
        return FrameUntil(source, scratch, most, stop);
    }
    GetterSource source{proc};
    return FrameUntil(source, scratch, most, stop);
}

// Works in stretches that fit scratch: 600 bytes go as 256, 256 and 88. After a short stretch
// kStopAtEnd returns at once, while kAskEveryByte still asks for the rest.
bool DiscardBytes(FilterProc &proc, uint64_t count, FrameEnd end) {
    uint8_t scratch[kDiscardStretch];
    bool whole = true;
    while (count > 0) {
        const auto n = static_cast<uint32_t>(count < kDiscardStretch ? count : kDiscardStretch);
        if (EnterFrame(proc, n, scratch, end).held < n) {
            whole = false;
            if (end == FrameEnd::kStopAtEnd) return false;
        }
        count -= n;
    }
    return whole;
}

int16_t SkipBytesBeyondWindow(int32_t count, FilterProc &proc) {
    if (proc.source.skip == nullptr) return -1;
    return proc.source.skip(count, proc);
}

}  // namespace hgf
