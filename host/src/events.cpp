/*
 * Records the calls a sink receives as Event values and maps event kinds and outcomes to their
 * numbers and names. Each handler fills a fresh event, copying names and payload bytes so that
 * nothing depends on the caller's buffers, and hands it to add(). There the event is stored if
 * keepEvents is set and then passed to recorded(). The query methods read the stored list, so they
 * find nothing that arrived while keepEvents was off.
 */
#include "hgfhost/events.h"

#include <cstring>

namespace hgfhost {

int routineNumber(EventKind kind) {
    switch (kind) {
    case EventKind::Break: return HGF_SORTN_BREAK;
    case EventKind::SectionStart: return HGF_SORTN_SECTION_START;
    case EventKind::SectionName: return HGF_SORTN_SECTION_NAME;
    case EventKind::NoChart: return HGF_SORTN_NO_CHART;
    case EventKind::PaletteStart: return HGF_SORTN_PALETTE_START;
    case EventKind::PaletteEntry: return HGF_SORTN_PALETTE_ENTRY;
    case EventKind::PaletteEnd: return HGF_SORTN_PALETTE_END;
    case EventKind::SectionHeader: return HGF_SORTN_SECTION_HEADER;
    case EventKind::ObjectItem: return HGF_SORTN_OBJECT_ITEM;
    case EventKind::AttributeItem: return HGF_SORTN_ATTRIBUTE_ITEM;
    // The two sibling events come from stream calls, not from a numbered routine; 0 tells the JSON
    // formatter to leave the number out.
    case EventKind::SiblingRequest:
    case EventKind::SiblingClose: return 0;
    }
    return 0;
}

// These strings appear as "call" in the JSON dump, so changing one changes the output format.
const char *kindName(EventKind kind) {
    switch (kind) {
    case EventKind::Break: return "break";
    case EventKind::SectionStart: return "section-start";
    case EventKind::SectionName: return "section-name";
    case EventKind::NoChart: return "no-chart";
    case EventKind::PaletteStart: return "palette-start";
    case EventKind::PaletteEntry: return "palette-entry";
    case EventKind::PaletteEnd: return "palette-end";
    case EventKind::SectionHeader: return "section-header";
    case EventKind::ObjectItem: return "object-item";
    case EventKind::AttributeItem: return "attribute-item";
    case EventKind::SiblingRequest: return "sibling";
    case EventKind::SiblingClose: return "sibling-close";
    }
    return "?";
}

const char *outcomeName(SiblingOutcome outcome) {
    switch (outcome) {
    case SiblingOutcome::Opened: return "opened";
    case SiblingOutcome::NotFound: return "not found";
    case SiblingOutcome::Refused: return "refused";
    }
    return "?";
}

Event makeItemEvent(EventKind kind, int32_t id, uint16_t size, const uint8_t *payload) {
    Event event;
    event.kind = kind;
    event.code = id;
    event.size = size;
    // Null is recorded apart from the bytes, and size keeps the stated value: a null payload of
    // size 8 gives size 8, nullPayload true and an empty vector. A non-null payload has to point
    // to at least size readable bytes.
    event.nullPayload = payload == nullptr;
    if (payload != nullptr) event.payload.assign(payload, payload + size);
    return event;
}

int32_t RecordingSink::onBreak(int32_t code) {
    Event event;
    event.kind = EventKind::Break;
    event.code = code;
    // Without a breakAnswer callback the answer is 0.
    event.answer = breakAnswer ? breakAnswer(code) : 0;
    // Taken out before the event is moved away, since the caller still needs it afterwards.
    int32_t answer = event.answer;
    add(std::move(event));
    return answer;
}

void RecordingSink::onSectionStart(int32_t sectionType) {
    Event event;
    event.kind = EventKind::SectionStart;
    event.code = sectionType;
    add(std::move(event));
}

void RecordingSink::onSectionName(std::string_view name) {
    Event event;
    event.kind = EventKind::SectionName;
    event.text = std::string(name);
    add(std::move(event));
}

void RecordingSink::onNoChart(int32_t zero) {
    Event event;
    event.kind = EventKind::NoChart;
    event.code = zero;
    add(std::move(event));
}

void RecordingSink::onPaletteStart() {
    Event event;
    event.kind = EventKind::PaletteStart;
    add(std::move(event));
}

void RecordingSink::onPaletteEntry(int32_t red, int32_t green, int32_t blue) {
    Event event;
    event.kind = EventKind::PaletteEntry;
    event.red = red;
    event.green = green;
    event.blue = blue;
    add(std::move(event));
}

void RecordingSink::onPaletteEnd() {
    Event event;
    event.kind = EventKind::PaletteEnd;
    add(std::move(event));
}

void RecordingSink::onSectionHeader(const SectionHeader &header) {
    Event event;
    event.kind = EventKind::SectionHeader;
    event.size = sizeof header;
    event.payload.resize(sizeof header);
    // The header is kept as raw bytes in memory layout, which is how the formatter copies it back
    // into a SectionHeader.
    std::memcpy(event.payload.data(), &header, sizeof header);
    add(std::move(event));
}

void RecordingSink::onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) {
    add(makeItemEvent(EventKind::ObjectItem, id, size, payload));
}

void RecordingSink::onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) {
    add(makeItemEvent(EventKind::AttributeItem, id, size, payload));
}

void RecordingSink::onSiblingRequest(const SiblingEvent &sibling) {
    Event event;
    event.kind = EventKind::SiblingRequest;
    event.code = static_cast<int32_t>(sibling.code);
    event.sibling = sibling;
    add(std::move(event));
}

void RecordingSink::onSiblingClose(std::string_view path) {
    Event event;
    event.kind = EventKind::SiblingClose;
    event.text = std::string(path);
    add(std::move(event));
}

void RecordingSink::add(Event &&event) {
    if (keepEvents) {
        events.push_back(std::move(event));
        // The hook gets the stored element, because the local event has been moved from. A later
        // push_back may reallocate the vector, so that reference should not be kept beyond the
        // call.
        recorded(events.back());
    } else {
        recorded(event);
    }
}

// Returns copies in recorded order, which stay valid when more events arrive.
std::vector<Event> RecordingSink::only(EventKind kind) const {
    std::vector<Event> out;
    for (const Event &event : events) {
        if (event.kind == kind) out.push_back(event);
    }
    return out;
}

std::vector<int32_t> RecordingSink::itemIds() const {
    std::vector<int32_t> out;
    for (const Event &event : events) {
        // Object and attribute ids share one list, in the order they came and with repeats kept.
        if (event.kind == EventKind::ObjectItem || event.kind == EventKind::AttributeItem)
            out.push_back(event.code);
    }
    return out;
}

}  // namespace hgfhost
