// Frames: the one door through which the decoders take a span of bytes.
//
// A decoder asks for the next n bytes of its byte source at once.  When the
// source holds them all in place (the stream window, the block held by the
// block reader) the frame points into it and the source moves past them;
// otherwise the bytes are copied into a small scratch area the caller gives,
// exactly as n calls of the source's byte getter would deliver them, with
// 0xFF for every byte past the end of the data.  Either way the source ends
// where the n calls would have left it, having made the same host calls.
//
// A byte source takes part by offering four operations (see FillFrame):
// Held(), the bytes it can hand out in place from its read position on;
// Holds(n), whether they are n or more, and At(), where they start (the
// quick path of every frame);
// Advance(k), which moves past k of them as k calls of its getter would;
// and Next(), its byte getter (kEndOfData past the end).
#pragma once

#include <cstdint>
#include <cstring>

#include "input/stream_buffer.h"

namespace hgf {

// Bytes a source can hand out in place.
struct HeldBytes {
    const uint8_t *at;
    uint32_t count;
};

// What a frame does once the data has ended inside it.
enum class FrameEnd : uint8_t {
    kAskEveryByte,  // asks the getter for every byte, as plain reads do
                    // (past the end of the main stream each asks the host
                    // again)
    kStopAtEnd,     // asks no further byte after the first past the end
};

// The n bytes of an entered frame, valid until the source reads again.
struct Frame {
    const uint8_t *bytes;
    uint32_t held;  // bytes before the end of the data: n when it did not
                    // end inside the frame

    uint8_t Byte(uint32_t at) const { return bytes[at]; }
    uint16_t Word(uint32_t at) const {
        return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    }
    int16_t I16(uint32_t at) const { return static_cast<int16_t>(Word(at)); }
};

// Copies the next n bytes of `source` into `out` as n calls of its getter
// give them, taking what the source holds in place a stretch at a time.
// Returns how many bytes came before the end of the data.
template <typename Source>
uint32_t FillFrame(Source &source, uint8_t *out, uint32_t n, FrameEnd end) {
    uint32_t held = n;
    uint32_t done = 0;
    while (done < n) {
        const HeldBytes span = source.Held();
        if (span.count > 0) {
            const uint32_t take = span.count < n - done ? span.count : n - done;
            std::memcpy(out + done, span.at, take);
            source.Advance(take);
            done += take;
            continue;
        }
        const uint16_t b = source.Next();
        if (b != kEndOfData) {
            out[done++] = static_cast<uint8_t>(b);
            continue;
        }
        if (held == n) held = done;
        out[done++] = 0xFF;
        if (end == FrameEnd::kStopAtEnd) {
            std::memset(out + done, 0xFF, n - done);
            break;
        }
    }
    return held;
}

// Copies the next bytes of `source` into `out` up to and including the
// first `stop` byte, but never more than `most` bytes, as calls of its
// getter would give them one at a time until then (0xFF past the end, which
// is never taken for the stop byte unless it is 0xFF).  Returns how many
// bytes were copied.
template <typename Source>
uint32_t FillUntil(Source &source, uint8_t *out, uint32_t most, uint8_t stop) {
    uint32_t done = 0;
    while (done < most) {
        const HeldBytes span = source.Held();
        if (span.count > 0) {
            const uint32_t look = span.count < most - done ? span.count : most - done;
            const auto *found = static_cast<const uint8_t *>(std::memchr(span.at, stop, look));
            const uint32_t take = found != nullptr ? static_cast<uint32_t>(found - span.at) + 1 : look;
            std::memcpy(out + done, span.at, take);
            source.Advance(take);
            done += take;
            if (found != nullptr) break;
            continue;
        }
        const uint16_t b = source.Next();
        const auto byte = static_cast<uint8_t>(b == kEndOfData ? 0xFF : b);
        out[done++] = byte;
        if (byte == stop) break;
    }
    return done;
}

// A frame of the bytes up to and including the first `stop` byte, at most
// `most` of them (FillUntil): in place when the source holds them all,
// else copied into scratch (of at least `most` bytes).  Its held count is
// the number of bytes it spans.
template <typename Source>
Frame FrameUntil(Source &source, uint8_t *scratch, uint32_t most, uint8_t stop) {
    const HeldBytes span = source.Held();
    const uint32_t look = span.count < most ? span.count : most;
    if (look > 0) {
        const auto *found = static_cast<const uint8_t *>(std::memchr(span.at, stop, look));
        if (found != nullptr || look == most) {
            const uint32_t size = found != nullptr ? static_cast<uint32_t>(found - span.at) + 1 : most;
            source.Advance(size);
            return {span.at, size};
        }
    }
    return {scratch, FillUntil(source, scratch, most, stop)};
}

// The next n bytes of `source` when it holds them all (source.Holds(n)),
// in place, the source moved past them.
template <typename Source>
inline Frame TakeHeld(Source &source, uint32_t n) {
    const uint8_t *at = source.At();
    source.Advance(n);
    return {at, n};
}

// The stream window as a byte source.
struct WindowSource {
    StreamBuffer &buffer;
    HeldBytes Held() const {
        // remaining never exceeds fillCount, so the bytes lie inside data.
        if (buffer.remaining <= 0) return {nullptr, 0};
        return {buffer.cursor, static_cast<uint32_t>(buffer.remaining)};
    }
    bool Holds(uint32_t n) const { return buffer.remaining >= static_cast<int64_t>(n); }
    const uint8_t *At() const { return buffer.cursor; }
    void Advance(uint32_t k) {
        buffer.cursor += k;
        buffer.remaining -= k;
    }
    uint16_t Next() { return BufferGetByte(buffer); }
};

Frame FillWindowFrame(StreamBuffer &buffer, uint32_t n, uint8_t *scratch, FrameEnd end);

// The next n bytes of the stream window: in place when it holds them all.
inline Frame EnterWindowFrame(StreamBuffer &buffer, uint32_t n, uint8_t *scratch,
                              FrameEnd end = FrameEnd::kAskEveryByte) {
    WindowSource source{buffer};
    if (source.Holds(n)) return TakeHeld(source, n);
    return FillWindowFrame(buffer, n, scratch, end);
}

}  // namespace hgf
