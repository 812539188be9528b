// SectionRenderer: draws one Section on a Painter, keeping the state a host
// keeps while it reads a section: the last font, pen, brush, text colour,
// background mode and colour, object transform and text alignment stay in
// force until the section sends another; a group's transform holds from its
// begin group to its end group.  Chart units (y upward, framed by the
// SectionHeader extents) are fitted into the frame with the aspect kept and
// centred.
//
// The items come through the host's item catalogue: an item whose payload
// breaks its size rule, or whose id the catalogue does not have, is counted
// in skippedItems() and otherwise ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <optional>
#include <vector>

#include "hgfhost/items.h"
#include "hgfilter/hgfilter_items.h"
#include "hgfrender/charset.h"
#include "hgfrender/painter.h"
#include "hgfrender/section.h"

namespace hgfrender {

// The device area drawn into.
struct Frame {
    double width = 0;     // device units
    double height = 0;
    double pixel = 1;     // device units per pixel (PDF: 0.75 points)
};

// The part of the chart plane a section shows: its extents, or, when they
// enclose no area, the bounds of what it draws (a 1000-unit square when it
// draws nothing either).  left < right, bottom < top.
struct ChartBox {
    double left = 0, bottom = 0, right = 1000, top = 1000;
    double width() const { return right - left; }
    double height() const { return top - bottom; }
};
ChartBox chartBoxOf(const Section &section);
// What a page of the section shows: its chart box with a margin around it
// (choice::kPageMarginFraction).
ChartBox pageBoxOf(const Section &section);

// ColourRef to red, green, blue against a palette.
Rgb resolveColour(ColourRef colour, const std::vector<Rgb> &palette);

// The 2x3 matrix of a TransformRecord (identity when flags is 1; fields
// whose flag is clear take their identity value).
Affine affineOf(const TransformRecord &transform);

// Passes a section's items, in order, to a visitor; returns how many it
// skipped as malformed or unknown.
uint32_t visitItems(const Section &section, hgfhost::ItemVisitor &visitor);

// What drawing an item costs, in units of about the time of one small
// item on a page of 256 pixels: one, and one more for every 16 bytes of
// its payload (a point list costs by its points), both times `side` / 256
// for a page whose longer side is `side` pixels (lines and fills reach
// over more pixels), and 500 for a text (laid out and shaped).  A drawing
// budget is counted in these units.
uint64_t drawCost(int32_t id, uint16_t size, double side);

class SectionRenderer : private hgfhost::ItemVisitor {
public:
    SectionRenderer(const Section &section, const Charset &charset);

    // Draws the whole section: background, then every item in order.
    void draw(Painter &painter, const Frame &frame);
    // The page's colour for draw(): `colour` instead of the section's
    // background, or no page colour at all when transparent.
    void setPageColour(std::optional<Rgb> colour, bool transparent) {
        pageColour_ = colour;
        transparentPage_ = transparent;
    }

    // At most `units` of drawing (drawCost) for draw(): the items after the
    // one that spends the budget are not drawn.  0: no bound.
    void setBudget(uint64_t units) { budget_ = units; }
    // Items draw() left undrawn because the budget was spent.
    uint64_t itemsNotDrawn() const { return notDrawn_; }

