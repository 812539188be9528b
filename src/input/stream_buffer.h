// The buffered reader over the host's stream: a 2048-byte window served a
// byte at a time, refilled from the host only when used up.  Every byte read
// past the end of the data (or that the host cannot deliver) is 0xFF, so
// every word is 0xFFFF: the record loops' end-of-data type.
#pragma once

#include <cstdint>

#include "hgfilter/hgfilter.h"

namespace hgf {

constexpr uint32_t kWindowSize = 2048;

// What every word reads as once the data is exhausted, and so the type of
// the end-of-data record of every record loop.  The byte getters also
// answer it (not just 0xFF) for a byte past the end, so that loops over
// bytes can end there too.
constexpr uint16_t kEndOfData = 0xFFFF;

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

// A relative move whose target lies inside the window, made exactly as
// BufferSeek's own in-window case makes it (same cursor, same remaining, no
// host call); false, and nothing moved, for any other.  The window must lie
// below 4 GB so that BufferSeek's 32-bit offsets cannot wrap into it.
inline bool BufferSkipInWindow(StreamBuffer &buffer, int32_t count) {
    if (buffer.remaining < 0 ||
        static_cast<uint64_t>(buffer.baseOffset) + buffer.fillCount > UINT32_MAX)
        return false;
    const int64_t into = static_cast<int64_t>(buffer.fillCount) - buffer.remaining + count;
    if (into < 0 || into >= static_cast<int64_t>(buffer.fillCount)) return false;
    buffer.remaining = static_cast<int64_t>(buffer.fillCount) - into;
    buffer.cursor = buffer.data + into;
    return true;
}

inline uint16_t BufferGetByte(StreamBuffer &buffer) {
    if (--buffer.remaining < 0) return BufferFill(buffer);
    return *buffer.cursor++;
}

}  // namespace hgf
