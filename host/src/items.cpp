/*
 * Decodes the items a filter emits into typed values and passes them to a visitor, section by
 * section. ItemReader receives the filter's callbacks and tracks whether a section is open;
 * ItemDispatcher numbers the items, counts bad ones and gathers point lists into polylines;
 * decodeItem looks up the catalogue, checks the payload size and builds the view; visitItem picks
 * the visitor method. Items and section details that arrive outside an open section are dropped. A
 * view is unpacked only when the size check found no problem, because a short payload still
 * decodes, with zeros for the lacking bytes.
 */
#include "hgfhost/items.h"

#include <algorithm>
#include <cstring>

namespace hgfhost {

namespace {

// Rows must stay in ascending id order, because itemInfo finds them by binary search. For the
// Fixed rule the last column is the exact payload size; under the other rules checkSize works out
// the size from the payload or from its own constants and does not read this column. A new id also
// needs a case in viewOf and in visitItem, whose std::get must name the same type.
constexpr ItemInfo kCatalogue[] = {
    {HGF_ITEM_FONT, "font", ItemRoutine::Attribute, SizeRule::Fixed, sizeof(HgfFont)},
    {HGF_ITEM_PEN, "pen", ItemRoutine::Attribute, SizeRule::Fixed, sizeof(HgfPen)},
    {HGF_ITEM_BRUSH, "brush", ItemRoutine::Attribute, SizeRule::Fixed, sizeof(HgfBrush)},
    {HGF_ITEM_TEXT_COLOUR, "text-colour", ItemRoutine::Attribute, SizeRule::Fixed, 4},
    {HGF_ITEM_BACKGROUND_MODE, "background-mode", ItemRoutine::Attribute, SizeRule::Fixed, 2},
    {HGF_ITEM_BACKGROUND_COLOUR, "background-colour", ItemRoutine::Attribute, SizeRule::Fixed, 4},
    {HGF_ITEM_TRANSFORM, "transform", ItemRoutine::Attribute, SizeRule::Fixed,
     HGF_TRANSFORM_ITEM_SIZE},
    {HGF_ITEM_TEXT_PARAMETERS, "text-parameters", ItemRoutine::Attribute, SizeRule::Fixed, 6},
    {HGF_ITEM_TEXT_ALIGNMENT, "text-alignment", ItemRoutine::Attribute, SizeRule::Fixed, 2},
    {HGF_ITEM_ELLIPSE, "ellipse", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfBox)},
    {HGF_ITEM_LINE, "line", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfBox)},
    {HGF_ITEM_BEGIN_POLY, "begin-poly", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfBeginPoly)},
    {HGF_ITEM_END_POLY, "end-poly", ItemRoutine::Object, SizeRule::Fixed, 0},
    {HGF_ITEM_RECTANGLE, "rectangle", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfBox)},
    {HGF_ITEM_BEGIN_PATH, "begin-path", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfBeginPath)},
    {HGF_ITEM_END_PATH, "end-path", ItemRoutine::Object, SizeRule::Fixed, 0},
    {HGF_ITEM_CLOSE_FIGURE, "close-figure", ItemRoutine::Object, SizeRule::Fixed, 0},
    {HGF_ITEM_DRAW_PATH, "draw-path", ItemRoutine::Object, SizeRule::Fixed, 2},
    {HGF_ITEM_BEGIN_GROUP, "begin-group", ItemRoutine::Object, SizeRule::Group,
     sizeof(HgfGroupHeader)},
    {HGF_ITEM_END_GROUP, "end-group", ItemRoutine::Object, SizeRule::Fixed, 0},
    {HGF_ITEM_ROUND_RECT, "round-rect", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfRoundRect)},
    {HGF_ITEM_PLACED_TEXT, "placed-text", ItemRoutine::Object, SizeRule::PlacedText,
     sizeof(HgfPlacedTextHead)},
    {HGF_ITEM_POINTS, "points", ItemRoutine::Object, SizeRule::Points, 4},
    {HGF_ITEM_ARC, "arc", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfArc)},
    {HGF_ITEM_CLOSED_ARC, "closed-arc", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfArc)},
    {HGF_ITEM_REVERSE_ARC, "reverse-arc", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfArc)},
    {HGF_ITEM_BEGIN_TEXT, "begin-text", ItemRoutine::Object, SizeRule::Fixed, sizeof(HgfBeginText)},
    {HGF_ITEM_END_TEXT, "end-text", ItemRoutine::Object, SizeRule::Fixed, 0},
    {HGF_ITEM_TEXT_STRING, "text-string", ItemRoutine::Object, SizeRule::TextString, 3},
    {HGF_ITEM_END_STRING, "end-string", ItemRoutine::Object, SizeRule::Fixed, 0},
};

