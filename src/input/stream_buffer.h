// The buffered reader over the host's stream: a 2048-byte window served a
// byte at a time, refilled from the host only when used up.  Every byte read
// past the end of the data (or that the host cannot deliver) is 0xFF, so
// every word is 0xFFFF: the record loops' end-of-data type.
#pragma once

#include <cstdint>

#include "filter/filter_proc.h"

namespace hgf {

constexpr uint32_t kWindowSize = 2048;

struct StreamBuffer {
    // Bytes of data not yet consumed; below 0 once the window is used up.
    // 64 bits wide so that reading any amount past the end can never wrap
    // it back into the window.
    int64_t remaining;
    uint32_t fillCount;   // bytes the last fill delivered into data
    uint32_t baseOffset;  // file offset of data[0]
    uint8_t data[kWindowSize];
    const uint8_t *cursor;  // next byte of data to hand out
    HostStream *host;       // the stream the window is read from
};

StreamBuffer *BufferNew(HostStream *host);
HostStream *BufferFree(StreamBuffer *buffer);
uint16_t BufferFill(StreamBuffer &buffer);
uint32_t BufferTell(const StreamBuffer &buffer);
// mode 0 absolute, mode 1 relative (offset as a 32-bit two's-complement).
int16_t BufferSeek(StreamBuffer &buffer, uint32_t offset, uint16_t mode);

inline uint16_t BufferGetByte(StreamBuffer &buffer) {
    if (--buffer.remaining < 0) return BufferFill(buffer);
    return *buffer.cursor++;
}

// Byte getter of charts opened directly.
uint16_t GetStreamByte(FilterProc &proc);
// Two bytes through the byte getter, the first the low byte.
uint16_t ReadWord(FilterProc &proc);
// Two bytes straight from the stream handle, bypassing the byte getter.
uint16_t ReadWordDirect(FilterProc &proc);
// Moves the current chart data's read position by count bytes (negative
// moves back): the block skip for presentations, a relative BufferSeek
// otherwise.
int16_t SkipBytes(int32_t count, FilterProc &proc);

inline uint8_t ReadByte(FilterProc &proc) {
    return static_cast<uint8_t>(proc.getByte(proc));
}

}  // namespace hgf
