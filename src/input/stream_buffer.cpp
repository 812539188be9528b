#include "input/stream_buffer.h"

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

uint16_t BufferFill(StreamBuffer &buffer) {
    // The window moves past the bytes it held.
    buffer.baseOffset += buffer.fillCount;
    HostStream *host = buffer.host;
    uint32_t delivered = 0;
    if (host != nullptr) {
        uint32_t position = 0;
        bool known = host->tell != nullptr && host->tell(host, &position) == 0;
        if ((!known || position != buffer.baseOffset) && host->seek != nullptr)
            host->seek(host, 0, buffer.baseOffset);
        if (host->read == nullptr ||
            host->read(host, buffer.data, kWindowSize, &delivered) != 0)
            delivered = 0;
    }
    // A host that claims more than it was asked for is not believed.
    if (delivered > kWindowSize) delivered = kWindowSize;
    buffer.fillCount = delivered;
    if (delivered == 0) {
        // remaining keeps its negative value: the next byte comes here again
        // and the logical position goes on counting.
        return 0xFFFF;
    }
    buffer.remaining = static_cast<int64_t>(delivered) - 1;
    buffer.cursor = buffer.data + 1;
    return buffer.data[0];
}

uint32_t BufferTell(const StreamBuffer &buffer) {
    int64_t position = static_cast<int64_t>(buffer.baseOffset) +
                       static_cast<int64_t>(buffer.fillCount) - buffer.remaining;
    return static_cast<uint32_t>(position);
}

int16_t BufferSeek(StreamBuffer &buffer, uint32_t offset, uint16_t mode) {
    if (mode == 1) offset += BufferTell(buffer);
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

}  // namespace hgf
