/*
 * Connects the filter's C callbacks to a C++ EventSink. installRoutines registers the extern "C"
 * functions and stores the sink's address in the filter as two 32-bit user words; the callbacks
 * receive those words again, and deliver rebuilds the pointer from them. What a sink call throws
 * is caught there and given to onRoutineError, so that it does not unwind through the filter's
 * frames. The sink must stay alive at the same address for as long as the filter can call.
 */
#include "hgfhost/routines.h"

#include <cstring>

namespace hgfhost {

// Address 0x00007F1234567890 becomes user1 0x34567890 and user2 0x00007F12. The widening to 64
// bits keeps the shift by 32 defined where pointers have 32 bits; user2 is then 0.
UserWords userWordsFor(EventSink *sink) {
    auto address = reinterpret_cast<uintptr_t>(sink);
    return {static_cast<uint32_t>(address & 0xFFFFFFFFu),
            static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32)};
}

EventSink *sinkFromUserWords(uint32_t user1, uint32_t user2) {
    uint64_t address = static_cast<uint64_t>(user2) << 32 | user1;
    return reinterpret_cast<EventSink *>(static_cast<uintptr_t>(address));
}

namespace {

// Runs one sink call; an exception goes to onRoutineError and `failed`
// tells the caller.
template <typename Call>
bool deliver(uint32_t user1, uint32_t user2, Call call) {
    EventSink *sink = sinkFromUserWords(user1, user2);
    // Two zero words mean no sink: the event is dropped and counts as delivered, so hgfhost_break
    // answers 0.
    if (sink == nullptr) return true;
    try {
        call(*sink);
        return true;
    } catch (...) {
        sink->onRoutineError(std::current_exception());
        return false;
    }
}

// The casts erase the real signatures, so the compiler cannot check that a slot number is paired
// with the function whose parameters the filter passes for it.
const RoutineSlot kSlots[] = {
    {HGF_SORTN_BREAK, reinterpret_cast<SoRtn>(&hgfhost_break)},
    {HGF_SORTN_SECTION_START, reinterpret_cast<SoRtn>(&hgfhost_section_start)},
    {HGF_SORTN_SECTION_NAME, reinterpret_cast<SoRtn>(&hgfhost_section_name)},
    {HGF_SORTN_NO_CHART, reinterpret_cast<SoRtn>(&hgfhost_no_chart)},
    {HGF_SORTN_PALETTE_START, reinterpret_cast<SoRtn>(&hgfhost_palette_start)},
    {HGF_SORTN_PALETTE_ENTRY, reinterpret_cast<SoRtn>(&hgfhost_palette_entry)},
    {HGF_SORTN_PALETTE_END, reinterpret_cast<SoRtn>(&hgfhost_palette_end)},
    {HGF_SORTN_SECTION_HEADER, reinterpret_cast<SoRtn>(&hgfhost_section_header)},
    {HGF_SORTN_OBJECT_ITEM, reinterpret_cast<SoRtn>(&hgfhost_object_item)},
    {HGF_SORTN_ATTRIBUTE_ITEM, reinterpret_cast<SoRtn>(&hgfhost_attribute_item)},
};

}  // namespace

// The table is static: the caller must not free it, and it stays valid for the whole run.
const RoutineSlot *routineSlots(int *count) {
    *count = static_cast<int>(sizeof kSlots / sizeof kSlots[0]);
    return kSlots;
}

void installRoutines(const FilterEntries &vw, void *proc, EventSink *sink) {
    for (const RoutineSlot &slot : kSlots) vw.setSoRtn(slot.number, slot.routine, proc);
    UserWords words = userWordsFor(sink);
    vw.setUser(words.user1, words.user2, proc);
}

}  // namespace hgfhost

using hgfhost::deliver;
using hgfhost::EventSink;

extern "C" {

int32_t hgfhost_break(int32_t code, int32_t zero, uint32_t user1, uint32_t user2) {
    (void)zero;
    int32_t answer = 0;
    // If the sink throws, answer is not set and 1 goes back, the same answer the session's
    // dispatcher gives while an exception is pending.
    if (!deliver(user1, user2, [&](EventSink &sink) { answer = sink.onBreak(code); }))
        return 1;
    return answer;
}

void hgfhost_section_start(int32_t sectionType, uint32_t user1, uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) { sink.onSectionStart(sectionType); });
}

void hgfhost_section_name(const char *name, uint32_t user1, uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) {
        // Reads at most 1024 bytes, and a null name becomes an empty view. The view points into
        // the filter's memory, so a sink that keeps the name must copy it.
        sink.onSectionName(name != nullptr ? std::string_view(name, strnlen(name, 1024))
                                           : std::string_view());
    });
}

void hgfhost_no_chart(int32_t zero, uint32_t user1, uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) { sink.onNoChart(zero); });
}

void hgfhost_palette_start(uint32_t user1, uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) { sink.onPaletteStart(); });
}

void hgfhost_palette_entry(int32_t red, int32_t green, int32_t blue, uint32_t user1,
                           uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) { sink.onPaletteEntry(red, green, blue); });
}

void hgfhost_palette_end(uint32_t user1, uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) { sink.onPaletteEnd(); });
}

void hgfhost_section_header(const void *sectionHeader, uint32_t user1, uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) {
        SectionHeader header{};
        // The copy gives the sink a properly aligned header; a null pointer leaves it all zero.
        if (sectionHeader != nullptr) std::memcpy(&header, sectionHeader, sizeof header);
        sink.onSectionHeader(header);
    });
}

void hgfhost_object_item(int32_t id, int32_t size, const void *payload, uint32_t user1,
                         uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) {
        // Keeps the low 16 bits, so 0x12345 would arrive as 0x2345. The payload is passed on as a
        // pointer, not copied.
        sink.onObjectItem(id, static_cast<uint16_t>(size & 0xFFFF),
                          static_cast<const uint8_t *>(payload));
    });
}

void hgfhost_attribute_item(int32_t id, int32_t size, const void *payload, uint32_t user1,
                            uint32_t user2) {
    deliver(user1, user2, [&](EventSink &sink) {
        sink.onAttributeItem(id, static_cast<uint16_t>(size & 0xFFFF),
                             static_cast<const uint8_t *>(payload));
    });
}

}  // extern "C"
