/*
 * Turns drawing items, colours, section headers and recorded events into dump lines and JSON
 * values. An item is decoded once by describeItem, and addFields gives it a list of fields that
 * carry both a text and a JSON form. describeItemText joins the text forms and
 * EventFormatter::jsonValue collects the JSON forms, so the two outputs show the same fields.
 * EventFormatter also keeps a running palette index. Events must therefore reach one formatter in
 * recorded order, and each should be formatted once, as text or as JSON.
 */
#include "hgfhost/describe.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hgfhost/items.h"
#include "hgfhost/names.h"

namespace hgfhost {

namespace {

// Passes exactly one long long, so fmt must hold one conversion with the ll length. A negative
// int32_t is sign-extended on the way in: an id of -1 under "item-0x%llx" gives 16 f digits, 23
// characters in all, which still fits the buffer. A longer format would be cut by snprintf, not
// overrun.
std::string format(const char *fmt, long long a) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, fmt, a);
    return buffer;
}

Field number(std::string key, long long value) {
    return {std::move(key), std::to_string(value), value};
}

// The JSON copy is made before value is moved into the text; swapping the two would leave the JSON
// with a moved-from string.
Field word(std::string key, std::string value) {
    Json json = value;
    return {std::move(key), std::move(value), std::move(json)};
}

// The two forms differ here: the dump line gets printableName's rendering inside double quotes,
// while the JSON gets what storedBytes makes of the same bytes, without added quotes.
Field quoted(std::string key, const std::string &value) {
    return {std::move(key), "\"" + printableName(value) + "\"", storedBytes(value)};
}

Field point(std::string key, int x, int y) {
    return {std::move(key), "(" + std::to_string(x) + "," + std::to_string(y) + ")",
            Json::array({x, y})};
}

// Corners are shown as stored, without sorting them, so a box whose x1 is greater than its x2
// stays visible as such.
Field box(std::string key, int x1, int y1, int x2, int y2) {
    return {std::move(key),
            "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) +
                "," + std::to_string(y2) + ")",
            Json::array({x1, y1, x2, y2})};
}

// In an item's fields a colour is a string in the JSON too, the same words as in the text.
Field colour(std::string key, ColourRef value) {
    return word(std::move(key), describeColour(value));
}

// The first pair that matches wins. A value not in the list comes back as its decimal number, so
// an unexpected style of 77 shows as "77" and is not lost or mistaken for a known one.
std::string named(long long value, std::initializer_list<std::pair<long long, const char *>> names) {
    for (const auto &[v, n] : names) {
        if (v == value) return n;
    }
    return std::to_string(value);
}

std::string penStyle(unsigned v) {
    return named(v, {{HGF_PEN_SOLID, "solid"}, {HGF_PEN_DASHED, "dashed"},
                     {HGF_PEN_DOTTED, "dotted"}, {HGF_PEN_NONE, "none"}});
}
std::string brushStyle(unsigned v) {
    return named(v, {{HGF_BRUSH_SOLID, "solid"}, {HGF_BRUSH_HOLLOW, "hollow"},
                     {HGF_BRUSH_HATCHED, "hatched"}});
}
std::string hatchName(unsigned v) {
    return named(v, {{HGF_HATCH_HORIZONTAL, "horizontal"}, {HGF_HATCH_VERTICAL, "vertical"},
                     {HGF_HATCH_FDIAGONAL, "forward-diagonal"},
                     {HGF_HATCH_BDIAGONAL, "backward-diagonal"}, {HGF_HATCH_CROSS, "cross"},
                     {HGF_HATCH_DIAGCROSS, "diagonal-cross"}});
}

// The high 16 bits are a signed numerator and the low 16 an unsigned denominator: 0xFFFF0002 gives
// "-1/2". Nothing is divided or reduced, so a zero denominator is printed like any other.
std::string ratio(uint32_t value) {
    auto numerator = static_cast<int16_t>(value >> 16);
    return std::to_string(numerator) + "/" + std::to_string(value & 0xFFFF);
}

// For fields that are normally zero: leaving one out of the dump means that it was zero, so a
// reader of the output can take absence as 0.
void addIfNonZero(ItemDescription &d, const char *key, long long value) {
    if (value != 0) d.fields.push_back(number(key, value));
}

}  // namespace

// ---- Public helpers ---------------------------------------------------------

