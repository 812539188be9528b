// The readers every decoder takes the current chart's data through: words,
// bytes and skips over the file format's byte source (filter_proc.h), with
// a fast path straight from the stream window for charts opened directly.
#pragma once

#include <cstdint>
#include <cstring>

#include "filter/filter_proc.h"
#include "input/stream_buffer.h"

namespace hgf {

// Byte getter of charts opened directly.
uint16_t GetStreamByte(FilterProc &proc);
// ReadWord and ReadByte through the byte getter, one call per byte: what
// the inline forms below do whenever they cannot take the bytes from the
// window.
uint16_t ReadWordThroughGetter(FilterProc &proc);
// Two bytes straight from the stream handle, bypassing the byte getter.
uint16_t ReadWordDirect(FilterProc &proc);
// SkipBytes whenever the inline form below cannot stay inside the window.
int16_t SkipBytesBeyondWindow(int32_t count, FilterProc &proc);

// The window of a chart opened directly when it still holds `count` bytes
// to hand out, else null.  Taking those bytes from the cursor is exactly
// what `count` calls of the byte getter would do: each call decrements
// remaining, finds it 0 or more and hands out the byte at the cursor (the
// window holds data + fillCount - remaining onwards, and remaining never
// exceeds fillCount, so the bytes lie inside data).
inline StreamBuffer *WindowHolding(FilterProc &proc, int64_t count) {
    if (proc.source.next != GetStreamByte) return nullptr;
    StreamBuffer *buffer = proc.stream;
    if (buffer == nullptr || buffer->remaining < count) return nullptr;
    return buffer;
}

// Two bytes through the byte getter, the first the low byte.  Every decoder
// reads its words here, so the common case (a chart opened directly, both
// bytes in the window) takes them from the window without two indirect
// calls.
inline uint16_t ReadWord(FilterProc &proc) {
    if (StreamBuffer *buffer = WindowHolding(proc, 2)) {
        const uint8_t *at = buffer->cursor;
        buffer->cursor = at + 2;
        buffer->remaining -= 2;
        return static_cast<uint16_t>(at[0] | (at[1] << 8));
    }
    return ReadWordThroughGetter(proc);
}

// A word read as a signed 16-bit value.
inline int16_t ReadI16(FilterProc &proc) { return static_cast<int16_t>(ReadWord(proc)); }

// The next `count` bytes (their low 8 bits) into destination: from the
// window when it holds them all, otherwise one by one through the byte
// getter.  For the fixed-size fields of the decoders (colour references,
// floats).
inline void ReadBytes(FilterProc &proc, uint8_t *destination, uint32_t count) {
    if (StreamBuffer *buffer = WindowHolding(proc, count)) {
        std::memcpy(destination, buffer->cursor, count);
        buffer->cursor += count;
        buffer->remaining -= count;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) destination[i] = static_cast<uint8_t>(proc.source.next(proc));
}

// Moves the current chart data's read position by count bytes (negative
// moves back): the block skip for presentations, a relative BufferSeek
// otherwise.  A target inside the window of a chart opened directly is
// reached here, exactly as BufferSeek's own in-window case reaches it
// (same cursor, same remaining, no host call); the window must lie below
// 4 GB so that BufferSeek's 32-bit offsets cannot wrap into it.
inline int16_t SkipBytes(int32_t count, FilterProc &proc) {
    StreamBuffer *buffer = proc.stream;
    if (proc.source.next == GetStreamByte && buffer != nullptr && buffer->remaining >= 0 &&
        static_cast<uint64_t>(buffer->baseOffset) + buffer->fillCount <= UINT32_MAX) {
        const int64_t into = static_cast<int64_t>(buffer->fillCount) - buffer->remaining + count;
        if (into >= 0 && into < static_cast<int64_t>(buffer->fillCount)) {
            buffer->remaining = static_cast<int64_t>(buffer->fillCount) - into;
            buffer->cursor = buffer->data + into;
            return 0;
        }
    }
    return SkipBytesBeyondWindow(count, proc);
}

// The low 8 bits of the next byte.
inline uint8_t ReadByte(FilterProc &proc) {
    if (StreamBuffer *buffer = WindowHolding(proc, 1)) {
        --buffer->remaining;
        return *buffer->cursor++;
    }
    return static_cast<uint8_t>(proc.source.next(proc));
}

}  // namespace hgf
