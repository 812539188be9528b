/*
 * Out-of-line half of the readers: byte-by-byte reads and skips through proc.source, used when the
 * inline forms cannot serve a request from held bytes.
 */
#include "filter/reader.h"

namespace hgf {

uint16_t GetStreamByte(FilterProc &proc) {
    if (proc.stream == nullptr) return 0xFFFF;
    return BufferGetByte(*proc.stream);
}

uint16_t ReadWordThroughGetter(FilterProc &proc) {
    // Separate statements fix the read order: bytes 0x34, 0x12 give 0x1234. Two end values of
    // 0xFFFF, masked, join to 0xFFFF again.
    uint16_t low = static_cast<uint16_t>(proc.source.next(proc) & 0xFF);
    uint16_t high = static_cast<uint16_t>(proc.source.next(proc) & 0xFF);
    return static_cast<uint16_t>(low | (high << 8));
}

uint16_t ReadWordDirect(FilterProc &proc) {
    if (proc.stream == nullptr) return 0xFFFF;
    uint16_t low = static_cast<uint16_t>(BufferGetByte(*proc.stream) & 0xFF);
    uint16_t high = static_cast<uint16_t>(BufferGetByte(*proc.stream) & 0xFF);
    return static_cast<uint16_t>(low | (high << 8));
}

int16_t SkipBytesBeyondWindow(int32_t count, FilterProc &proc) {
    if (proc.source.skip == nullptr) return -1;
    return proc.source.skip(count, proc);
}

}  // namespace hgf
