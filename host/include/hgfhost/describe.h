// Turning item payloads and events into words a person can read, and into
// JSON.  Shared by the dump command, the tests and later tools.
//
//   pen style=solid width=40 colour=palette[7]
//   begin-group box=(10,220)-(110,20) transform=none
//   palette-entry 3: 255,255,255
//   section-header extents=(0,10760)-(13925,0) background=#000000
//
// Payloads are read only within their size: a payload shorter or longer
// than its item's layout is described as malformed, with its bytes in hex.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hgfhost/events.h"
#include "hgfhost/items.h"
#include "hgfhost/json.h"
#include "hgfilter/hgfilter_items.h"

namespace hgfhost {

// One decoded field: its key, its value as text and as a JSON value.
struct Field {
    std::string key;
    std::string text;
    Json json;
};

struct ItemDescription {
    std::string name;            // "pen", "begin-group"...; "item-0x1234" if unknown
    std::vector<Field> fields;
    bool malformed = false;      // size does not fit the item's layout
    std::string problem;         // why, when malformed
};

// Decodes one item's payload (null payload: only size 0 is well formed).
ItemDescription describeItem(int32_t id, uint16_t size, const uint8_t *payload);
// "pen style=solid width=40 colour=palette[7]".
std::string describeItemText(int32_t id, uint16_t size, const uint8_t *payload);

// "palette[7]", "#0a141e", "matched#0a141e", "colour(0x05000000)".
std::string describeColour(ColourRef colour);
// "extents=(0,10760)-(13925,0) background=#000000" (plus any field that
// differs from the fixed values).
std::string describeSectionHeader(const SectionHeader &header);
// Lower-case hex of bytes.
std::string hexBytes(const uint8_t *bytes, size_t size);

// Formats events in order; keeps the palette entry index of the current
// palette.
class EventFormatter {
public:
    // One line of text, without newline.
    std::string text(const Event &event);
    // One JSON object, without newline; seq numbers the events from 1.
    std::string json(const Event &event, uint64_t seq);
    Json jsonValue(const Event &event, uint64_t seq);

private:
    int paletteIndex_ = 0;
    int paletteIndexOf(const Event &event);
};

}  // namespace hgfhost
