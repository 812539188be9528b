// The readers every decoder takes the current chart's data through: frames
// of the file format's byte source (input/frame.h), and the words, bytes,
// reads and skips built on them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/block_reader.h"
#include "base/filter_proc.h"
#include "input/frame.h"
#include "input/stream_buffer.h"

namespace hgf {

// Byte getter of charts opened directly.
uint16_t GetStreamByte(FilterProc &proc);
// SkipBytes whenever the inline form below cannot stay inside the window.
int16_t SkipBytesBeyondWindow(int32_t count, FilterProc &proc);
// A frame through any other byte getter, which holds no bytes in place.
Frame FillGetterFrame(FilterProc &proc, uint32_t n, uint8_t *scratch, FrameEnd end);

// The next n bytes of the current chart's data (scratch: at least n bytes),
// the read position moved past them: exactly what n calls of the byte
// getter would read and do.
inline Frame EnterFrame(FilterProc &proc, uint32_t n, uint8_t *scratch,
                        FrameEnd end = FrameEnd::kAskEveryByte) {
    if (proc.source.next == &GetStreamByte && proc.stream != nullptr)
        return EnterWindowFrame(*proc.stream, n, scratch, end);
    if (proc.source.next == &GetBlockByte) return EnterBlockFrame(proc, n, scratch, end);
    return FillGetterFrame(proc, n, scratch, end);
}

// Two bytes, the first the low byte.
inline uint16_t ReadWord(FilterProc &proc) {
    uint8_t scratch[2];
    return EnterFrame(proc, 2, scratch).Word(0);
}

// A signed word of a fixed layout: its offset in the frame and the member
// of T it goes into.  A table of them describes a layout on disk.
template <typename T>
struct I16Field {
    uint8_t at;
    int16_t T::*member;
};

// Reads a fixed layout of `Size` bytes as one frame, each field of the
// table into its member of `into`.
template <uint32_t Size, typename T, size_t N>
void ReadFields(FilterProc &proc, T &into, const I16Field<T> (&fields)[N]) {
    uint8_t scratch[Size];
    const Frame f = EnterFrame(proc, Size, scratch);
    // Unrolled, the table's entries are constants: each field is one load
    // and one store, as if written out.
#pragma GCC unroll 16
    for (const I16Field<T> &field : fields) into.*field.member = f.I16(field.at);
}

// The n points (x, y: two signed words each) a frame of 4n bytes holds.
inline void PointsOf(const Frame &f, HgfPoint *out, uint32_t n) {
    const uint8_t *at = f.bytes;
    for (uint32_t i = 0; i < n; ++i, at += 4)
        out[i] = {static_cast<int16_t>(at[0] | (at[1] << 8)),
                  static_cast<int16_t>(at[2] | (at[3] << 8))};
}

// A word read as a signed 16-bit value.
inline int16_t ReadI16(FilterProc &proc) { return static_cast<int16_t>(ReadWord(proc)); }

// The low 8 bits of the next byte.
inline uint8_t ReadByte(FilterProc &proc) {
    uint8_t scratch[1];
    return EnterFrame(proc, 1, scratch).Byte(0);
}

// The next byte, or kEndOfData when the data has ended there: for the
// loops over bytes that end at the end of the data.
inline uint16_t ReadByteOrEnd(FilterProc &proc) {
    uint8_t scratch[1];
    const Frame f = EnterFrame(proc, 1, scratch);
    return f.held == 1 ? uint16_t{f.Byte(0)} : kEndOfData;
}

// A frame of the next bytes up to and including the first `stop` byte, at
// most `most` of them, exactly as ReadByte would read them one at a time
// (0xFF past the end); its held count is the number of bytes read.  In
// place when the source holds them, else in scratch (`most` bytes).  For
// strings ended by a 0 byte.
Frame FrameUntilElsewhere(FilterProc &proc, uint8_t *scratch, uint32_t most, uint8_t stop);
inline Frame EnterFrameUntil(FilterProc &proc, uint8_t *scratch, uint32_t most, uint8_t stop) {
    if (proc.source.next == &GetStreamByte && proc.stream != nullptr) {
        WindowSource source{*proc.stream};
        return FrameUntil(source, scratch, most, stop);
    }
    return FrameUntilElsewhere(proc, scratch, most, stop);
}

// Reads `count` bytes and drops them, as `count` calls of the byte getter
// would; with kStopAtEnd no byte is asked for after the end of the data.
// Answers false when the data ended among them.
bool DiscardBytes(FilterProc &proc, uint64_t count, FrameEnd end = FrameEnd::kAskEveryByte);

// Moves the current chart data's read position by count bytes (negative
// moves back): the block skip for presentations, a relative BufferSeek
// otherwise; a target inside the window of a chart opened directly is
// reached without a call.
inline int16_t SkipBytes(int32_t count, FilterProc &proc) {
    if (proc.source.next == GetStreamByte && proc.stream != nullptr &&
        BufferSkipInWindow(*proc.stream, count))
        return 0;
    return SkipBytesBeyondWindow(count, proc);
}

}  // namespace hgf
