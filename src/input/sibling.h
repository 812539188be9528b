// Sibling files: files named inside the file the host opened (a
// presentation's charts, a chart's palette).  They are opened by name
// through the host, read in 1024-byte blocks and closed again at once; no
// sibling stream stays open after the call that opened it.
#pragma once

#include <cstdint>

#include "input/stream_buffer.h"

namespace hgf {

// Opens name through base: code 1 with the name as stored, then code 9 with
// the bare name.  Null on failure (also for an empty name, with no call).
HostStream *OpenByName(HostStream *base, const char *name);
// OpenByName over the stream handle's host stream, wrapped in a
// StreamBuffer.  Null on failure.
StreamBuffer *OpenSibling(StreamBuffer *handle, const char *name);
// Frees the buffer and closes its host stream.
void CloseSibling(StreamBuffer *sibling);
int16_t ReadBlock(HostStream *host, void *destination, uint16_t count,
                  uint16_t *delivered);
int16_t SeekBlock(HostStream *host, uint32_t offset);
}  // namespace hgf
