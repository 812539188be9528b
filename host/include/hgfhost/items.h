// The item catalogue: every vector item the filter sends, with its name,
// the routine it comes through, the rule its payload size must follow, and
// a typed view of its payload in chart units.  decodeItem() is the one place
// payload bytes are read; every consumer (the dump, the renderer, the text
// extraction, the bounds, the tests) works from its views.
//
// ItemVisitor is the drawing interface over those views: one call per item
// (onPen, onEllipse, onPlacedText...), point lists gathered into one
// onPolyline call, and onMalformed for a payload that breaks its size rule.
// ItemDispatcher drives a visitor from items one at a time (stored ones, as
// the renderer replays a section); ItemReader is the EventSink that drives a
// visitor straight from the filter's routine calls.
//
//   struct Count : hgfhost::ItemVisitor {
//       int shapes = 0;
//       void onEllipse(const HgfBox &) override { ++shapes; }
//       void onPolyline(const hgfhost::Polyline &) override { ++shapes; }
//   };
//   Count count;
//   hgfhost::ItemReader reader(count);
//   session.readAll(reader);
//
// Plain C++: no drawing library needed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "hgfhost/event_sink.h"
#include "hgfilter/hgfilter_items.h"

namespace hgfhost {

// ---- The catalogue ------------------------------------------------------------

enum class ItemRoutine : uint8_t {
    Attribute,  // routine 53
    Object,     // routine 52
};

// How a payload's size is checked.  `size` in ItemInfo is the fixed size,
// or the size of the fixed head for the rules that add to it.
enum class SizeRule : uint8_t {
    Fixed,       // exactly `size` bytes (0: no payload)
    Points,      // a multiple of 4 bytes: 4 per point
    PlacedText,  // 8-byte head, then `count` characters (none when count <= 0)
    TextString,  // u16 L, L characters, a 0 byte: L + 3 bytes
    Group,       // 12-byte head, plus 32 when its transform count is 1
};

struct ItemInfo {
    int32_t id;
    const char *name;     // "pen", "begin-group"...
    ItemRoutine routine;
    SizeRule rule;
    uint16_t size;
};

// Every item id the filter sends, in id order.
std::span<const ItemInfo> itemCatalogue();
// The entry of an id, null for an id the catalogue does not have.
const ItemInfo *itemInfo(int32_t id);
// The item's name ("" for an id the catalogue does not have).
std::string_view itemName(int32_t id);

// ---- Typed views ----------------------------------------------------------------
// Items whose payload is one of the C layouts of hgfilter_items.h are seen
// through that struct (HgfFont, HgfPen, HgfBrush, HgfBox, HgfRoundRect,
// HgfArc, HgfBeginPoly, HgfBeginPath, HgfBeginText); the others through the
// structs below.

// 0x106, 0x108.
struct ColourItem {
    ColourRef colour = 0;
};
// 0x107, 0x10D, 0x30D: one u16.
struct WordItem {
    uint16_t value = 0;
};
// 0x109: a lead word (1) and the transform.
struct TransformItem {
    uint16_t lead = 1;
    TransformRecord transform{};
};
// 0x10C.
struct TextParameters {
    uint16_t values[3] = {0, 0, 0};
};
// 0x313.
struct PointsItem {
    std::vector<HgfPoint> points;
};
// 0x30E.
struct GroupItem {
    HgfGroupHeader header{};
    std::optional<TransformRecord> transform;  // when transformCount is 1
};
// 0x312.
struct PlacedText {
    HgfPlacedTextHead head{};
    std::string text;  // the characters as stored (count of them, none when count <= 0)
};
// 0x326.
struct TextString {
    uint16_t length = 0;
    std::string text;  // the L characters as stored
};

using ItemView = std::variant<std::monostate,  // no payload, or an unknown id
                              HgfFont, HgfPen, HgfBrush, ColourItem, WordItem, TransformItem,
                              TextParameters, HgfBox, HgfRoundRect, HgfArc, HgfBeginPoly,
                              PointsItem, HgfBeginPath, GroupItem, PlacedText, HgfBeginText,
                              TextString>;

struct DecodedItem {
    int32_t id = 0;
    const ItemInfo *info = nullptr;  // null: unknown id
    uint16_t size = 0;
    const uint8_t *payload = nullptr;  // the bytes as passed; valid only during the call
    // The view.  For a payload that breaks its rule it holds what the bytes
    // there are give (missing bytes read as 0), for a dump to show.
    ItemView view;
    std::string problem;             // empty when the payload keeps its rule

