#include "input/stream_buffer.h"

#include "input/frame.h"

#include <algorithm>
#include <cstdlib>


namespace hgf {

StreamBuffer *BufferNew(HostStream *host) {
    auto *buffer = static_cast<StreamBuffer *>(std::calloc(1, sizeof(StreamBuffer)));
    if (buffer == nullptr) return nullptr;
    buffer->cursor = buffer->data;
    buffer->host = host;
    return buffer;
}

HostStream *BufferFree(StreamBuffer *buffer) {
    if (buffer == nullptr) return nullptr;
    HostStream *host = buffer->host;
    std::free(buffer);
    return host;
}

// Host streams address bytes with 32-bit offsets, so the data ends at offset
// 2^32 - 1 at the latest: a window never reaches past it, no fill is asked
// for there, and no position past it is ever handed to the host (it would
// wrap round to the start of the file).
uint16_t BufferFill(StreamBuffer &buffer) {
    // The window moves past the bytes it held; it ended at the limit at
    // the latest, so the offset cannot wrap.
    buffer.baseOffset += buffer.fillCount;
    buffer.fillCount = 0;
    HostStream *host = buffer.host;
    const uint32_t wanted = std::min(kWindowSize, UINT32_MAX - buffer.baseOffset);
    uint32_t delivered = 0;
    if (host != nullptr && wanted != 0) {
        uint32_t position = 0;
        bool known = host->tell != nullptr && host->tell(host, &position) == 0;
        if ((!known || position != buffer.baseOffset) && host->seek != nullptr)
            host->seek(host, 0, buffer.baseOffset);
        // A host that reports more bytes than were asked for has failed:
        // none of what it delivered is believed.
        if (host->read == nullptr ||
            host->read(host, buffer.data, wanted, &delivered) != 0 || delivered > wanted)
            delivered = 0;
    }
    buffer.fillCount = delivered;
    if (delivered == 0) {
        // remaining keeps its negative value: the next byte comes here again
        // and the logical position goes on counting.
        return kEndOfData;
    }
    buffer.remaining = static_cast<int64_t>(delivered) - 1;
    buffer.cursor = buffer.data + 1;
    return buffer.data[0];
}

namespace {

// The exact read position, which passes 2^32 - 1 once reading goes on past
// the limit.
int64_t ExactPosition(const StreamBuffer &buffer) {
    return static_cast<int64_t>(buffer.baseOffset) +
           static_cast<int64_t>(buffer.fillCount) - buffer.remaining;
}

}  // namespace

// Positions past the limit all read as the limit.
uint32_t BufferTell(const StreamBuffer &buffer) {
    const int64_t position = ExactPosition(buffer);
    return position > int64_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(position);
}

int16_t BufferSeek(StreamBuffer &buffer, uint32_t offset, uint16_t mode) {
    if (mode == 1) {
        // A relative move is taken from the exact position and must not wrap
        // round the 32-bit range: past either end of it the data has ended.
        const int64_t target = ExactPosition(buffer) + static_cast<int32_t>(offset);
        if (target < 0 || target > int64_t{UINT32_MAX}) {
            buffer.baseOffset = UINT32_MAX;
            buffer.fillCount = 0;
            buffer.remaining = target < 0 ? 0 : int64_t{UINT32_MAX} - target;
            buffer.cursor = buffer.data;
            return -1;
        }
        offset = static_cast<uint32_t>(target);
    }
    uint32_t into = offset - buffer.baseOffset;
    if (offset >= buffer.baseOffset && into < buffer.fillCount) {
        buffer.remaining = static_cast<int64_t>(buffer.fillCount - into);
        buffer.cursor = buffer.data + into;
        return 0;
    }
    buffer.remaining = 0;
    buffer.fillCount = 0;
    buffer.cursor = buffer.data;
    buffer.baseOffset = offset;
    HostStream *host = buffer.host;
    if (host == nullptr || host->seek == nullptr) return -1;
    return host->seek(host, 0, offset) == 0 ? 0 : -1;
}

Frame FillWindowFrame(StreamBuffer &buffer, uint32_t n, uint8_t *scratch, FrameEnd end) {
    WindowSource source{buffer};
    return {scratch, FillFrame(source, scratch, n, end)};
}

}  // namespace hgf
