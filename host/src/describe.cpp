#include "hgfhost/describe.h"

#include <cstdio>
#include <cstring>

#include "hgfhost/names.h"

namespace hgfhost {

namespace {

// ---- Reading payload fields (little-endian, always within size) ----------

class Payload {
public:
    Payload(const uint8_t *bytes, uint16_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
    uint16_t size() const { return size_; }
    uint8_t u8(size_t at) const { return at < size_ ? bytes_[at] : 0; }
    uint16_t u16(size_t at) const {
        return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8);
    }
    int16_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
    }
    std::string chars(size_t at, size_t count) const {
        std::string out;
        for (size_t i = 0; i < count && at + i < size_; ++i)
            out += static_cast<char>(bytes_[at + i]);
        return out;
    }

private:
    const uint8_t *bytes_;
    uint16_t size_;
};

std::string format(const char *fmt, long long a) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, fmt, a);
    return buffer;
}

Field number(std::string key, long long value) {
    std::string text = std::to_string(value);
    return {std::move(key), text, text};
}

Field word(std::string key, std::string value) {
    std::string json = jsonString(value);
    return {std::move(key), std::move(value), std::move(json)};
}

Field quoted(std::string key, const std::string &value) {
    return {std::move(key), "\"" + printableName(value) + "\"", jsonString(value)};
}

Field point(std::string key, int x, int y) {
    return {std::move(key), "(" + std::to_string(x) + "," + std::to_string(y) + ")",
            "[" + std::to_string(x) + "," + std::to_string(y) + "]"};
}

Field box(std::string key, int x1, int y1, int x2, int y2) {
    return {std::move(key),
            "(" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) +
                "," + std::to_string(y2) + ")",
            "[" + std::to_string(x1) + "," + std::to_string(y1) + "," + std::to_string(x2) +
                "," + std::to_string(y2) + "]"};
}

Field colour(std::string key, ColourRef value) {
    return word(std::move(key), describeColour(value));
}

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

std::string ratio(uint32_t value) {
    auto numerator = static_cast<int16_t>(value >> 16);
    return std::to_string(numerator) + "/" + std::to_string(value & 0xFFFF);
}

// A TransformRecord at offset `at` as one field.
Field transformField(std::string key, const Payload &p, size_t at) {
    uint16_t flags = p.u16(at);
    if (flags == HGF_XF_IDENTITY) return word(std::move(key), "identity");
    std::string text = "(flags=" + format("0x%02llx", flags) + " offset=(" +
                       std::to_string(p.i16(at + 6)) + "," + std::to_string(p.i16(at + 8)) +
                       ") m11=" + ratio(p.u32(at + 12)) + " m22=" + ratio(p.u32(at + 16)) +
                       " m21=" + ratio(p.u32(at + 20)) + " m12=" + ratio(p.u32(at + 24)) + ")";
    auto jsonRatio = [&](size_t off) {
        uint32_t v = p.u32(off);
        return "[" + std::to_string(static_cast<int16_t>(v >> 16)) + "," +
               std::to_string(v & 0xFFFF) + "]";
    };
    std::string json = "{\"flags\":" + std::to_string(flags) +
                       ",\"xOffset\":" + std::to_string(p.i16(at + 6)) +
                       ",\"yOffset\":" + std::to_string(p.i16(at + 8)) +
                       ",\"m11\":" + jsonRatio(at + 12) + ",\"m22\":" + jsonRatio(at + 16) +
                       ",\"m21\":" + jsonRatio(at + 20) + ",\"m12\":" + jsonRatio(at + 24) + "}";
    return {std::move(key), std::move(text), std::move(json)};
}

void expectSize(ItemDescription &d, uint16_t size, uint16_t expected) {
    if (size != expected) {
        d.malformed = true;
        d.problem = "size " + std::to_string(size) + ", expected " + std::to_string(expected);
    }
}