// Little-endian fields of a payload; bytes at or past its size read as 0.
class Bytes {
public:
    // A null pointer forces the size to 0, so the accessors never follow it. The bytes are
    // borrowed and must outlive this object.
    Bytes(const uint8_t *bytes, uint16_t size) : bytes_(bytes), size_(bytes ? size : 0) {}
    uint8_t u8(size_t at) const { return at < size_ ? bytes_[at] : 0; }
    // Bytes 34 12 read as 0x1234. Each byte is bounds-checked by u8, so a field cut in half keeps
    // its low byte and gets 0 for the high one.
    uint16_t u16(size_t at) const { return static_cast<uint16_t>(u8(at) | u8(at + 1) << 8); }
    int16_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    uint32_t u32(size_t at) const {
        return static_cast<uint32_t>(u16(at)) | static_cast<uint32_t>(u16(at + 2)) << 16;
    }
    // The count is clipped to what is left: asking for 10 characters at offset 2 of a 6-byte
    // payload gives 4.
    std::string chars(size_t at, size_t count) const {
        if (at >= size_) return {};
        count = std::min(count, size_ - at);
        return {reinterpret_cast<const char *>(bytes_ + at), count};
    }
    // A C layout read whole: the bytes there are, the rest 0 (the layouts
    // are little-endian, as the payloads).
    template <typename T>
    T as(size_t at = 0) const {
        // memcpy serves payloads at any alignment, and T{} supplies the zeros behind a short one.
        // T must be trivially copyable.
        T value{};
        if (at < size_) {
            std::memcpy(&value, bytes_ + at, std::min(sizeof value, size_ - at));
        }
        return value;
    }

private:
    const uint8_t *bytes_;
    size_t size_;
};

std::string sizeProblem(uint16_t size, size_t expected) {
    return "size " + std::to_string(size) + ", expected " + std::to_string(expected);
}

// The rule's problem with this payload, "" when it keeps it.
std::string checkSize(const ItemInfo &info, uint16_t size, const Bytes &p) {
    switch (info.rule) {
    case SizeRule::Fixed:
        return size == info.size ? "" : sizeProblem(size, info.size);
    case SizeRule::Points:
        return size % 4 == 0 ? "" : "size " + std::to_string(size) + " is not a multiple of 4";
    case SizeRule::PlacedText: {
        // The count is signed, and a negative one is taken as no text, so that the conversion to
        // size_t cannot turn it into a huge length. viewOf treats it the same way.
        int16_t count = p.i16(6);
        size_t expected = sizeof(HgfPlacedTextHead) + (count > 0 ? static_cast<size_t>(count) : 0);
        return size == expected ? "" : sizeProblem(size, expected);
    }
    case SizeRule::TextString: {
        // Two bytes of length, the text and one zero byte: length 5 needs size 8, with the zero at
        // offset 7. The size is compared first, so the last byte is known to be present when it is
        // tested.
        size_t expected = size_t{p.u16(0)} + 3;
        if (size != expected) return sizeProblem(size, expected);
        return p.u8(expected - 1) == 0 ? "" : "no terminating zero";
    }
    case SizeRule::Group: {
        uint16_t count = p.u16(10);
        // A group is a 12-byte header, alone or with one 32-byte transform, making 44. The count
        // must agree with the size: 44 with count 1 passes, while 12 with count 1 is reported by
        // the second test.
        if (size != 12 && size != 44) return sizeProblem(size, count == 1 ? 44 : 12);
        if (size != 12 + 32 * count)
            return "size " + std::to_string(size) + " with transform count " +
                   std::to_string(count);
        return "";
    }
    }
    return "";
}