    bool known() const { return info != nullptr; }
    bool wellFormed() const { return info != nullptr && problem.empty(); }
};

// Checks the payload against its item's size rule and reads it.  A null
// payload counts as no bytes: only size 0 keeps the rule then.  Reads only
// within size.
DecodedItem decodeItem(int32_t id, uint16_t size, const uint8_t *payload);

// ---- Values ---------------------------------------------------------------------

// A transform as a 2x3 matrix: (x, y) -> (xx x + xy y + x0, yx x + yy y + y0).
struct Matrix {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    void apply(double x, double y, double &outX, double &outY) const {
        outX = xx * x + xy * y + x0;
        outY = yx * x + yy * y + y0;
    }
    // The matrix that applies `inner` first, then this one.
    Matrix after(const Matrix &inner) const;
};
// The matrix of a TransformRecord: identity when flags is 1; a field whose
// flag is clear takes its identity value; a denominator 0 counts as 128.
Matrix matrixOf(const TransformRecord &transform);

// ---- The visitor ----------------------------------------------------------------

// Where an item came: the section (0 for the file's first) and the item's
// place in it (0 for the section's first item).
struct ItemPosition {
    uint32_t section = 0;
    uint32_t item = 0;
};

struct PaletteEntry {
    uint8_t red = 0, green = 0, blue = 0;
};

// One point list (0x307, its 0x313 batches, 0x308).
struct Polyline {
    uint16_t kind = 0;            // as 0x307 sent it: 1, 3 open; 2, 4 closed
    uint16_t statedCount = 0;     // the count 0x307 stated
    std::vector<HgfPoint> points; // the points the batches held
    bool closed() const { return (kind & 1u) == 0; }
};

// Every method does nothing by default.  References are valid only during
// the call.
class ItemVisitor {
public:
    virtual ~ItemVisitor() = default;

    // Sections.  onSectionEnd comes at the break that ends a section (or
    // when the read stops with one open).
    virtual void onSectionStart(int32_t sectionType) { (void)sectionType; }
    virtual void onSectionName(std::string_view name) { (void)name; }
    virtual void onNoChart() {}
    virtual void onPalette(std::span<const PaletteEntry> entries) { (void)entries; }
    virtual void onSectionHeader(const SectionHeader &header) { (void)header; }
    virtual void onSectionEnd() {}

    // Before the typed call of every item, well formed or not, with its
    // decoded view: for consumers that look at item order.
    virtual void onItem(const DecodedItem &item, ItemPosition at) { (void)item; (void)at; }

    // Attributes: the state for what follows.
    virtual void onFont(const HgfFont &font) { (void)font; }
    virtual void onPen(const HgfPen &pen) { (void)pen; }
    virtual void onBrush(const HgfBrush &brush) { (void)brush; }
    virtual void onTextColour(ColourRef colour) { (void)colour; }
    virtual void onBackgroundMode(uint16_t mode) { (void)mode; }
    virtual void onBackgroundColour(ColourRef colour) { (void)colour; }
    virtual void onTransform(const TransformRecord &transform) { (void)transform; }
    virtual void onTextParameters(const TextParameters &parameters) { (void)parameters; }
    virtual void onTextAlignment(uint16_t alignment) { (void)alignment; }

