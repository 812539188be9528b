// Sibling files: opened by name through the host, read in blocks, closed.
#include "input/sibling.h"

#include <cstring>

namespace hgf {

HostStream *OpenByName(HostStream *base, const char *name) {
    if (base == nullptr || base->open == nullptr || name == nullptr ||
        name[0] == '\0')
        return nullptr;
    HostStream *opened = nullptr;
    if (base->open(&opened, HGF_OPEN_BY_NAME, name, 1) == 0 && opened != nullptr)
        return opened;
    const char *bare = name;
    for (const char *c = name; *c != '\0'; ++c) {
        if (*c == '\\' || *c == '/' || *c == ':') bare = c + 1;
    }
    const size_t length = std::strlen(bare);
    // A bare name that does not fit the request is refused rather than cut:
    // a shortened name could open another file.
    if (length == 0 || length >= HGF_SIBLING_NAME_SIZE) return nullptr;
    SiblingRequest request{};
    request.base = base;
    std::memcpy(request.name, bare, length + 1);
    opened = nullptr;
    if (base->open(&opened, HGF_OPEN_SIBLING, &request, 1) == 0 && opened != nullptr)
        return opened;
    return nullptr;
}

StreamBuffer *OpenSibling(StreamBuffer *handle, const char *name) {
    if (handle == nullptr) return nullptr;
    HostStream *opened = OpenByName(handle->host, name);
    if (opened == nullptr) return nullptr;
    StreamBuffer *sibling = BufferNew(opened);
    if (sibling == nullptr && opened->close != nullptr) opened->close(opened);
    return sibling;
}

void CloseSibling(StreamBuffer *sibling) {
    HostStream *host = BufferFree(sibling);
    if (host != nullptr && host->close != nullptr) host->close(host);
}

int16_t ReadBlock(HostStream *host, void *destination, uint16_t count,
                  uint16_t *delivered) {
    uint32_t got = 0;
    // A host that reports more bytes than were asked for has failed: none
    // of what it delivered is believed.
    const bool ok = host != nullptr && host->read != nullptr &&
                    host->read(host, destination, count, &got) == 0 && got <= count;
    if (!ok) got = 0;
    if (delivered != nullptr) *delivered = static_cast<uint16_t>(got);
    return ok ? 0 : -1;
}

int16_t SeekBlock(HostStream *host, uint32_t offset) {
    if (host == nullptr || host->seek == nullptr) return -1;
    return host->seek(host, 0, offset) == 0 ? 0 : -1;
}

}  // namespace hgf