// Runs even when checkSize found a problem, so each case must cope with a short payload. Each id
// must give the type that visitItem later asks for, or std::get throws.
ItemView viewOf(int32_t id, uint16_t size, const Bytes &p) {
    switch (id) {
    case HGF_ITEM_FONT: return p.as<HgfFont>();
    case HGF_ITEM_PEN: return p.as<HgfPen>();
    case HGF_ITEM_BRUSH: return p.as<HgfBrush>();
    case HGF_ITEM_TEXT_COLOUR:
    case HGF_ITEM_BACKGROUND_COLOUR: return ColourItem{p.u32(0)};
    case HGF_ITEM_BACKGROUND_MODE:
    case HGF_ITEM_TEXT_ALIGNMENT:
    case HGF_ITEM_DRAW_PATH: return WordItem{p.u16(0)};
    // The transform record starts after a leading word, at offset 2, which is why it is copied out
    // instead of being pointed at.
    case HGF_ITEM_TRANSFORM: return TransformItem{p.u16(0), p.as<TransformRecord>(2)};
    case HGF_ITEM_TEXT_PARAMETERS: return TextParameters{{p.u16(0), p.u16(2), p.u16(4)}};
    case HGF_ITEM_ELLIPSE:
    case HGF_ITEM_LINE:
    case HGF_ITEM_RECTANGLE: return p.as<HgfBox>();
    case HGF_ITEM_ROUND_RECT: return p.as<HgfRoundRect>();
    case HGF_ITEM_ARC:
    case HGF_ITEM_CLOSED_ARC:
    case HGF_ITEM_REVERSE_ARC: return p.as<HgfArc>();
    case HGF_ITEM_BEGIN_POLY: return p.as<HgfBeginPoly>();
    case HGF_ITEM_POINTS: {
        PointsItem points;
        // Whole points only: each takes 4 bytes, x then y as signed words. Size 10 gives 2 points
        // and leaves 2 bytes unread, though checkSize has reported that size as a problem.
        points.points.resize(size / 4);
        for (size_t i = 0; i < points.points.size(); ++i)
            points.points[i] = {p.i16(4 * i), p.i16(4 * i + 2)};
        return points;
    }
    case HGF_ITEM_BEGIN_PATH: return p.as<HgfBeginPath>();
    case HGF_ITEM_BEGIN_GROUP: {
        GroupItem group;
        group.header = p.as<HgfGroupHeader>();
        // The record is taken only if the header announces one and the payload has room for it;
        // otherwise group.transform keeps its initial state.
        if (group.header.transformCount == 1 && size >= sizeof(HgfBeginGroup))
            group.transform = p.as<TransformRecord>(sizeof(HgfGroupHeader));
        return group;
    }
    case HGF_ITEM_PLACED_TEXT: {
        PlacedText text;
        text.head = p.as<HgfPlacedTextHead>();
        if (text.head.count > 0)
            text.text = p.chars(sizeof(HgfPlacedTextHead), static_cast<size_t>(text.head.count));
        return text;
    }
    case HGF_ITEM_BEGIN_TEXT: return p.as<HgfBeginText>();
    case HGF_ITEM_TEXT_STRING: {
        TextString text;
        text.length = p.u16(0);
        // chars clips a length that runs past the payload, so text can be shorter than length says
        // when the item is malformed.
        text.text = p.chars(2, text.length);
        return text;
    }
    default: return std::monostate{};
    }
}

}  // namespace

