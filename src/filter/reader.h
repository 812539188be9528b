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

// The byte getter of a presentation's charts (present/block_reader.h).
uint16_t GetBlockByte(FilterProc &proc);

// The next `count` bytes straight from the window of a chart opened
// directly, or from the block held for a presentation's chart, the read
// position moved past them, when the window or block holds them all; else
// null and nothing moved.  The bytes stay valid until the next read.
// Taking them is what `count` calls of the byte getter would do: each
// finds its byte held (the block getter: the position's block is the one
// held and the offset below its fill) and moves on by one.
inline const uint8_t *TakeFromWindow(FilterProc &proc, uint32_t count) {
    if (StreamBuffer *buffer = WindowHolding(proc, count)) {
        const uint8_t *at = buffer->cursor;
        buffer->cursor = at + count;
        buffer->remaining -= count;
        return at;
    }
    if (proc.source.next == GetBlockByte &&
        proc.save.blockNumber == static_cast<uint16_t>(proc.loadedBlock)) {
        const auto offset = static_cast<int16_t>(proc.save.blockOffset);
        if (offset >= 0 && int32_t{offset} + static_cast<int64_t>(count) <= proc.blockFill) {
            proc.save.blockOffset = static_cast<uint16_t>(offset + static_cast<int32_t>(count));
            return proc.blockBuffer + offset;
        }
    }
    return nullptr;
}

// Two bytes through the byte getter, the first the low byte.  Every decoder
// reads its words here, so the common case (a chart opened directly, both
// bytes in the window) takes them from the window without two indirect
// calls.
inline uint16_t ReadWord(FilterProc &proc) {
    if (const uint8_t *at = TakeFromWindow(proc, 2))
        return static_cast<uint16_t>(at[0] | (at[1] << 8));
    return ReadWordThroughGetter(proc);
}

// `count` words into `words`, as `count` calls of ReadWord give them: all
// at once from the window when it holds them, else word by word.  For the
// fixed fields of shapes and frames.
inline void ReadWords(FilterProc &proc, uint16_t *words, uint32_t count) {
    if (const uint8_t *at = TakeFromWindow(proc, 2 * count)) {
        for (uint32_t i = 0; i < count; ++i)
            words[i] = static_cast<uint16_t>(at[2 * i] | (at[2 * i + 1] << 8));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) words[i] = ReadWord(proc);
}

// A word as ReadWord reads it, and whether the data ended inside it: a
// word 0xFFFF is then the end of the data, not a stored value.
inline uint16_t ReadWordNoticingEnd(FilterProc &proc, bool &ended) {
    if (const uint8_t *at = TakeFromWindow(proc, 2)) {
        ended = false;
        return static_cast<uint16_t>(at[0] | (at[1] << 8));
    }
    const uint16_t low = proc.source.next(proc);
    const uint16_t high = proc.source.next(proc);
    ended = low == kEndOfData || high == kEndOfData;
    return static_cast<uint16_t>((low & 0xFF) | ((high & 0xFF) << 8));
}

// A word read as a signed 16-bit value.
inline int16_t ReadI16(FilterProc &proc) { return static_cast<int16_t>(ReadWord(proc)); }

// The next `count` bytes (their low 8 bits): in place in the window when it
// holds them all, otherwise read one by one through the byte getter into
// scratch (of at least `count` bytes).  For the fixed-size fields of the
// decoders (colour references, floats).
inline const uint8_t *ReadBytes(FilterProc &proc, uint8_t *scratch, uint32_t count) {
    if (const uint8_t *at = TakeFromWindow(proc, count)) return at;
    for (uint32_t i = 0; i < count; ++i) scratch[i] = static_cast<uint8_t>(proc.source.next(proc));
    return scratch;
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
    if (const uint8_t *at = TakeFromWindow(proc, 1)) return *at;
    return static_cast<uint8_t>(proc.source.next(proc));
}

}  // namespace hgf