    // Chart units to device units for the frame given to draw().
    const Affine &chartToDevice() const { return page_; }
    uint32_t skippedItems() const { return skipped_; }

private:
    // The items, as the visitor hands them over.
    void onItem(const hgfhost::DecodedItem &item, hgfhost::ItemPosition at) override;
    void onFont(const HgfFont &font) override { font_ = font; }
    void onPen(const HgfPen &pen) override { pen_ = pen; }
    void onBrush(const HgfBrush &brush) override { brush_ = brush; }
    void onTextColour(ColourRef c) override { textColour_ = c; }
    void onBackgroundMode(uint16_t mode) override { backgroundMode_ = mode; }
    void onBackgroundColour(ColourRef c) override { backgroundColour_ = c; }
    void onTransform(const TransformRecord &transform) override;
    void onTextAlignment(uint16_t alignment) override { textAlignment_ = alignment; }
    void onEllipse(const HgfBox &b) override { onBox(HGF_ITEM_ELLIPSE, b.x1, b.y1, b.x2, b.y2); }
    void onLine(HgfPoint a, HgfPoint b) override { onBox(HGF_ITEM_LINE, a.x, a.y, b.x, b.y); }
    void onRectangle(const HgfBox &b) override { onBox(HGF_ITEM_RECTANGLE, b.x1, b.y1, b.x2, b.y2); }
    void onRoundRect(const HgfRoundRect &box) override;
    void onArc(const HgfArc &a) override { arc(HGF_ITEM_ARC, a); }
    void onClosedArc(const HgfArc &a) override { arc(HGF_ITEM_CLOSED_ARC, a); }
    void onReverseArc(const HgfArc &a) override { arc(HGF_ITEM_REVERSE_ARC, a); }
    void onPolyline(const hgfhost::Polyline &polyline) override;
    void onBeginPath(const HgfBeginPath &path) override;
    void onCloseFigure() override;
    void onEndPath() override;
    void onDrawPath(uint16_t mode) override;
    void onBeginGroup(const hgfhost::GroupItem &group) override;
    void onEndGroup() override;
    void onPlacedText(const hgfhost::PlacedText &text) override;
    void onBeginText(const HgfBeginText &frame) override;
    void onTextString(const hgfhost::TextString &text) override;
    void onEndText() override { textLines_ = 0; }

    // Drawing with the current pen and brush.  A marker shape (an
    // ellipse, line or rectangle outside a path) waits in markers_ until
    // an item shows whether a line joining the markers follows, which is
    // then drawn first.
    struct Drawn {
        Path path;
        std::optional<Fill> fill;
        std::optional<Stroke> stroke;
    };
    void fillAndStroke(const Path &devicePath, bool fill, bool stroke, bool marker = false);
    void paint(const Drawn &drawn);
    void flushMarkers();
    bool joinsMarkers(const Path &line) const;
    std::vector<Drawn> markers_;
    std::optional<Fill> currentFill() const;
    std::optional<Stroke> currentStroke(const Affine &toDevice) const;
    Affine objectToDevice() const;
    Rgb colour(ColourRef c) const { return resolveColour(c, section_.palette); }

    // Shapes in chart units.
    void onBox(int32_t id, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    void arc(int32_t id, const HgfArc &arc);
    // marker: the shape may be one of a marker set's (boxes, not rounded ones).
    void drawShape(const Path &shape, bool closed, bool marker);
    TextRun textRun(std::string_view bytes) const;

    // Special symbols: a brush then a pen right after the text colour of a
    // text record, or right after the transparent background mode of a
    // text line, start the shapes of a symbol; the first item that is not
    // one of its shapes ends it, and the symbol's text (kSymbolText) is
    // handed to the painter over the shapes' bounds.
    void noteSymbolShape(const Path &devicePath);
    void endSymbol();
    struct SymbolCapture {
        Rgb colour;
        bool any = false;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // device units
    };
    std::optional<SymbolCapture> symbol_;
    struct Seen {
        int32_t id = 0;
        uint16_t value = 0;   // background mode items: the mode
    };
    Seen seen_[2];            // the last item, and the one before it

    const Section &section_;
    const Charset &charset_;
    Painter *painter_ = nullptr;
    Affine page_;
    Frame frame_;
    uint32_t skipped_ = 0;
    uint64_t budget_ = 0;
    uint64_t notDrawn_ = 0;

    // Host-side state.
    HgfFont font_{};
    HgfPen pen_{};
    HgfBrush brush_{};
    ColourRef textColour_ = 0;
    std::optional<Rgb> pageColour_;
    bool transparentPage_ = false;
    uint16_t backgroundMode_ = HGF_BK_OPAQUE;
    ColourRef backgroundColour_ = choice::kInitialBackgroundColour;
    Affine objectTransform_;
    Affine groupTransform_;
    bool inGroup_ = false;
    uint16_t textAlignment_ = 3;
    HgfBeginText textFrame_{};
    int textLines_ = 0;          // strings drawn in the open text object

    bool pathOpen_ = false;      // between 0x30A and 0x30B
    bool pathReady_ = false;     // 0x30B seen, waiting for 0x30D
    Path path_;                  // chart units
    bool figureOpen_ = false;
};

}  // namespace hgfrender