std::span<const ItemInfo> itemCatalogue() { return kCatalogue; }

const ItemInfo *itemInfo(int32_t id) {
    // The table is in id order.
    const ItemInfo *end = std::end(kCatalogue);
    // lower_bound gives the first row whose id is not below the one sought. For an unknown id that
    // is a row with a larger id or the end, hence the second test below.
    const ItemInfo *it = std::lower_bound(std::begin(kCatalogue), end, id,
                                          [](const ItemInfo &e, int32_t v) { return e.id < v; });
    return it != end && it->id == id ? it : nullptr;
}

std::string_view itemName(int32_t id) {
    const ItemInfo *info = itemInfo(id);
    return info ? info->name : "";
}

// An unknown id comes back with a null info and no problem text, so callers must test known()
// before trusting an empty problem. The payload pointer is stored, not copied, and is good only as
// long as the caller's buffer.
DecodedItem decodeItem(int32_t id, uint16_t size, const uint8_t *payload) {
    DecodedItem d;
    d.id = id;
    d.info = itemInfo(id);
    d.size = size;
    d.payload = payload;
    if (d.info == nullptr) return d;
    // A null payload of size 0 is let through, since items such as end-poly carry no data.
    if (payload == nullptr && size != 0) {
        d.problem = "null payload with size " + std::to_string(size);
        return d;
    }
    Bytes p(payload, size);
    d.problem = checkSize(*d.info, size, p);
    d.view = viewOf(id, size, p);
    return d;
}

// ---- Values -------------------------------------------------------------------

Matrix Matrix::after(const Matrix &in) const {
    return {xx * in.xx + xy * in.yx,       yx * in.xx + yy * in.yx,
            xx * in.xy + xy * in.yy,       yx * in.xy + yy * in.yy,
            xx * in.x0 + xy * in.y0 + x0,  yx * in.x0 + yy * in.y0 + y0};
}

// Each part is taken only when its flag is set; otherwise the default Matrix value stays. The
// identity flag wins over all the others. The record's m12 feeds yx and its m21 feeds xy, so the
// off-diagonal pair changes places by name.
Matrix matrixOf(const TransformRecord &t) {
    Matrix m;
    if (t.flags & HGF_XF_IDENTITY) return m;
    // A rational packs a signed numerator in the high word and an unsigned denominator in the low
    // word, with 0 standing for 128. 0xFFFF0002 is -1 / 2 = -0.5, and 0x00400000 is 64 / 128 =
    // 0.5.
    auto value = [](uint32_t rational) {
        auto n = static_cast<int16_t>(static_cast<uint16_t>(rational >> 16));
        auto d = static_cast<uint16_t>(rational & 0xFFFF);
        return n / static_cast<double>(d == 0 ? 128 : d);
    };
    if (t.flags & HGF_XF_M11) m.xx = value(t.m11);
    if (t.flags & HGF_XF_M12) m.yx = value(t.m12);
    if (t.flags & HGF_XF_M21) m.xy = value(t.m21);
    if (t.flags & HGF_XF_M22) m.yy = value(t.m22);
    if (t.flags & HGF_XF_XOFFSET) m.x0 = t.xOffset;
    if (t.flags & HGF_XF_YOFFSET) m.y0 = t.yOffset;
    return m;
}

// ---- Visiting -----------------------------------------------------------------

