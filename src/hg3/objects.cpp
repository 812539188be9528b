// The object records inside a version 3.x group.
#include "hg3/objects.h"

#include "draw/items.h"
#include "filter/host_calls.h"
#include "input/stream_buffer.h"

namespace hgf {

namespace {

constexpr uint16_t kEndOfGroup = 0x1FFF;
constexpr uint16_t kEndOfData = 0xFFFF;

// Closes the group: the object transform returns to the identity, the
// inside-group flag clears and the end group item goes out.
void EndGroup(FilterProc &proc, uint16_t length) {
    if (proc.objectTransform.flags != HGF_XF_IDENTITY) {
        proc.objectTransform.flags = HGF_XF_IDENTITY;
        EmitTransform(proc, proc.objectTransform);
    }
    proc.save.insideGroup = 0;
    EmitNoPayload(proc, HGF_ITEM_END_GROUP);
    SkipBytes(length, proc);
}

}  // namespace

uint16_t ReadObjectRecords(FilterProc &proc) {
    proc.pen.width = 20;
    proc.pen.width2 = 20;
    uint16_t result = 0;
    for (;;) {
        const uint16_t type = ReadWord(proc);
        const uint16_t length = ReadWord(proc);
        if (type == kEndOfGroup) {
            EndGroup(proc, length);
            return result;
        }
        if (type == kEndOfData) {
            EndGroup(proc, length);
            return 1;
        }
        SkipBytes(length, proc);
    }
}

}  // namespace hgf