    // Shapes.
    virtual void onEllipse(const HgfBox &box) { (void)box; }
    virtual void onLine(HgfPoint from, HgfPoint to) { (void)from; (void)to; }
    virtual void onRectangle(const HgfBox &box) { (void)box; }
    virtual void onRoundRect(const HgfRoundRect &box) { (void)box; }
    virtual void onArc(const HgfArc &arc) { (void)arc; }
    virtual void onClosedArc(const HgfArc &arc) { (void)arc; }
    virtual void onReverseArc(const HgfArc &arc) { (void)arc; }
    // At the 0x308 that ends a point list, or at the 0x307 of the next one
    // when a list is left open.  A list still open when the section ends is
    // not drawn.
    virtual void onPolyline(const Polyline &polyline) { (void)polyline; }

    // Paths: a begin, figures (shapes, point lists, arcs, close figures),
    // an end, then the draw.
    virtual void onBeginPath(const HgfBeginPath &path) { (void)path; }
    virtual void onCloseFigure() {}
    virtual void onEndPath() {}
    virtual void onDrawPath(uint16_t mode) { (void)mode; }

    // Groups.
    virtual void onBeginGroup(const GroupItem &group) { (void)group; }
    virtual void onEndGroup() {}

    // Text.
    virtual void onPlacedText(const PlacedText &text) { (void)text; }
    virtual void onBeginText(const HgfBeginText &frame) { (void)frame; }
    virtual void onTextString(const TextString &text) { (void)text; }
    virtual void onEndString() {}
    virtual void onEndText() {}

    // An id the catalogue does not have.
    virtual void onUnknownItem(int32_t id, uint16_t size, const uint8_t *payload,
                               ItemPosition at) {
        (void)id; (void)size; (void)payload; (void)at;
    }
    // A payload that breaks its item's size rule; no typed call follows.
    virtual void onMalformed(int32_t id, ItemPosition at, std::string_view reason) {
        (void)id; (void)at; (void)reason;
    }
};

// Drives a visitor from items handed over one at a time, numbering them
// within their section and gathering point lists.
class ItemDispatcher {
public:
    explicit ItemDispatcher(ItemVisitor &visitor) : visitor_(visitor) {}

    // A new section: numbering starts again and an open point list is
    // dropped.
    void startSection(uint32_t section);
    // One item as the filter sent it.
    void item(int32_t id, uint16_t size, const uint8_t *payload);
    // The section's items are over: an open point list is dropped.
    void endSection();

    ItemPosition position() const { return {section_, next_}; }
    uint32_t malformedItems() const { return malformed_; }
    // Also told of every malformed item, after the visitor (for reports).
    std::function<void(int32_t id, ItemPosition at, std::string_view reason)> onMalformed;
    uint32_t unknownItems() const { return unknown_; }

private:
    void dispatch(const DecodedItem &item);
    void flushPolyline();

    ItemVisitor &visitor_;
    uint32_t section_ = 0;
    uint32_t next_ = 0;
    uint32_t malformed_ = 0;
    uint32_t unknown_ = 0;
    std::optional<Polyline> polyline_;
};

// Passes one item to a visitor on its own: the item's typed call, or
// onMalformed / onUnknownItem.  Point list items only reach onItem (use an
// ItemDispatcher to have them gathered).
void visitItem(ItemVisitor &visitor, const DecodedItem &item, ItemPosition at);

// The EventSink that drives a visitor from the filter's routine calls:
// sections end at break 2 (the data's end) and 3 (a section's end), palette
// entries are handed over together at the palette's end (or the section's,
// when it leaves one open).  Breaks answer 0.
class ItemReader : public EventSink {
public:
    explicit ItemReader(ItemVisitor &visitor) : visitor_(visitor), items_(visitor) {}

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

    // Ends a section left open (a read that stopped early).
    void finish();

    bool sectionOpen() const { return open_; }
    uint32_t sectionsEnded() const { return ended_; }
    uint32_t malformedItems() const { return items_.malformedItems(); }
    ItemDispatcher &items() { return items_; }

private:
    ItemVisitor &visitor_;
    ItemDispatcher items_;
    std::vector<PaletteEntry> palette_;
    bool paletteOpen_ = false;
    bool open_ = false;
    uint32_t ended_ = 0;
};

}  // namespace hgfhost