void visitItem(ItemVisitor &v, const DecodedItem &d, ItemPosition at) {
    v.onItem(d, at);
    if (!d.known()) return;  // onUnknownItem needs the payload: see ItemDispatcher
    if (!d.problem.empty()) {
        v.onMalformed(d.id, at, d.problem);
        return;
    }
    const ItemView &view = d.view;
    switch (d.id) {
    case HGF_ITEM_FONT: v.onFont(std::get<HgfFont>(view)); break;
    case HGF_ITEM_PEN: v.onPen(std::get<HgfPen>(view)); break;
    case HGF_ITEM_BRUSH: v.onBrush(std::get<HgfBrush>(view)); break;
    case HGF_ITEM_TEXT_COLOUR: v.onTextColour(std::get<ColourItem>(view).colour); break;
    case HGF_ITEM_BACKGROUND_MODE: v.onBackgroundMode(std::get<WordItem>(view).value); break;
    case HGF_ITEM_BACKGROUND_COLOUR:
        v.onBackgroundColour(std::get<ColourItem>(view).colour);
        break;
    case HGF_ITEM_TRANSFORM: v.onTransform(std::get<TransformItem>(view).transform); break;
    case HGF_ITEM_TEXT_PARAMETERS: v.onTextParameters(std::get<TextParameters>(view)); break;
    case HGF_ITEM_TEXT_ALIGNMENT: v.onTextAlignment(std::get<WordItem>(view).value); break;
    case HGF_ITEM_ELLIPSE: v.onEllipse(std::get<HgfBox>(view)); break;
    case HGF_ITEM_LINE: {
        const HgfBox &b = std::get<HgfBox>(view);
        v.onLine({b.x1, b.y1}, {b.x2, b.y2});
        break;
    }
    case HGF_ITEM_RECTANGLE: v.onRectangle(std::get<HgfBox>(view)); break;
    case HGF_ITEM_ROUND_RECT: v.onRoundRect(std::get<HgfRoundRect>(view)); break;
    case HGF_ITEM_ARC: v.onArc(std::get<HgfArc>(view)); break;
    case HGF_ITEM_CLOSED_ARC: v.onClosedArc(std::get<HgfArc>(view)); break;
    case HGF_ITEM_REVERSE_ARC: v.onReverseArc(std::get<HgfArc>(view)); break;
    // Called directly, without a dispatcher, visitItem therefore yields no onPolyline.
    case HGF_ITEM_BEGIN_POLY:
    case HGF_ITEM_POINTS:
    case HGF_ITEM_END_POLY: break;  // gathered by ItemDispatcher
    case HGF_ITEM_BEGIN_PATH: v.onBeginPath(std::get<HgfBeginPath>(view)); break;
    case HGF_ITEM_END_PATH: v.onEndPath(); break;
    case HGF_ITEM_CLOSE_FIGURE: v.onCloseFigure(); break;
    case HGF_ITEM_DRAW_PATH: v.onDrawPath(std::get<WordItem>(view).value); break;
    case HGF_ITEM_BEGIN_GROUP: v.onBeginGroup(std::get<GroupItem>(view)); break;
    case HGF_ITEM_END_GROUP: v.onEndGroup(); break;
    case HGF_ITEM_PLACED_TEXT: v.onPlacedText(std::get<PlacedText>(view)); break;
    case HGF_ITEM_BEGIN_TEXT: v.onBeginText(std::get<HgfBeginText>(view)); break;
    case HGF_ITEM_END_TEXT: v.onEndText(); break;
    case HGF_ITEM_TEXT_STRING: v.onTextString(std::get<TextString>(view)); break;
    case HGF_ITEM_END_STRING: v.onEndString(); break;
    default: break;
    }
}

// Drops any list left from before and restarts item numbers at 0, so a position is unique only
// together with its section.
void ItemDispatcher::startSection(uint32_t section) {
    polyline_.reset();
    section_ = section;
    next_ = 0;
}