void addIfNonZero(ItemDescription &d, const char *key, long long value) {
    if (value != 0) d.fields.push_back(number(key, value));
}

}  // namespace

// ---- Public helpers ---------------------------------------------------------

std::string describeColour(ColourRef value) {
    char buffer[32];
    unsigned r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
    switch (HGF_COLOUR_FORM(value)) {
    case HGF_COLOUR_PALETTE:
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
    std::snprintf(buffer, sizeof buffer, "colour(0x%08x)", value);
    return buffer;
}

std::string hexBytes(const uint8_t *bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    if (bytes == nullptr) return out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

std::string jsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

std::string_view itemName(int32_t id) {
    switch (id) {
    case HGF_ITEM_FONT: return "font";
    case HGF_ITEM_PEN: return "pen";
    case HGF_ITEM_BRUSH: return "brush";
    case HGF_ITEM_TEXT_COLOUR: return "text-colour";
    case HGF_ITEM_BACKGROUND_MODE: return "background-mode";
    case HGF_ITEM_BACKGROUND_COLOUR: return "background-colour";
    case HGF_ITEM_TRANSFORM: return "transform";
    case HGF_ITEM_TEXT_PARAMETERS: return "text-parameters";
    case HGF_ITEM_TEXT_ALIGNMENT: return "text-alignment";
    case HGF_ITEM_ELLIPSE: return "ellipse";
    case HGF_ITEM_LINE: return "line";
    case HGF_ITEM_BEGIN_POLY: return "begin-poly";
    case HGF_ITEM_END_POLY: return "end-poly";
    case HGF_ITEM_RECTANGLE: return "rectangle";
    case HGF_ITEM_BEGIN_PATH: return "begin-path";
    case HGF_ITEM_END_PATH: return "end-path";
    case HGF_ITEM_CLOSE_FIGURE: return "close-figure";
    case HGF_ITEM_DRAW_PATH: return "draw-path";
    case HGF_ITEM_BEGIN_GROUP: return "begin-group";
    case HGF_ITEM_END_GROUP: return "end-group";
    case HGF_ITEM_ROUND_RECT: return "round-rect";
    case HGF_ITEM_PLACED_TEXT: return "placed-text";
    case HGF_ITEM_POINTS: return "points";
    case HGF_ITEM_ARC: return "arc";
    case HGF_ITEM_CLOSED_ARC: return "closed-arc";
    case HGF_ITEM_REVERSE_ARC: return "reverse-arc";
    case HGF_ITEM_BEGIN_TEXT: return "begin-text";
    case HGF_ITEM_END_TEXT: return "end-text";
    case HGF_ITEM_TEXT_STRING: return "text-string";
    case HGF_ITEM_END_STRING: return "end-string";
    default: return "";
    }
}

ItemDescription describeItem(int32_t id, uint16_t size, const uint8_t *payload) {
    ItemDescription d;
    d.name = std::string(itemName(id));
    if (payload == nullptr && size != 0) {
        d.name = d.name.empty() ? format("item-0x%llx", id) : d.name;
        d.malformed = true;
        d.problem = "null payload with size " + std::to_string(size);
        return d;
    }
    Payload p(payload, size);
    switch (id) {
    case HGF_ITEM_FONT: {
        expectSize(d, size, sizeof(HgfFont));
        d.fields.push_back(number("height", p.i16(0)));
        d.fields.push_back(number("width", p.i16(2)));
        addIfNonZero(d, "escapement", p.i16(4));
        addIfNonZero(d, "orientation", p.i16(6));
        d.fields.push_back(number("weight", p.u16(8)));
        d.fields.push_back(number("italic", p.u8(10)));
        d.fields.push_back(number("underline", p.u8(11)));
        addIfNonZero(d, "strike-out", p.u8(12));
        addIfNonZero(d, "charset", p.u8(13));
        addIfNonZero(d, "out-precision", p.u8(14));
        addIfNonZero(d, "clip-precision", p.u8(15));
        addIfNonZero(d, "quality", p.u8(16));
        addIfNonZero(d, "pitch-family", p.u8(17));
        std::string face = p.chars(18, 32);
        face.resize(strnlen(face.c_str(), face.size()));
        d.fields.push_back(quoted("face", face));
        break;
    }
    case HGF_ITEM_PEN:
        expectSize(d, size, sizeof(HgfPen));
        d.fields.push_back(word("style", penStyle(p.u16(0))));
        d.fields.push_back(number("width", p.i16(2)));
        if (p.i16(4) != p.i16(2)) d.fields.push_back(number("width2", p.i16(4)));
        addIfNonZero(d, "reserved", p.u16(6));
        d.fields.push_back(colour("colour", p.u32(8)));
        break;
    case HGF_ITEM_BRUSH:
        expectSize(d, size, sizeof(HgfBrush));
        d.fields.push_back(word("style", brushStyle(p.u16(0))));
        addIfNonZero(d, "reserved1", p.u16(2));
        d.fields.push_back(colour("colour", p.u32(4)));
        if (p.u16(0) == HGF_BRUSH_HATCHED || p.u16(8) != 0)
            d.fields.push_back(word("hatch", hatchName(p.u16(8))));
        addIfNonZero(d, "reserved2", p.u16(10));
        break;
    case HGF_ITEM_TEXT_COLOUR:
    case HGF_ITEM_BACKGROUND_COLOUR:
        expectSize(d, size, 4);
        d.fields.push_back(colour("colour", p.u32(0)));
        break;
    case HGF_ITEM_BACKGROUND_MODE:
        expectSize(d, size, 2);
        d.fields.push_back(word(
            "mode", named(p.u16(0), {{HGF_BK_TRANSPARENT, "transparent"}, {HGF_BK_OPAQUE, "opaque"}})));
        break;
    case HGF_ITEM_TRANSFORM:
        expectSize(d, size, HGF_TRANSFORM_ITEM_SIZE);
        if (p.u16(0) != 1) d.fields.push_back(number("lead", p.u16(0)));
        d.fields.push_back(transformField("transform", p, 2));
        break;
    case HGF_ITEM_TEXT_PARAMETERS:
        expectSize(d, size, 6);
        d.fields.push_back({"values",
                            std::to_string(p.u16(0)) + "," + std::to_string(p.u16(2)) + "," +
                                std::to_string(p.u16(4)),
                            "[" + std::to_string(p.u16(0)) + "," + std::to_string(p.u16(2)) +
                                "," + std::to_string(p.u16(4)) + "]"});
        break;
    case HGF_ITEM_TEXT_ALIGNMENT:
    case HGF_ITEM_DRAW_PATH:
        expectSize(d, size, 2);
        if (id == HGF_ITEM_DRAW_PATH)
            d.fields.push_back(word("mode", named(p.u16(0), {{HGF_DRAW_PATH_FILL, "fill"},
                                                             {HGF_DRAW_PATH_STROKE, "stroke"}})));
        else
            d.fields.push_back(number("value", p.u16(0)));
        break;
    case HGF_ITEM_ELLIPSE:
    case HGF_ITEM_RECTANGLE:
        expectSize(d, size, sizeof(HgfBox));
        d.fields.push_back(box("box", p.i16(0), p.i16(2), p.i16(4), p.i16(6)));
        break;
    case HGF_ITEM_LINE:
        expectSize(d, size, sizeof(HgfBox));
        d.fields.push_back(point("from", p.i16(0), p.i16(2)));
        d.fields.push_back(point("to", p.i16(4), p.i16(6)));
        break;
    case HGF_ITEM_BEGIN_POLY:
        expectSize(d, size, sizeof(HgfBeginPoly));
        d.fields.push_back(number("kind", p.u16(0)));
        d.fields.push_back(word("shape", named(p.u16(0), {{1, "polyline"}, {2, "polygon"},
                                                          {3, "polyline"}, {4, "polygon"}})));
        d.fields.push_back(number("count", p.u16(2)));
        break;
    case HGF_ITEM_END_POLY:
    case HGF_ITEM_END_PATH:
    case HGF_ITEM_CLOSE_FIGURE:
    case HGF_ITEM_END_GROUP:
    case HGF_ITEM_END_TEXT:
    case HGF_ITEM_END_STRING:
        expectSize(d, size, 0);
        break;
    case HGF_ITEM_BEGIN_PATH:
        expectSize(d, size, sizeof(HgfBeginPath));
        if (p.u16(0) != 12) d.fields.push_back(number("size", p.u16(0)));
        d.fields.push_back(box("bounds", p.i16(2), p.i16(4), p.i16(6), p.i16(8)));
        addIfNonZero(d, "reserved", p.u16(10));
        break;
    case HGF_ITEM_BEGIN_GROUP: {
        uint16_t count = p.u16(10);
        if (size != 12 && size != 44) {
            expectSize(d, size, count == 1 ? 44 : 12);
        } else if (size != 12 + 32 * count) {
            d.malformed = true;
            d.problem = "size " + std::to_string(size) + " with transform count " +
                        std::to_string(count);
        }
        if (p.u16(0) != 12) d.fields.push_back(number("size", p.u16(0)));
        d.fields.push_back(box("box", p.i16(2), p.i16(4), p.i16(6), p.i16(8)));
        if (size >= 44 && count == 1)
            d.fields.push_back(transformField("transform", p, 12));
        else if (count == 0)
            d.fields.push_back({"transform", "none", "null"});
        else
            d.fields.push_back(number("transform-count", count));
        break;
    }
    case HGF_ITEM_ROUND_RECT:
        expectSize(d, size, sizeof(HgfRoundRect));
        d.fields.push_back(box("box", p.i16(0), p.i16(2), p.i16(4), p.i16(6)));
        d.fields.push_back(point("corner", p.i16(8), p.i16(10)));
        break;
    case HGF_ITEM_PLACED_TEXT: {
        int16_t count = p.i16(6);
        size_t chars = count > 0 ? static_cast<size_t>(count) : 0;
        expectSize(d, size, static_cast<uint16_t>(8 + chars));
        uint16_t flags = p.u16(4);
        d.fields.push_back(point("at", p.i16(0), p.i16(2)));
        std::string align = named(flags & ~HGF_TEXT_BOTTOM,
                                  {{HGF_TEXT_LEFT, "left"}, {HGF_TEXT_RIGHT, "right"},
                                   {HGF_TEXT_CENTRE, "centre"}});
        d.fields.push_back(word("align", align));
        d.fields.push_back(word("anchor", (flags & HGF_TEXT_BOTTOM) ? "bottom" : "top"));
        if (count <= 0) d.fields.push_back(number("count", count));
        d.fields.push_back(quoted("text", p.chars(8, chars)));
        break;
    }
    case HGF_ITEM_POINTS: {
        if (size % 4 != 0) {
            d.malformed = true;
            d.problem = "size " + std::to_string(size) + " is not a multiple of 4";
        }
        size_t n = size / 4;
        std::string text, json = "[";
        for (size_t i = 0; i < n; ++i) {
            std::string x = std::to_string(p.i16(4 * i)), y = std::to_string(p.i16(4 * i + 2));
            text += (i ? " (" : "(") + x + "," + y + ")";
            json += (i ? ",[" : "[") + x + "," + y + "]";
        }
        json += "]";
        d.fields.push_back(number("n", static_cast<long long>(n)));
        d.fields.push_back({"points", std::move(text), std::move(json)});
        break;
    }
    case HGF_ITEM_ARC:
    case HGF_ITEM_CLOSED_ARC:
    case HGF_ITEM_REVERSE_ARC:
        expectSize(d, size, sizeof(HgfArc));
        d.fields.push_back(box("box", p.i16(0), p.i16(2), p.i16(4), p.i16(6)));
        d.fields.push_back(number("start", p.i16(8)));
        d.fields.push_back(number("end", p.i16(10)));
        break;
    case HGF_ITEM_BEGIN_TEXT:
        expectSize(d, size, sizeof(HgfBeginText));
        d.fields.push_back({"frame",
                            "(" + std::to_string(p.i16(0)) + "," + std::to_string(p.i16(2)) +
                                "," + std::to_string(p.i16(4)) + "," + std::to_string(p.i16(6)) + ")",
                            "[" + std::to_string(p.i16(0)) + "," + std::to_string(p.i16(2)) +
                                "," + std::to_string(p.i16(4)) + "," + std::to_string(p.i16(6)) + "]"});
        for (size_t i = 0; i < 5; ++i) {
            if (p.u16(8 + 2 * i) != 0) {
                d.fields.push_back(word("reserved", "non-zero"));
                break;
            }
        }
        break;
    case HGF_ITEM_TEXT_STRING: {
        uint16_t length = p.u16(0);
        expectSize(d, size, static_cast<uint16_t>(length + 3));
        if (!d.malformed && p.u8(size_t{2} + length) != 0) {
            d.malformed = true;
            d.problem = "no terminating zero";
        }
        d.fields.push_back(quoted("text", p.chars(2, length)));
        break;
    }
    default:
        d.name = format("item-0x%llx", id);
        d.malformed = true;
        d.problem = "unknown item";
        break;
    }
    return d;
}

std::string describeItemText(int32_t id, uint16_t size, const uint8_t *payload) {
    ItemDescription d = describeItem(id, size, payload);
    std::string out = d.name;
    for (const Field &field : d.fields) {
        out += ' ';
        if (field.key != "points") out += field.key + "=";
        out += field.text;
    }
    if (d.malformed) out += " malformed=\"" + d.problem + "\" bytes=" + hexBytes(payload, size);
    return out;
}

std::string describeSectionHeader(const SectionHeader &h) {
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, "extents=(%d,%d)-(%d,%d) background=%s", h.left, h.top,
                  h.right, h.bottom,
                  (h.backgroundColour >> 24) == 0
                      ? describeColour(h.backgroundColour).c_str()
                      : format("0x%08llx", h.backgroundColour).c_str());
    std::string out = buffer;
    if (h.size != sizeof(SectionHeader)) out += " size=" + std::to_string(h.size);
    if (h.xUnits != 2978 || h.yUnits != 2978)
        out += " units=" + std::to_string(h.xUnits) + "x" + std::to_string(h.yUnits);
    if (h.sectionType != HGF_SECTION_TYPE) out += " type=" + std::to_string(h.sectionType);
    return out;
}

// ---- Events -----------------------------------------------------------------

int EventFormatter::paletteIndexOf(const Event &event) {
    if (event.kind == EventKind::PaletteStart) paletteIndex_ = 0;
    if (event.kind == EventKind::PaletteEntry) return paletteIndex_++;
    return -1;
}

namespace {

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
    int index = paletteIndexOf(event);
    switch (event.kind) {
    case EventKind::Break: return "break " + std::to_string(event.code);
    case EventKind::SectionStart: return "section-start type=" + std::to_string(event.code);
    case EventKind::SectionName: return "section-name \"" + printableName(event.text) + "\"";
    case EventKind::NoChart:
        return event.code == 0 ? "no-chart" : "no-chart arg=" + std::to_string(event.code);
    case EventKind::PaletteStart: return "palette-start";
    case EventKind::PaletteEntry:
        return "palette-entry " + std::to_string(index) + ": " +
               std::to_string(event.red & 0xFF) + "," + std::to_string(event.green & 0xFF) +
               "," + std::to_string(event.blue & 0xFF);
    case EventKind::PaletteEnd: return "palette-end";
    case EventKind::SectionHeader:
        return "section-header " + describeSectionHeader(headerOf(event));
    case EventKind::ObjectItem:
    case EventKind::AttributeItem:
        return describeItemText(event.code, event.size,
                                event.nullPayload ? nullptr : event.payload.data());
    case EventKind::SiblingRequest: return siblingText(event.sibling);
    case EventKind::SiblingClose: return "sibling-close " + event.text;
    }
    return "?";
}

std::string EventFormatter::json(const Event &event, uint64_t seq) {
    int index = paletteIndexOf(event);
    std::string out = "{\"seq\":" + std::to_string(seq) + ",\"call\":\"" + kindName(event.kind) + "\"";
    if (int routine = routineNumber(event.kind); routine != 0)
        out += ",\"routine\":" + std::to_string(routine);
    switch (event.kind) {
    case EventKind::Break:
        out += ",\"code\":" + std::to_string(event.code) + ",\"answer\":" + std::to_string(event.answer);
        break;
    case EventKind::SectionStart: out += ",\"sectionType\":" + std::to_string(event.code); break;
    case EventKind::SectionName: out += ",\"name\":" + jsonString(event.text); break;
    case EventKind::NoChart: out += ",\"arg\":" + std::to_string(event.code); break;
    case EventKind::PaletteStart:
    case EventKind::PaletteEnd: break;
    case EventKind::PaletteEntry:
        out += ",\"index\":" + std::to_string(index) + ",\"red\":" + std::to_string(event.red) +
               ",\"green\":" + std::to_string(event.green) + ",\"blue\":" + std::to_string(event.blue);
        break;
    case EventKind::SectionHeader: {
        SectionHeader h = headerOf(event);
        out += ",\"hex\":\"" + hexBytes(event.payload.data(), event.payload.size()) + "\"";
        out += ",\"size\":" + std::to_string(h.size) + ",\"extents\":[" + std::to_string(h.left) +
               "," + std::to_string(h.top) + "," + std::to_string(h.right) + "," +
               std::to_string(h.bottom) + "],\"xUnits\":" + std::to_string(h.xUnits) +
               ",\"yUnits\":" + std::to_string(h.yUnits) +
               ",\"sectionType\":" + std::to_string(h.sectionType) +
               ",\"background\":" + std::to_string(h.backgroundColour);
        break;
    }
    case EventKind::ObjectItem:
    case EventKind::AttributeItem: {
        const uint8_t *payload = event.nullPayload ? nullptr : event.payload.data();
        ItemDescription d = describeItem(event.code, event.size, payload);
        out += ",\"id\":" + std::to_string(event.code) + ",\"idHex\":\"" +
               format("0x%llx", event.code) + "\",\"item\":" + jsonString(d.name) +
               ",\"size\":" + std::to_string(event.size) + ",\"hex\":" +
               (payload ? "\"" + hexBytes(payload, event.size) + "\"" : std::string("null")) +
               ",\"fields\":{";
        for (size_t i = 0; i < d.fields.size(); ++i)
            out += (i ? "," : "") + jsonString(d.fields[i].key) + ":" + d.fields[i].json;
        out += "}";
        if (d.malformed) out += ",\"malformed\":" + jsonString(d.problem);
        break;
    }
    case EventKind::SiblingRequest:
        out += ",\"code\":" + std::to_string(event.sibling.code) +
               ",\"name\":" + jsonString(event.sibling.name) +
               ",\"outcome\":" + jsonString(outcomeName(event.sibling.outcome));
        if (!event.sibling.path.empty()) out += ",\"path\":" + jsonString(event.sibling.path);
        if (!event.sibling.reason.empty()) out += ",\"reason\":" + jsonString(event.sibling.reason);
        break;
    case EventKind::SiblingClose: out += ",\"path\":" + jsonString(event.text); break;
    }
    out += "}";
    return out;
}

}  // namespace hgfhost
