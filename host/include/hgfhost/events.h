// Event: one routine call (or open request) of the filter as a value, and
// RecordingSink, which keeps them all in order.  Tests compare event lists;
// the dump prints them (describe.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hgfhost/event_sink.h"

namespace hgfhost {

enum class EventKind {
    Break,           // routine 13: code, answer
    SectionStart,    // routine 26: code = section type
    SectionName,     // routine 27: text
    NoChart,         // routine 29: code = its argument
    PaletteStart,    // routine 37
    PaletteEntry,    // routine 38: red, green, blue
    PaletteEnd,      // routine 39
    SectionHeader,   // routine 51: payload = the 20 bytes
    ObjectItem,      // routine 52: code = item id, payload
    AttributeItem,   // routine 53: code = item id, payload
    SiblingRequest,  // HostStream.open: sibling
    SiblingClose,    // HostStream.close of a stream the filter opened: text
};

// The routine number of a kind (0 for the stream calls).
int routineNumber(EventKind kind);
// "break", "section-start", ..., "sibling-close".
const char *kindName(EventKind kind);

struct Event {
    EventKind kind = EventKind::Break;
    int32_t code = 0;               // break code, section type, item id, no-chart argument
    int32_t answer = 0;             // break answer
    int32_t red = 0, green = 0, blue = 0;
    uint16_t size = 0;              // items: the size argument (low 16 bits)
    bool nullPayload = false;       // items: the payload address was null
    std::vector<uint8_t> payload;   // items, section header: the bytes
    std::string text;               // section name, closed sibling's path
    SiblingEvent sibling;           // sibling requests
};

class RecordingSink : public EventSink {
public:
    // How breaks are answered; by default 0.
    std::function<int32_t(int32_t code)> breakAnswer;
    std::vector<Event> events;
    // When false, events are passed to recorded() and not kept.
    bool keepEvents = true;

    int32_t onBreak(int32_t code) override;
    void onSectionStart(int32_t sectionType) override;
    void onSectionName(std::string_view name) override;
    void onNoChart(int32_t zero) override;
    void onPaletteStart() override;
    void onPaletteEntry(int32_t red, int32_t green, int32_t blue) override;
    void onPaletteEnd() override;
    void onSectionHeader(const SectionHeader &header) override;
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override;
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override;
    void onSiblingRequest(const SiblingEvent &event) override;
    void onSiblingClose(std::string_view path) override;

    // The events of one kind, in order.
    std::vector<Event> only(EventKind kind) const;
    // Item ids (object and attribute) in order.
    std::vector<int32_t> itemIds() const;

protected:
    // Called with every event once recorded; for sinks that print as they go.
    virtual void recorded(const Event &event) { (void)event; }

private:
    void add(Event &&event);
};

// Builds an Event from a routine call's arguments.
Event makeItemEvent(EventKind kind, int32_t id, uint16_t size, const uint8_t *payload);

}  // namespace hgfhost
