// The typed host routines: one C function per routine the filter calls, with
// exactly the type of the binary interface.  Each finds the EventSink in the
// two user words (user1 = low 32 bits of its address, user2 = high 32 bits)
// and makes one virtual call on it.  No exception leaves these functions:
// one thrown by the sink is caught and handed to EventSink::onRoutineError.
#pragma once

#include <cstdint>

#include "hgfhost/event_sink.h"
#include "hgfhost/filter_library.h"
#include "hgfilter/hgfilter.h"

extern "C" {
int32_t hgfhost_break(int32_t code, int32_t zero, uint32_t user1, uint32_t user2);
void hgfhost_section_start(int32_t sectionType, uint32_t user1, uint32_t user2);
void hgfhost_section_name(const char *name, uint32_t user1, uint32_t user2);
void hgfhost_no_chart(int32_t zero, uint32_t user1, uint32_t user2);
void hgfhost_palette_start(uint32_t user1, uint32_t user2);
void hgfhost_palette_entry(int32_t red, int32_t green, int32_t blue, uint32_t user1,
                           uint32_t user2);
void hgfhost_palette_end(uint32_t user1, uint32_t user2);
void hgfhost_section_header(const void *sectionHeader, uint32_t user1, uint32_t user2);
void hgfhost_object_item(int32_t id, int32_t size, const void *payload, uint32_t user1,
                         uint32_t user2);
void hgfhost_attribute_item(int32_t id, int32_t size, const void *payload, uint32_t user1,
                            uint32_t user2);
}

namespace hgfhost {

// The user words that carry a sink's address, and back.
struct UserWords {
    uint32_t user1;
    uint32_t user2;
};
UserWords userWordsFor(EventSink *sink);
EventSink *sinkFromUserWords(uint32_t user1, uint32_t user2);

// One routine with its slot number.
struct RoutineSlot {
    int16_t number;
    SoRtn routine;
};
// The ten routines above with their slot numbers 13, 26, 27, 29, 37, 38,
// 39, 51, 52, 53.
const RoutineSlot *routineSlots(int *count);

// VwSetSoRtn for every routine above and VwSetUser with the sink's words.
// Call after VwLocalUp, which resets every slot.
void installRoutines(const FilterEntries &vw, void *proc, EventSink *sink);

}  // namespace hgfhost