void ItemDispatcher::item(int32_t id, uint16_t size, const uint8_t *payload) {
    // The number is used up before decoding, so unknown and malformed items count too and later
    // positions do not shift.
    ItemPosition at{section_, next_++};
    DecodedItem d = decodeItem(id, size, payload);
    if (!d.known()) {
        ++unknown_;
        // visitItem is bypassed on this path, so onItem must be called here.
        visitor_.onItem(d, at);
        visitor_.onUnknownItem(id, size, payload, at);
        return;
    }
    visitItem(visitor_, d, at);
    if (!d.problem.empty()) {
        ++malformed_;
        // This is the dispatcher's own optional callback; the visitor was already told by
        // visitItem. Returning here keeps a bad item from touching the open list: a malformed
        // begin-poly, for one, leaves the earlier list gathering points.
        if (onMalformed) onMalformed(id, at, d.problem);
        return;
    }
    switch (id) {
    case HGF_ITEM_BEGIN_POLY: {
        // A list that was never closed is delivered when the next one begins.
        flushPolyline();
        const auto &head = std::get<HgfBeginPoly>(d.view);
        polyline_ = Polyline{head.kind, head.count, {}};
        break;
    }
    case HGF_ITEM_POINTS:
        // Points outside a list belong to no shape.
        if (polyline_) {
            const auto &points = std::get<PointsItem>(d.view).points;
            // One list may be spread over several points items, so they are appended in order. The
            // count from the begin-poly item is passed on and not compared with the points
            // gathered.
            polyline_->points.insert(polyline_->points.end(), points.begin(), points.end());
        }
        break;
    case HGF_ITEM_END_POLY: flushPolyline(); break;
    default: break;
    }
}

// Unlike a new begin-poly, the end of a section discards an unfinished list without telling the
// visitor.
void ItemDispatcher::endSection() { polyline_.reset(); }

void ItemDispatcher::flushPolyline() {
    if (!polyline_) return;
    // The list is moved out and the member emptied before the visitor runs, so an exception or a
    // nested call from the visitor cannot deliver the same list twice. Moving alone would leave
    // the optional engaged.
    Polyline done = std::move(*polyline_);
    polyline_.reset();
    visitor_.onPolyline(done);
}

// ---- ItemReader ---------------------------------------------------------------

int32_t ItemReader::onBreak(int32_t code) {
    // Either break closes the section, and finish ignores a second one. Other codes change
    // nothing, and the answer is 0 for every code.
    if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) finish();
    return 0;
}

void ItemReader::onSectionStart(int32_t sectionType) {
    // The filter ends every section with a break; one that did not still
    // ends here, so that nothing it drew is lost.
    finish();
    open_ = true;
    palette_.clear();
    // ended_ counts finished sections and so serves as the index of the one starting. The
    // dispatcher is set up before the visitor hears of the section.
    items_.startSection(ended_);
    visitor_.onSectionStart(sectionType);
}

void ItemReader::onSectionName(std::string_view name) {
    if (open_) visitor_.onSectionName(name);
}

void ItemReader::onNoChart(int32_t) {
    if (open_) visitor_.onNoChart();
}

void ItemReader::onPaletteStart() {
    palette_.clear();
    paletteOpen_ = true;
}

void ItemReader::onPaletteEntry(int32_t red, int32_t green, int32_t blue) {
    // A palette holds at most 256 entries; more are kept up to a bound.
    if (palette_.size() >= 4096) return;
    // Only the low 8 bits of each component are kept: 261 becomes 5 and -1 becomes 255.
    palette_.push_back({static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF),
                        static_cast<uint8_t>(blue & 0xFF)});
}

// The visitor sees a palette only if it was started and a section is open; the stored entries are
// dropped either way.
void ItemReader::onPaletteEnd() {
    if (open_ && paletteOpen_) visitor_.onPalette(palette_);
    palette_.clear();
    paletteOpen_ = false;
}

void ItemReader::onSectionHeader(const SectionHeader &header) {
    if (open_) visitor_.onSectionHeader(header);
}

void ItemReader::onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) {
    if (open_) items_.item(id, size, payload);
}

void ItemReader::onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) {
    if (open_) items_.item(id, size, payload);
}

void ItemReader::finish() {
    if (!open_) return;
    // A palette the section did not end still holds the section's colours.
    if (paletteOpen_) onPaletteEnd();
    open_ = false;
    items_.endSection();
    ++ended_;
    visitor_.onSectionEnd();
}

}  // namespace hgfhost