std::string describeColour(ColourRef value) {
    char buffer[32];
    // Red is the lowest byte and blue the third, the reverse of the printed order: 0x00332211 in
    // the plain form reads "#112233". The top byte is not part of any component.
    unsigned r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    switch (HGF_COLOUR_FORM(value)) {
    case HGF_COLOUR_PALETTE:
        // A palette index is the low byte alone. If either of the two bytes above it is set, the
        // value leaves the switch and is printed whole in hex below, so the extra bits are not
        // hidden behind an index.
        if ((value & 0x00FFFF00u) == 0) {
            std::snprintf(buffer, sizeof buffer, "palette[%u]", r);
            return buffer;
        }
        break;
    case HGF_COLOUR_MATCHED:
        std::snprintf(buffer, sizeof buffer, "matched#%02x%02x%02x", r, g, b);
        return buffer;
    case HGF_COLOUR_PLAIN:
        std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", r, g, b);
        return buffer;
    default: break;
    }
    // Reached for an unlisted form and for a palette colour with stray bits; all 32 bits are
    // shown, since no shorter notation would carry them.
    std::snprintf(buffer, sizeof buffer, "colour(0x%08x)", value);
    return buffer;
}

std::string hexBytes(const uint8_t *bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // The null test comes before size is used, so a null pointer with a non-zero size gives "" and
    // is never read.
    if (bytes == nullptr) return out;
    out.reserve(size * 2);
    // High half first, two digits for each byte: 0x0A becomes "0a", so the text is twice as long
    // as the input.
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

namespace {

std::string transformText(const TransformRecord &t) {
    return "(flags=" + format("0x%02llx", t.flags) + " offset=(" + std::to_string(t.xOffset) +
           "," + std::to_string(t.yOffset) + ") m11=" + ratio(t.m11) + " m22=" + ratio(t.m22) +
           " m21=" + ratio(t.m21) + " m12=" + ratio(t.m12) + ")";
}

// The same split as ratio(), as a pair: 0xFFFF0002 gives [-1, 2]. The two must change together or
// text and JSON would disagree.
Json jsonRatio(uint32_t v) { return Json::array({static_cast<int16_t>(v >> 16), v & 0xFFFF}); }

// A TransformRecord as one field.
Field transformField(std::string key, const TransformRecord &t) {
    // An identity transform is reduced to one word and its other members are not shown. In the
    // JSON the field is therefore a string for identity and an object otherwise; a reader must
    // accept both.
    if (t.flags == HGF_XF_IDENTITY) return word(std::move(key), "identity");
    Json json = {{"flags", t.flags},          {"xOffset", t.xOffset},     {"yOffset", t.yOffset},
                 {"m11", jsonRatio(t.m11)},   {"m22", jsonRatio(t.m22)},  {"m21", jsonRatio(t.m21)},
                 {"m12", jsonRatio(t.m12)}};
    return {std::move(key), transformText(t), std::move(json)};
}

Field boxField(std::string key, const HgfBox &b) { return box(std::move(key), b.x1, b.y1, b.x2, b.y2); }

// The fields of a decoded item, in the order the dump shows them.
void addFields(ItemDescription &d, const DecodedItem &item) {
    const ItemView &view = item.view;
    // Each case takes the view's alternative that belongs to its item id, and std::get throws if
    // the view holds another one. Malformed items come through here too, so decodeItem has to
    // leave the matching alternative in place even when it reports a problem. A new item id needs
    // its alternative there and its case here.
    switch (item.id) {
    case HGF_ITEM_FONT: {
        const auto &f = std::get<HgfFont>(view);
        d.fields.push_back(number("height", f.height));
        d.fields.push_back(number("width", f.width));
        addIfNonZero(d, "escapement", f.escapement);
        addIfNonZero(d, "orientation", f.orientation);
        d.fields.push_back(number("weight", f.weight));
        d.fields.push_back(number("italic", f.italic));
        d.fields.push_back(number("underline", f.underline));
        addIfNonZero(d, "strike-out", f.strikeOut);
        addIfNonZero(d, "charset", f.charSet);
        addIfNonZero(d, "out-precision", f.outPrecision);
        addIfNonZero(d, "clip-precision", f.clipPrecision);
        addIfNonZero(d, "quality", f.quality);
        addIfNonZero(d, "pitch-family", f.pitchAndFamily);
        // The length is bounded by the array, so a face name that fills it without a terminating
        // zero is not read past its end.
        d.fields.push_back(quoted("face", std::string(f.faceName, strnlen(f.faceName, sizeof f.faceName))));
        break;
    }
    case HGF_ITEM_PEN: {
        const auto &pen = std::get<HgfPen>(view);
        d.fields.push_back(word("style", penStyle(pen.style)));
        d.fields.push_back(number("width", pen.width));
        // The second width is shown when it differs from the first, so a lone width means that
        // both are equal.
        if (pen.width2 != pen.width) d.fields.push_back(number("width2", pen.width2));
        addIfNonZero(d, "reserved", pen.zero);
        d.fields.push_back(colour("colour", pen.colour));
        break;
    }
    case HGF_ITEM_BRUSH: {
        const auto &brush = std::get<HgfBrush>(view);
        d.fields.push_back(word("style", brushStyle(brush.style)));
        addIfNonZero(d, "reserved1", brush.zero1);
        d.fields.push_back(colour("colour", brush.colour));
        // A hatched brush shows its hatch even when it is 0; other brushes show it when it is
        // non-zero, as a value they would not be expected to carry.
        if (brush.style == HGF_BRUSH_HATCHED || brush.hatch != 0)
            d.fields.push_back(word("hatch", hatchName(brush.hatch)));
        addIfNonZero(d, "reserved2", brush.zero2);
        break;
    }
    case HGF_ITEM_TEXT_COLOUR:
    case HGF_ITEM_BACKGROUND_COLOUR:
        d.fields.push_back(colour("colour", std::get<ColourItem>(view).colour));
        break;
    case HGF_ITEM_BACKGROUND_MODE:
        d.fields.push_back(word("mode", named(std::get<WordItem>(view).value,
                                              {{HGF_BK_TRANSPARENT, "transparent"},
                                               {HGF_BK_OPAQUE, "opaque"}})));
        break;
    case HGF_ITEM_TRANSFORM: {
        const auto &t = std::get<TransformItem>(view);
        // Absence of the field means a lead of 1.
        if (t.lead != 1) d.fields.push_back(number("lead", t.lead));
        d.fields.push_back(transformField("transform", t.transform));
        break;
    }
    case HGF_ITEM_TEXT_PARAMETERS: {
        const uint16_t *v = std::get<TextParameters>(view).values;
        d.fields.push_back({"values",
                            std::to_string(v[0]) + "," + std::to_string(v[1]) + "," +
                                std::to_string(v[2]),
                            Json::array({v[0], v[1], v[2]})});
        break;
    }
    case HGF_ITEM_TEXT_ALIGNMENT:
        d.fields.push_back(number("value", std::get<WordItem>(view).value));
        break;
    case HGF_ITEM_DRAW_PATH:
        d.fields.push_back(word("mode", named(std::get<WordItem>(view).value,
                                              {{HGF_DRAW_PATH_FILL, "fill"},
                                               {HGF_DRAW_PATH_STROKE, "stroke"}})));
        break;
    case HGF_ITEM_ELLIPSE:
    case HGF_ITEM_RECTANGLE: d.fields.push_back(boxField("box", std::get<HgfBox>(view))); break;
    case HGF_ITEM_LINE: {
        const auto &b = std::get<HgfBox>(view);
        d.fields.push_back(point("from", b.x1, b.y1));
        d.fields.push_back(point("to", b.x2, b.y2));
        break;
    }
    case HGF_ITEM_BEGIN_POLY: {
        const auto &head = std::get<HgfBeginPoly>(view);
        d.fields.push_back(number("kind", head.kind));
        // Kinds 1 and 3 share the word polyline, and 2 and 4 the word polygon, so the number is
        // kept as its own field to tell them apart.
        d.fields.push_back(word("shape", named(head.kind, {{1, "polyline"}, {2, "polygon"},
                                                           {3, "polyline"}, {4, "polygon"}})));
        d.fields.push_back(number("count", head.count));
        break;
    }
    case HGF_ITEM_BEGIN_PATH: {
        const auto &path = std::get<HgfBeginPath>(view);
        if (path.size != 12) d.fields.push_back(number("size", path.size));
        d.fields.push_back(box("bounds", path.left, path.top, path.right, path.bottom));
        addIfNonZero(d, "reserved", path.zero);
        break;
    }
    case HGF_ITEM_BEGIN_GROUP: {
        const auto &group = std::get<GroupItem>(view);
        const HgfGroupHeader &h = group.header;
        if (h.size != 12) d.fields.push_back(number("size", h.size));
        d.fields.push_back(box("box", h.left, h.top, h.right, h.bottom));
        // Three outcomes: a decoded transform is shown in full; a count of 0 gives "none", null in
        // the JSON; a non-zero count without a decoded transform shows the count alone, so 2 reads
        // "transform-count=2" and is not taken for a group without one.
        if (group.transform)
            d.fields.push_back(transformField("transform", *group.transform));
        else if (h.transformCount == 0)
            d.fields.push_back({"transform", "none", nullptr});
        else
            d.fields.push_back(number("transform-count", h.transformCount));
        break;
    }
    case HGF_ITEM_ROUND_RECT: {
        const auto &r = std::get<HgfRoundRect>(view);
        d.fields.push_back(box("box", r.x1, r.y1, r.x2, r.y2));
        d.fields.push_back(point("corner", r.cornerWidth, r.cornerHeight));
        break;
    }
    case HGF_ITEM_PLACED_TEXT: {
        const auto &text = std::get<PlacedText>(view);
        uint16_t flags = text.head.flags;
        d.fields.push_back(point("at", text.head.x, text.head.y));
        // The bottom bit is masked out before the lookup, since it may be combined with an
        // alignment: right with bottom gives align=right and anchor=bottom. Any other extra bit
        // makes the lookup fail, and the remaining flags appear as a number.
        std::string align = named(flags & ~HGF_TEXT_BOTTOM,
                                  {{HGF_TEXT_LEFT, "left"}, {HGF_TEXT_RIGHT, "right"},
                                   {HGF_TEXT_CENTRE, "centre"}});
        d.fields.push_back(word("align", align));
        d.fields.push_back(word("anchor", (flags & HGF_TEXT_BOTTOM) ? "bottom" : "top"));
        // A positive count is left out; zero or a negative count is shown as stored beside the
        // text.
        if (text.head.count <= 0) d.fields.push_back(number("count", text.head.count));
        d.fields.push_back(quoted("text", text.text));
        break;
    }
    case HGF_ITEM_POINTS: {
        const auto &points = std::get<PointsItem>(view).points;
        std::string text;
        Json json = Json::array();
        for (size_t i = 0; i < points.size(); ++i) {
            std::string x = std::to_string(points[i].x), y = std::to_string(points[i].y);
            // Text and JSON are built in one pass so that they keep the same order: two points
            // give "(1,2) (3,4)" and [[1,2],[3,4]]. An empty list gives n=0, an empty text and an
            // empty array.
            text += (i ? " (" : "(") + x + "," + y + ")";
            json.push_back(Json::array({points[i].x, points[i].y}));
        }
        d.fields.push_back(number("n", static_cast<long long>(points.size())));
        d.fields.push_back({"points", std::move(text), std::move(json)});
        break;
    }
    case HGF_ITEM_ARC:
    case HGF_ITEM_CLOSED_ARC:
    case HGF_ITEM_REVERSE_ARC: {
        const auto &a = std::get<HgfArc>(view);
        d.fields.push_back(box("box", a.left, a.top, a.right, a.bottom));
        d.fields.push_back(number("start", a.startAngle));
        d.fields.push_back(number("end", a.endAngle));
        break;
    }
    case HGF_ITEM_BEGIN_TEXT: {
        const auto &f = std::get<HgfBeginText>(view);
        std::string list = std::to_string(f.p1) + "," + std::to_string(f.p2) + "," +
                           std::to_string(f.p3) + "," + std::to_string(f.p4);
        d.fields.push_back({"frame", "(" + list + ")", Json::array({f.p1, f.p2, f.p3, f.p4})});
        // Says that some reserved word is set, not which one or its value; the values are to be
        // found in the item's raw bytes.
        if (std::any_of(std::begin(f.zero), std::end(f.zero), [](uint16_t z) { return z != 0; }))
            d.fields.push_back(word("reserved", "non-zero"));
        break;
    }
    case HGF_ITEM_TEXT_STRING:
        d.fields.push_back(quoted("text", std::get<TextString>(view).text));
        break;
    default: break;  // the items without payload
    }
}

}  // namespace

ItemDescription describeItem(int32_t id, uint16_t size, const uint8_t *payload) {
    DecodedItem item = decodeItem(id, size, payload);
    ItemDescription d;
    // An unknown id gets a name made from its number, 0x1f giving "item-0x1f", and counts as
    // malformed, with no fields. Returning here matters because item.info is read just below for
    // the name.
    if (!item.known()) {
        d.name = format("item-0x%llx", id);
        d.malformed = true;
        d.problem = "unknown item";
        return d;
    }
    d.name = item.info->name;
    // A known item with a problem keeps its name and its fields; the problem is reported beside
    // them, not in their place.
    d.malformed = !item.problem.empty();
    d.problem = item.problem;
    // A null payload has no bytes to show as fields.
    if (payload != nullptr || size == 0) addFields(d, item);
    return d;
}

std::string describeItemText(int32_t id, uint16_t size, const uint8_t *payload) {
    ItemDescription d = describeItem(id, size, payload);
    std::string out = d.name;
    for (const Field &field : d.fields) {
        out += ' ';
        // The point list goes without its key because n comes just before it: the line reads "n=2
        // (1,2) (3,4)".
        if (field.key != "points") out += field.key + "=";
        out += field.text;
    }
    // Malformed items also show their raw bytes, since the fields may not tell the whole. With a
    // null payload the part after "bytes=" is empty, whatever the size.
    if (d.malformed) out += " malformed=\"" + d.problem + "\" bytes=" + hexBytes(payload, size);
    return out;
}

std::string describeSectionHeader(const SectionHeader &h) {
    char buffer[160];
    // A background whose top byte is zero is described as a colour; otherwise the raw value is
    // shown, 0x01000005 as "0x01000005". The strings behind both c_str() calls are temporaries
    // that live until this whole statement ends, so the pointers must not be kept for a later one.
    std::snprintf(buffer, sizeof buffer, "extents=(%d,%d)-(%d,%d) background=%s", h.left, h.top,
                  h.right, h.bottom,
                  (h.backgroundColour >> 24) == 0
                      ? describeColour(h.backgroundColour).c_str()
                      : format("0x%08llx", h.backgroundColour).c_str());
    std::string out = buffer;
    if (h.size != sizeof(SectionHeader)) out += " size=" + std::to_string(h.size);
    // If either unit differs from 2978 both are shown, so 2978 by 100 reads "units=2978x100". As
    // with size and type, no mention means the usual value.
    if (h.xUnits != 2978 || h.yUnits != 2978)
        out += " units=" + std::to_string(h.xUnits) + "x" + std::to_string(h.yUnits);
    if (h.sectionType != HGF_SECTION_TYPE) out += " type=" + std::to_string(h.sectionType);
    return out;
}

// ---- Events -----------------------------------------------------------------

int EventFormatter::paletteIndexOf(const Event &event) {
    // The index is not in the event; it is counted here. A start sets it to 0, an entry returns
    // the current count and then raises it, and other events give -1 and leave it alone.
    // Formatting the same entry twice on one formatter would therefore number it 0 and then 1.
    if (event.kind == EventKind::PaletteStart) paletteIndex_ = 0;
    if (event.kind == EventKind::PaletteEntry) return paletteIndex_++;
    return -1;
}

namespace {

// Copies no more than the payload or the struct holds, whichever is smaller. A short payload
// leaves the remaining members at 0, and bytes beyond the struct are ignored. Copying also avoids
// reading the header through a pointer that may not be aligned for it.
SectionHeader headerOf(const Event &event) {
    SectionHeader h{};
    std::memcpy(&h, event.payload.data(), std::min(event.payload.size(), sizeof h));
    return h;
}

std::string siblingText(const SiblingEvent &s) {
    std::string out = "sibling code=" + std::to_string(s.code) + " name=\"" +
                      printableName(s.name) + "\": ";
    switch (s.outcome) {
    case SiblingOutcome::Opened: return out + "opened " + s.path;
    case SiblingOutcome::NotFound: return out + "not found (" + s.reason + ")";
    case SiblingOutcome::Refused: return out + "refused: " + s.reason;
    }
    return out;
}

}  // namespace

std::string EventFormatter::text(const Event &event) {
    // Called for every event, not just entries, because a palette start has to reset the count.
    int index = paletteIndexOf(event);
    switch (event.kind) {
    case EventKind::Break: return "break " + std::to_string(event.code);
    case EventKind::SectionStart: return "section-start type=" + std::to_string(event.code);
    case EventKind::SectionName: return "section-name \"" + printableName(event.text) + "\"";
    case EventKind::NoChart:
        return event.code == 0 ? "no-chart" : "no-chart arg=" + std::to_string(event.code);
    case EventKind::PaletteStart: return "palette-start";
    case EventKind::PaletteEntry:
        // The text shows the low byte of each component, while jsonValue writes the components
        // unmasked.
        return "palette-entry " + std::to_string(index) + ": " +
               std::to_string(event.red & 0xFF) + "," + std::to_string(event.green & 0xFF) +
               "," + std::to_string(event.blue & 0xFF);
    case EventKind::PaletteEnd: return "palette-end";
    case EventKind::SectionHeader:
        return "section-header " + describeSectionHeader(headerOf(event));
    case EventKind::ObjectItem:
    case EventKind::AttributeItem:
        // The size is passed on even when the payload was null, so describeItem can tell a null
        // payload with a size, for which it adds no fields, from an item that has no payload by
        // nature.
        return describeItemText(event.code, event.size,
                                event.nullPayload ? nullptr : event.payload.data());
    case EventKind::SiblingRequest: return siblingText(event.sibling);
    case EventKind::SiblingClose: return "sibling-close " + event.text;
    }
    return "?";
}

Json EventFormatter::jsonValue(const Event &event, uint64_t seq) {
    int index = paletteIndexOf(event);
    Json j = {{"seq", seq}, {"call", kindName(event.kind)}};
    // The key is left out when the kind has no routine number, that is when routineNumber answers
    // 0.
    if (int routine = routineNumber(event.kind); routine != 0) j["routine"] = routine;
    switch (event.kind) {
    case EventKind::Break:
        j["code"] = event.code;
        j["answer"] = event.answer;
        break;
    case EventKind::SectionStart: j["sectionType"] = event.code; break;
    case EventKind::SectionName: j["name"] = storedBytes(event.text); break;
    case EventKind::NoChart: j["arg"] = event.code; break;
    case EventKind::PaletteStart:
    case EventKind::PaletteEnd: break;
    case EventKind::PaletteEntry:
        j["index"] = index;
        j["red"] = event.red;
        j["green"] = event.green;
        j["blue"] = event.blue;
        break;
    case EventKind::SectionHeader: {
        SectionHeader h = headerOf(event);
        // The hex holds the payload as it arrived, whatever its length, while the members below
        // come from the padded or cut copy. With a short payload, the hex tells a stored 0 from
        // one filled in.
        j["hex"] = hexBytes(event.payload.data(), event.payload.size());
        j["size"] = h.size;
        j["extents"] = Json::array({h.left, h.top, h.right, h.bottom});
        j["xUnits"] = h.xUnits;
        j["yUnits"] = h.yUnits;
        j["sectionType"] = h.sectionType;
        // A plain number here, unlike the colours of items, which are written as text.
        j["background"] = h.backgroundColour;
        break;
    }
    case EventKind::ObjectItem:
    case EventKind::AttributeItem: {
        const uint8_t *payload = event.nullPayload ? nullptr : event.payload.data();
        ItemDescription d = describeItem(event.code, event.size, payload);
        j["id"] = event.code;
        j["idHex"] = format("0x%llx", event.code);
        j["item"] = d.name;
        j["size"] = event.size;
        // Null marks an item without payload bytes. Otherwise event.size bytes are read from the
        // payload, so the event must hold at least that many.
        j["hex"] = payload ? Json(hexBytes(payload, event.size)) : Json(nullptr);
        Json fields = Json::object();
        // Fields are stored by key, so the keys within one item must differ; a repeated key would
        // overwrite the earlier value here while the text line still showed both.
        for (const Field &field : d.fields) fields[field.key] = field.json;
        j["fields"] = std::move(fields);
        if (d.malformed) j["malformed"] = d.problem;
        break;
    }
    case EventKind::SiblingRequest:
        j["code"] = event.sibling.code;
        j["name"] = storedBytes(event.sibling.name);
        j["fate"] = outcomeName(event.sibling.outcome);
        // Path and reason are written when they are not empty, so a reader should test for the
        // keys and not expect both.
        if (!event.sibling.path.empty()) putHostText(j, "path", event.sibling.path);
        if (!event.sibling.reason.empty()) putHostText(j, "reason", event.sibling.reason);
        break;
    case EventKind::SiblingClose: putHostText(j, "path", event.text); break;
    }
    return j;
}

// Goes through jsonValue, so it moves the palette count on as text() does; use one of the three
// for an event.
std::string EventFormatter::json(const Event &event, uint64_t seq) {
    return jsonLine(jsonValue(event, seq), true);
}

}  // namespace hgfhost
