/*
 * Draws one section through a Painter. A dispatcher hands the section's items to SectionRenderer,
 * which is itself the visitor: some handlers keep state (transforms, group, open path, text
 * frame), and the shape and text handlers turn that state into device paths, fills, strokes and
 * text runs. Geometry goes through objectToDevice as its item arrives, so paths gathered for later
 * are already in device units. Two guesses about groups of items cut across this flow: marker
 * shapes are held back so that a joining line can go under them, and a run of shapes after a
 * certain item sequence is replaced at its end by a symbol drawn as text over it.
 */
#include "hgfrender/renderer.h"

#include "hgfhost/bounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>
#include <numbers>
#include <stdexcept>
#include <string_view>

namespace hgfrender {

namespace {

// Red is in the lowest byte and the top byte is ignored: 0x00FF8000 gives red 0, green 128, blue
// 255.
Rgb rgbOf(uint32_t c) {
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}

// Appends an elliptic arc (chart units, angles in radians, sweep signed)
// as Bezier curves of at most a quarter turn each, every point taken
// through t.  With `connect` the arc joins the current point by a line,
// otherwise it starts a new figure.
void appendArc(Path &path, double cx, double cy, double rx, double ry, double start,
               double sweep, bool connect, const Affine &t) {
    // The angle is the ellipse's parameter, not the direction seen from the centre, once the radii
    // differ: with rx 200 and ry 100, 45 degrees gives about (141, 71), which lies in the
    // direction of 27 degrees.
    auto at = [&](double a) { return Point{cx + rx * std::cos(a), cy + ry * std::sin(a)}; };
    Point first = t.apply(at(start));
    if (connect && !path.empty())
        path.lineTo(first);
    else
        path.moveTo(first);
    // The small subtraction keeps rounding from adding a curve when the sweep is a whole number of
    // quarter turns: a full turn gives 4, not 5. A zero sweep still gets one segment, so the
    // division below has no zero divisor.
    int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    // Handle length, as a share of the radius, of the usual Bezier fit to a circular arc: about
    // 0.5523 for a quarter turn. It takes the sign of the sweep, so the handles of a clockwise arc
    // point the other way without a case of their own.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    for (int i = 0; i < segments; ++i) {
        double a0 = start + step * i;
        double a1 = a0 + step;
        Point p0 = at(a0), p1 = at(a1);
        // The handles lie along the tangents, forward from the start point and back from the end
        // point. Transforming the control points gives the transformed curve exactly, so t may
        // also turn or skew.
        Point c1{p0.x - k * rx * std::sin(a0), p0.y + k * ry * std::cos(a0)};
        Point c2{p1.x + k * rx * std::sin(a1), p1.y - k * ry * std::cos(a1)};
        path.curveTo(t.apply(c1), t.apply(c2), t.apply(p1));
    }
}

struct EllipseBox {
    double cx, cy, rx, ry;
};

// The corners may come in either order. The int16_t values are promoted to int before they are
// added or subtracted, so corners at the ends of their range do not overflow.
EllipseBox ellipseBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    return {(x1 + x2) / 2.0, (y1 + y2) / 2.0, std::fabs(x2 - x1) / 2.0, std::fabs(y2 - y1) / 2.0};
}

double angleOf(int16_t word) {
    return word / choice::kAngleWordsPerDegree * std::numbers::pi / 180.0;
}

// The signed sweep from start to end: counter-clockwise (positive) for an
// arc, clockwise for a reverse arc; equal angles make a whole turn.
double sweepOf(int16_t startWord, int16_t endWord, bool reverse) {
    double full = 360.0 * choice::kAngleWordsPerDegree;
    // fmod keeps the sign of the difference and its size below a full turn, so one correction is
    // enough. From 90 to 30 degrees the difference is -60: counter-clockwise it becomes 300,
    // clockwise it stays -60. Equal angles give 0, which the <= and >= tests turn into a whole
    // turn.
    double d = std::fmod(static_cast<double>(endWord) - startWord, full);
    bool ccw = choice::kArcCounterClockwise != reverse;
    if (ccw) {
        if (d <= 0) d += full;
    } else {
        if (d >= 0) d -= full;
    }
    return d / choice::kAngleWordsPerDegree * std::numbers::pi / 180.0;
}

// Each corner is transformed by itself, so under a turn or skew the box becomes a parallelogram
// rather than an upright rectangle.
Path boxPath(double x1, double y1, double x2, double y2, const Affine &t) {
    Path p;
    p.moveTo(t.apply({x1, y1}));
    p.lineTo(t.apply({x2, y1}));
    p.lineTo(t.apply({x2, y2}));
    p.lineTo(t.apply({x1, y2}));
    p.close();
    return p;
}

Path ellipsePath(const EllipseBox &e, const Affine &t) {
    Path p;
    appendArc(p, e.cx, e.cy, e.rx, e.ry, 0, 2 * std::numbers::pi, false, t);
    p.close();
    return p;
}

Path roundRectPath(const HgfRoundRect &r, const Affine &t) {
    double l = std::min(r.x1, r.x2), rt = std::max(r.x1, r.x2);
    double b = std::min(r.y1, r.y2), tp = std::max(r.y1, r.y2);
    // The corner sizes are full widths and heights, halved here to radii and limited to half the
    // side so that opposite corners cannot overlap: a corner 40 wide on a box 30 wide gets a
    // radius of 15.
    double rx = std::min(std::fabs(static_cast<double>(r.cornerWidth)) / 2, (rt - l) / 2);
    double ry = std::min(std::fabs(static_cast<double>(r.cornerHeight)) / 2, (tp - b) / 2);
    // Without a radius on either axis the corners are square; a box with no width or height ends
    // here too.
    if (rx <= 0 || ry <= 0) return boxPath(l, b, rt, tp, t);
    constexpr double q = std::numbers::pi / 2;
    Path p;
    // Quarter arcs counter-clockwise in chart units, from the bottom of the lower right corner.
    // Joining each arc to the one before draws the right, top and left sides, and the close draws
    // the bottom one.
    appendArc(p, rt - rx, b + ry, rx, ry, -q, q, false, t);
    appendArc(p, rt - rx, tp - ry, rx, ry, 0, q, true, t);
    appendArc(p, l + rx, tp - ry, rx, ry, q, q, true, t);
    appendArc(p, l + rx, b + ry, rx, ry, 2 * q, q, true, t);
    p.close();
    return p;
}

}  // namespace

// The product that applies `in` first and this transform second: translate(10, 0).after(scale(2,
// 2)) takes x = 3 to 16, not 26.
Affine Affine::after(const Affine &in) const {
    return {xx * in.xx + xy * in.yx,       yx * in.xx + yy * in.yx,
            xx * in.xy + xy * in.yy,       yx * in.xy + yy * in.yy,
            xx * in.x0 + xy * in.y0 + x0,  yx * in.x0 + yy * in.y0 + y0};
}

// The square root of the area scale, which turns and flips leave alone. Uneven scales give their
// geometric mean: 2 across and 8 up give 4.
double Affine::lengthScale() const { return std::sqrt(std::fabs(xx * yy - xy * yx)); }

Path Path::transformed(const Affine &t) const {
    Path out;
    out.ops = ops;
    for (PathOp &op : out.ops)
        for (Point &p : op.p) p = t.apply(p);
    return out;
}

Rgb resolveColour(ColourRef c, const std::vector<Rgb> &palette) {
    if (HGF_COLOUR_FORM(c) == HGF_COLOUR_PALETTE) {
        // A palette colour has no meaning without a palette, so it falls back to the default Rgb.
        if (palette.empty()) return {};
        size_t index = c & 0xFF;
        if (index >= palette.size()) {
            if (!choice::kPaletteIndexWraps) return {};
            // With 16 entries, index 18 takes entry 2.
            index %= palette.size();
        }
        return palette[index];
    }
    Rgb rgb = rgbOf(c);
    if (choice::kMatchColoursToPalette && HGF_COLOUR_FORM(c) == HGF_COLOUR_MATCHED &&
        !palette.empty()) {
        // Squared distance orders the entries as the distance itself would. The differences are
        // ints, at most 255 each way, so the sum stays within 195075.
        auto distance = [&](const Rgb &e) {
            int dr = e.r - rgb.r, dg = e.g - rgb.g, db = e.b - rgb.b;
            return dr * dr + dg * dg + db * db;
        };
        // Of entries equally near, the first in the palette wins.
        return *std::min_element(palette.begin(), palette.end(), [&](const Rgb &a, const Rgb &b) {
            return distance(a) < distance(b);
        });
    }
    return rgb;
}

Affine affineOf(const TransformRecord &t) {
    hgfhost::Matrix m = hgfhost::matrixOf(t);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

namespace {

// visitItems with at most `budget` units of drawCost (0: no bound); the
// items past it are counted in *notVisited.
uint32_t visitItemsWithin(const Section &section, hgfhost::ItemVisitor &visitor, uint64_t budget,
                          double side, uint64_t *notVisited) {
    hgfhost::ItemDispatcher items(visitor);
    uint64_t spent = 0;
    uint64_t left = 0;
    auto pass = [&](int32_t id, uint16_t size, const uint8_t *payload) {
        // The cost is compared before the item's own is added, so the item that crosses the budget
        // is still passed on. With a budget of 100 and items of 60, two go through and the rest
        // are counted. State and end items are cut off like shapes, which is why draw closes what
        // is left open.
        if (budget != 0 && spent >= budget) {
            ++left;
            return;
        }
        if (budget != 0) spent += drawCost(id, size, side);
        items.item(id, size, payload);
    };
    items.startSection(section.index);
    // Both sources go through `pass`, so budget and counts work alike. A replay may throw, for
    // example when the file has changed since its first read, and the exception leaves through
    // here.
    if (section.itemsKept)
        for (const ItemRef &item : section.items) pass(item.id, item.size, section.payload(item));
    else if (section.replay)
        section.replay([&pass](int32_t id, const uint8_t *p, uint16_t size) { pass(id, size, p); });
    else
        throw std::logic_error("a section without its items and without a replay");
    items.endSection();
    if (notVisited != nullptr) *notVisited = left + section.itemsPastCost;
    return items.malformedItems() + items.unknownItems();
}

}  // namespace

uint32_t visitItems(const Section &section, hgfhost::ItemVisitor &visitor) {
    return visitItemsWithin(section, visitor, 0, 0, nullptr);
}

uint64_t drawCost(int32_t id, uint16_t size, double side) {
    const bool text = id == HGF_ITEM_PLACED_TEXT || id == HGF_ITEM_TEXT_STRING;
    // Cost grows with the longer side of the output beyond 256 units, up to a side of a million.
    // An infinite or NaN side counts as small, so the conversion to an integer below stays in
    // range.
    const double reach = std::isfinite(side) && side > 256 ? std::min(side, 1e6) / 256 : 1;
    // A 64-byte item on a side of 1024 costs (1 + 4) * 4 = 20. Text adds a flat 500 that does not
    // grow with the side.
    return static_cast<uint64_t>((1 + size / 16) * reach) + (text ? 500 : 0);
}

ChartBox chartBoxOf(const Section &section) {
    if (section.hasHeader) {
        const SectionHeader &h = section.header;
        ChartBox box{static_cast<double>(std::min(h.left, h.right)),
                     static_cast<double>(std::min(h.top, h.bottom)),
                     static_cast<double>(std::max(h.left, h.right)),
                     static_cast<double>(std::max(h.top, h.bottom))};
        // A header whose extents enclose no area is passed over, and the box is measured from the
        // items instead.
        if (box.width() > 0 && box.height() > 0) return box;
    }
    // The bounds use the same order of transforms as objectToDevice; with another order the box
    // would not fit what is drawn. This visit has no budget and takes the whole section.
    hgfhost::DrawingBounds drawing(choice::kObjectTransformInsideGroupTransform);
    visitItems(section, drawing);
    const hgfhost::Bounds &drawn = drawing.bounds();
    if (!drawn.any) return ChartBox{};
    ChartBox box{drawn.left, drawn.bottom, drawn.right, drawn.top};
    // A line or a point still needs an area: widen the empty side.
    double side = std::max({box.width(), box.height(), 1.0});
    if (box.width() <= 0) { box.left -= side / 2; box.right += side / 2; }
    if (box.height() <= 0) { box.bottom -= side / 2; box.top += side / 2; }
    return box;
}

ChartBox pageBoxOf(const Section &section) {
    ChartBox box = chartBoxOf(section);
    // Each margin is a share of its own side, so the page box keeps the proportions of the chart
    // box.
    double mx = choice::kPageMarginFraction * box.width();
    double my = choice::kPageMarginFraction * box.height();
    return {box.left - mx, box.bottom - my, box.right + mx, box.top + my};
}

SectionRenderer::SectionRenderer(const Section &section, const Charset &charset)
    : section_(section), charset_(charset) {
    // What shapes are drawn with until the section sets a pen and brush of its own.
    pen_.style = choice::kInitialPenStyle;
    pen_.width = pen_.width2 = choice::kInitialPenWidth;
    pen_.colour = choice::kInitialPenColour;
    brush_.style = HGF_BRUSH_SOLID;
    brush_.colour = choice::kInitialBrushColour;
}

void SectionRenderer::draw(Painter &painter, const Frame &frame) {
    painter_ = &painter;
    frame_ = frame;
    ChartBox box = pageBoxOf(section_);
    // One scale for both axes keeps the proportions, and the smaller ratio lets the whole box fit.
    // What is left over is split evenly: a 200 by 100 box in an 800 by 600 frame gets scale 4,
    // with 100 free above and below.
    double scale = std::min(frame.width / box.width(), frame.height / box.height());
    // Written as a negation so that NaN, which fails every comparison, is caught as well as zero
    // and negative scales.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1;
    double ox = (frame.width - box.width() * scale) / 2;
    double oy = (frame.height - box.height() * scale) / 2;
    // x grows to the right from the left extent; y grows upward from the
    // bottom extent, the device's y downward from the top.
    page_ = {scale, 0, 0, -scale, ox - box.left * scale, oy + box.top * scale};

    // A page colour set on the renderer goes before the header's background. The header's colour
    // is read as plain RGB, not through the palette.
    if (!transparentPage_)
        painter.clear(pageColour_ ? *pageColour_
                                  : section_.hasHeader ? rgbOf(section_.header.backgroundColour) : Rgb{});
    symbol_.reset();
    markers_.clear();
    seen_[0] = seen_[1] = Seen{};
    skipped_ = visitItemsWithin(section_, *this, budget_, std::max(frame.width, frame.height), &notDrawn_);
    // The last items may leave markers held, a symbol unfinished or a group open, above all when
    // the budget cut the section short. The markers and the symbol are painted before the group
    // ends, so that they stay inside it.
    flushMarkers();
    if (symbol_) endSymbol();
    if (inGroup_) painter_->endGroup();
    inGroup_ = false;
    painter_ = nullptr;
}

Affine SectionRenderer::objectToDevice() const {
    // The transform named last is applied first: here the group's acts on the coordinates before
    // the object's, and below it is the other way round. The page transform comes last in both.
    if (!choice::kObjectTransformInsideGroupTransform)
        return page_.after(objectTransform_).after(groupTransform_);
    return page_.after(groupTransform_).after(objectTransform_);
}

std::optional<Fill> SectionRenderer::currentFill() const {
    if (brush_.style == HGF_BRUSH_HOLLOW) return std::nullopt;
    Fill f;
    f.colour = colour(brush_.colour);
    if (brush_.style == HGF_BRUSH_HATCHED) {
        f.kind = Fill::Hatch;
        // A hatch number past the known ones is drawn as a cross.
        f.hatch = brush_.hatch <= HGF_HATCH_DIAGCROSS ? brush_.hatch : HGF_HATCH_CROSS;
        double page = std::max(frame_.width, frame_.height);
        // Spacing and line width follow the page, not the chart's scale or the object's transform,
        // so a hatch looks the same in each shape of a drawing.
        f.spacing = choice::kHatchSpacingPageFraction * page;
        f.lineWidth = std::max(choice::kHatchLineWidthPageFraction * page,
                               choice::kMinHatchLineWidthPx * frame_.pixel);
        f.opaque = backgroundMode_ == HGF_BK_OPAQUE;
        f.background = colour(backgroundColour_);
    }
    return f;
}

std::optional<Stroke> SectionRenderer::currentStroke(const Affine &toDevice) const {
    // No pen means no outline, except that by choice shapes captured for a symbol are outlined all
    // the same.
    if (pen_.style == HGF_PEN_NONE && !(symbol_ && choice::kSymbolsIgnorePenStyleNone))
        return std::nullopt;
    Stroke s;
    s.colour = colour(pen_.colour);
    double width = std::fabs(static_cast<double>(pen_.width)) * toDevice.lengthScale();
    // The pen scales with the drawing but not below a minimum in pixels, so a pen of width 0 still
    // draws a line.
    s.width = std::max(width, choice::kMinPenWidthPx * frame_.pixel);
    // Dashes grow with the line, from a minimum unit of their own; otherwise the gaps of a very
    // thin line would be too short to see.
    double unit = std::max(s.width, choice::kMinDashUnitPx * frame_.pixel);
    if (pen_.style == HGF_PEN_DASHED) {
        s.dash = Stroke::Dashed;
        s.pattern = {choice::kDashOn * unit, choice::kDashOff * unit};
    } else if (pen_.style == HGF_PEN_DOTTED) {
        s.dash = Stroke::Dotted;
        s.pattern = {choice::kDotOn * unit, choice::kDotOff * unit};
    }
    return s;
}

void SectionRenderer::fillAndStroke(const Path &devicePath, bool fill, bool stroke, bool marker) {
    if (devicePath.empty()) return;
    // This records only the extent. The shape is still painted below, and the symbol's text comes
    // on top of it when the capture ends.
    if (symbol_) noteSymbolShape(devicePath);
    // Fill and stroke are settled now and kept with the path, because pen and brush items may come
    // before a held marker is painted.
    Drawn d{devicePath, fill ? currentFill() : std::nullopt,
            stroke ? currentStroke(objectToDevice()) : std::nullopt};
    if (marker && !symbol_ && choice::kMarkerJoinUnderMarkers) {
        markers_.push_back(std::move(d));
        return;
    }
    paint(d);
}

void SectionRenderer::paint(const Drawn &d) {
    // The fill goes first, or it would cover the inner half of the outline.
    if (d.fill) painter_->fill(d.path, *d.fill);
    if (d.stroke) painter_->stroke(d.path, *d.stroke);
}

void SectionRenderer::flushMarkers() {
    for (const Drawn &d : markers_) paint(d);
    markers_.clear();
}

bool SectionRenderer::joinsMarkers(const Path &line) const {
    size_t n = line.ops.size();
    // Each point of the line must have the same number of shapes: 5 points and 10 shapes give two
    // for each, so shapes 6 and 7 belong to point 3, counting from 0.
    if (n < 2 || markers_.size() % n != 0) return false;
    size_t per = markers_.size() / n;
    for (size_t j = 0; j < n; ++j) {
        double x1 = INFINITY, y1 = INFINITY, x2 = -INFINITY, y2 = -INFINITY;
        for (size_t k = j * per; k < (j + 1) * per; ++k)
            for (const PathOp &op : markers_[k].path.ops) {
                // Only the points that the kind of op uses count. An ellipse's control points lie
                // evenly about its centre, so they do not shift the middle of the box.
                int points = op.kind == PathOp::Curve ? 3 : op.kind == PathOp::Close ? 0 : 1;
                for (int i = 0; i < points; ++i) {
                    x1 = std::min(x1, op.p[i].x), x2 = std::max(x2, op.p[i].x);
                    y1 = std::min(y1, op.p[i].y), y2 = std::max(y2, op.p[i].y);
                }
            }
        const Point &p = line.ops[j].p[0];
        // The middle of the marker's shapes must be within a pixel of the point on both axes. The
        // negation also refuses NaN, which comes from a marker without points.
        if (!(std::fabs((x1 + x2) / 2 - p.x) <= frame_.pixel && std::fabs((y1 + y2) / 2 - p.y) <= frame_.pixel))
            return false;
    }
    return true;
}

namespace {

// Items that leave a run of marker shapes open: more of its shapes, the
// pen and brush set around them, and the open point list of a line that
// may join them.
bool mayFollowMarker(const hgfhost::DecodedItem &item) {
    switch (item.id) {
    case HGF_ITEM_ELLIPSE: case HGF_ITEM_LINE: case HGF_ITEM_RECTANGLE:
    case HGF_ITEM_PEN: case HGF_ITEM_BRUSH: case HGF_ITEM_POINTS: case HGF_ITEM_END_POLY:
        return true;
    // onPolyline lets only a list of kind 1 go under the markers, so any other kind ends the run.
    case HGF_ITEM_BEGIN_POLY:
        return std::get<HgfBeginPoly>(item.view).kind == 1;
    default:
        return false;
    }
}

// Narrower than mayFollowMarker in that a pen or brush ends the symbol, wider in that a point list
// of each kind belongs to it.
bool isSymbolShape(int32_t id) {
    switch (id) {
    case HGF_ITEM_ELLIPSE: case HGF_ITEM_LINE: case HGF_ITEM_RECTANGLE:
    case HGF_ITEM_BEGIN_POLY: case HGF_ITEM_POINTS: case HGF_ITEM_END_POLY:
        return true;
    default:
        return false;
    }
}

}  // namespace

void SectionRenderer::onItem(const hgfhost::DecodedItem &item, hgfhost::ItemPosition) {
    int32_t id = item.id;
    if (symbol_ && !isSymbolShape(id)) endSymbol();
    if (!markers_.empty() && !mayFollowMarker(item)) flushMarkers();
    // A symbol is recognised by three items in a row: a text colour or a transparent background
    // mode, then a brush, then this pen. The brush's colour at this moment becomes the symbol's,
    // whatever is set later.
    if (id == HGF_ITEM_PEN && seen_[0].id == HGF_ITEM_BRUSH &&
        (seen_[1].id == HGF_ITEM_TEXT_COLOUR ||
         (seen_[1].id == HGF_ITEM_BACKGROUND_MODE && seen_[1].value == HGF_BK_TRANSPARENT))) {
        flushMarkers();
        symbol_ = SymbolCapture{colour(brush_.colour)};
    }
    // Two items of history are enough for the test above. The value is kept just for the
    // background mode, the one item whose value it asks for.
    seen_[1] = seen_[0];
    seen_[0] = {id, id == HGF_ITEM_BACKGROUND_MODE ? std::get<hgfhost::WordItem>(item.view).value
                                                   : uint16_t{0}};
}

void SectionRenderer::onTransform(const TransformRecord &transform) {
    // Replaces the earlier object transform; the two are not combined.
    objectTransform_ = affineOf(transform);
}

void SectionRenderer::onBox(int32_t id, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    Affine t = objectToDevice();
    Path shape;
    bool closed = true;
    switch (id) {
    case HGF_ITEM_ELLIPSE: shape = ellipsePath(ellipseBox(x1, y1, x2, y2), t); break;
    case HGF_ITEM_RECTANGLE: shape = boxPath(x1, y1, x2, y2, t); break;
    default:  // line
        shape.moveTo(t.apply({static_cast<double>(x1), static_cast<double>(y1)}));
        shape.lineTo(t.apply({static_cast<double>(x2), static_cast<double>(y2)}));
        closed = false;
        break;
    }
    // Ellipses, rectangles and lines can be parts of markers and may be held back; a rounded
    // rectangle is passed as no marker and painted at once.
    drawShape(shape, closed, true);
}

void SectionRenderer::onRoundRect(const HgfRoundRect &r) {
    drawShape(roundRectPath(r, objectToDevice()), true, false);
}

void SectionRenderer::drawShape(const Path &shape, bool closed, bool marker) {
    if (pathOpen_) {
        // Inside a path nothing is painted: the shape joins it in device units, under the
        // transform in force now, so a later transform does not move it. A line leaves its figure
        // open for a close figure item.
        path_.append(shape);
        figureOpen_ = !closed;
        return;
    }
    fillAndStroke(shape, closed, true, marker);
}

void SectionRenderer::onBeginPath(const HgfBeginPath &) {
    // A path that was begun or ended but not drawn is dropped here.
    path_ = Path{};
    pathOpen_ = true;
    pathReady_ = false;
    figureOpen_ = false;
}

void SectionRenderer::onCloseFigure() {
    if (pathOpen_ && figureOpen_) {
        path_.close();
        figureOpen_ = false;
    }
}

void SectionRenderer::onEndPath() {
    if (pathOpen_) {
        pathOpen_ = false;
        pathReady_ = true;
    }
}

void SectionRenderer::onBeginGroup(const hgfhost::GroupItem &group) {
    // Groups do not nest: a new one ends the one still open, so the painter's begin and end calls
    // stay in pairs.
    if (inGroup_) painter_->endGroup();
    inGroup_ = true;
    painter_->beginGroup();
    groupTransform_ = group.transform ? affineOf(*group.transform) : Affine{};
}

void SectionRenderer::onEndGroup() {
    // An end without a begin does not reach the painter.
    if (inGroup_) painter_->endGroup();
    inGroup_ = false;
    groupTransform_ = Affine{};
}

void SectionRenderer::onBeginText(const HgfBeginText &frame) {
    // The frame serves each text string up to the next begin text, and the line count starts again
    // with it.
    textFrame_ = frame;
    textLines_ = 0;
}

void SectionRenderer::arc(int32_t id, const HgfArc &a) {
    EllipseBox e = ellipseBox(a.left, a.top, a.right, a.bottom);
    bool reverse = id == HGF_ITEM_REVERSE_ARC;
    double start = angleOf(a.startAngle);
    double sweep = sweepOf(a.startAngle, a.endAngle, reverse);
    Affine t = objectToDevice();
    if (pathOpen_) {
        // An arc starts a figure; a reverse arc continues it (its start is
        // joined to the arc's end) and, by choice, closes it.
        appendArc(path_, e.cx, e.cy, e.rx, e.ry, start, sweep, reverse && figureOpen_, t);
        figureOpen_ = true;
        if (reverse && choice::kReverseArcClosesFigure) {
            path_.close();
            figureOpen_ = false;
        }
        return;
    }
    Path shape;
    if (id == HGF_ITEM_CLOSED_ARC) {
        if (choice::kClosedArcIsPie) {
            // From the centre, the joined arc draws the first radius and the close the second.
            // Without the pie choice the close draws the chord between the arc's ends.
            shape.moveTo(t.apply({e.cx, e.cy}));
            appendArc(shape, e.cx, e.cy, e.rx, e.ry, start, sweep, true, t);
        } else {
            appendArc(shape, e.cx, e.cy, e.rx, e.ry, start, sweep, false, t);
        }
        shape.close();
        fillAndStroke(shape, true, true);
        return;
    }
    appendArc(shape, e.cx, e.cy, e.rx, e.ry, start, sweep, false, t);
    // Outside a path an arc or a reverse arc is an open curve, so it gets an outline and no fill.
    fillAndStroke(shape, false, true);
}

void SectionRenderer::onPolyline(const hgfhost::Polyline &list) {
    bool closed = choice::polyKindIsClosed(list.kind);
    // An empty list has no first point to start the figure from.
    if (list.points.empty()) return;
    Affine t = objectToDevice();
    auto at = [&](const HgfPoint &q) {
        return t.apply({static_cast<double>(q.x), static_cast<double>(q.y)});
    };
    Path shape;
    shape.moveTo(at(list.points.front()));
    for (size_t i = 1; i < list.points.size(); ++i) shape.lineTo(at(list.points[i]));
    if (pathOpen_) {
        // Inside a path the figure stays open for its close figure item.
        path_.append(shape);
        figureOpen_ = true;
        return;
    }
    if (closed) shape.close();
    if (!markers_.empty()) {
        // A line through the middles of the marker shapes just drawn joins
        // them, and goes under them.
        bool under = list.kind == 1 && joinsMarkers(shape);
        // Painted straight away, since it is not passed as a marker, and the flush then puts the
        // markers over it. A line that does not join them is painted after the flush, in the order
        // of the items.
        if (under) fillAndStroke(shape, closed, true);
        flushMarkers();
        if (under) return;
    }
    fillAndStroke(shape, closed, true);
}

void SectionRenderer::onDrawPath(uint16_t mode) {
    if (!pathOpen_ && !pathReady_) return;
    // Taking the path and clearing the flags lets it be drawn once: a second draw path item finds
    // nothing. A path still open is accepted too, so an end path item is not required.
    Path shape = std::move(path_);
    path_ = Path{};
    pathOpen_ = pathReady_ = figureOpen_ = false;
    bool fill = mode == choice::kDrawPathFillMode;
    fillAndStroke(shape, fill, !fill || choice::kFilledPathIsAlsoOutlined);
}

TextRun SectionRenderer::textRun(std::string_view bytes) const {
    TextRun run;
    run.utf8 = charset_.decode(bytes);
    run.colour = colour(textColour_);
    // The sign tells what the height measures: positive is the cell height, negative the em size,
    // so -12 gives an em of 12. Zero takes a share of the chart box's shorter side, as a cell
    // height.
    double h = font_.height;
    if (h == 0) {
        ChartBox box = chartBoxOf(section_);
        h = choice::kDefaultFontHeightFraction * std::min(box.width(), box.height());
    }
    run.heightIsCell = h > 0;
    run.height = std::fabs(h);
    // The name may fill its whole array without a closing zero, so the length is bounded by the
    // array.
    size_t n = strnlen(font_.faceName, sizeof font_.faceName);
    run.family = n == 0 ? choice::kDefaultFontFamily : std::string(font_.faceName, n);
    // Zero stands for the normal weight of 400; other values are held to 100 to 1000, so 50
    // becomes 100.
    run.weight = font_.weight == 0 ? 400 : std::clamp<int>(font_.weight, 100, 1000);
    run.italic = font_.italic != 0;
    run.underline = font_.underline != 0;
    run.strikeOut = font_.strikeOut != 0;
    return run;
}

void SectionRenderer::noteSymbolShape(const Path &devicePath) {
    SymbolCapture &c = *symbol_;
    for (const PathOp &op : devicePath.ops) {
        int n = op.kind == PathOp::Curve ? 3 : op.kind == PathOp::Close ? 0 : 1;
        for (int i = 0; i < n; ++i) {
            const Point &q = op.p[i];
            // A single infinite or NaN coordinate would spoil the whole extent, so such points are
            // left out.
            if (!std::isfinite(q.x) || !std::isfinite(q.y)) continue;
            if (!c.any) {
                c.x1 = c.x2 = q.x;
                c.y1 = c.y2 = q.y;
                c.any = true;
                continue;
            }
            c.x1 = std::min(c.x1, q.x);
            c.x2 = std::max(c.x2, q.x);
            c.y1 = std::min(c.y1, q.y);
            c.y2 = std::max(c.y2, q.y);
        }
    }
}

void SectionRenderer::endSymbol() {
    SymbolCapture c = *symbol_;
    symbol_.reset();
    // The item sequence came but no usable shape followed it, so there is nothing to replace.
    if (!c.any) return;
    TextRun run;
    run.kind = TextRun::Symbol;
    run.utf8 = choice::kSymbolText;
    run.colour = c.colour;
    run.family = choice::kDefaultFontFamily;
    // A cell as high as the symbol is wide or high, in device units.
    run.height = std::max({c.x2 - c.x1, c.y2 - c.y1, frame_.pixel});
    run.heightIsCell = true;
    run.align = TextRun::Centre;
    run.anchor = TextRun::Top;
    // Text hangs from the top of its cell, so the origin is half a cell above the middle. Shapes
    // over x 100 to 110 and y 50 to 54 give a height of 10 and an origin of (105, 47). The extents
    // are device units already, so no page transform or flip is needed.
    double middle = (c.y1 + c.y2) / 2;
    run.toDevice = Affine::translate((c.x1 + c.x2) / 2, middle - run.height / 2);
    painter_->text(run);
}

// Ties the constants of `choice` to those of the item format: a change on one side alone stops the
// build.
static_assert(choice::kPlacedCentre == HGF_TEXT_CENTRE && choice::kPlacedRight == HGF_TEXT_RIGHT &&
              choice::kPlacedBottom == HGF_TEXT_BOTTOM);

void SectionRenderer::onPlacedText(const hgfhost::PlacedText &text) {
    const HgfPlacedTextHead &head = text.head;
    if (head.count <= 0) return;
    TextRun run = textRun(text.text);
    switch (choice::placedTextAlign(head.flags)) {
    case choice::Align::Left: run.align = TextRun::Left; break;
    case choice::Align::Right: run.align = TextRun::Right; break;
    case choice::Align::Centre: run.align = TextRun::Centre; break;
    }
    run.kind = TextRun::PlacedText;
    run.anchor = choice::placedTextHangsFromTop(head.flags) ? TextRun::Top : TextRun::Bottom;
    // Read from the last: flip, move to the item's point, then go to the device. Text space has y
    // downward like the device, and the page transform turns y over, so without the flip the text
    // would stand on its head.
    run.toDevice = objectToDevice()
                       .after(Affine::translate(head.x, head.y))
                       .after(Affine::scale(1, -1));
    painter_->text(run);
}

void SectionRenderer::onTextString(const hgfhost::TextString &text) {
    TextRun run = textRun(text.text);
    const HgfBeginText &f = textFrame_;
    double x = f.p1;
    switch (choice::textObjectAlign(textAlignment_)) {
    case choice::Align::Left: run.align = TextRun::Left; x = f.p1; break;
    case choice::Align::Right: run.align = TextRun::Right; x = f.p3; break;
    // Halving by 2.0 keeps the half unit that integer division would drop: 100 and 301 give 200.5.
    case choice::Align::Centre: run.align = TextRun::Centre; x = (f.p1 + f.p3) / 2.0; break;
    }
    run.kind = TextRun::TextObject;
    run.anchor = choice::kTextHangsFromFrameTop ? TextRun::Top : TextRun::Bottom;
    double y = choice::kTextHangsFromFrameTop ? f.p2 : f.p4;
    run.toDevice = objectToDevice().after(Affine::translate(x, y)).after(Affine::scale(1, -1));
    run.lineOffset = textLines_ * painter_->lineHeight(run);
    ++textLines_;
    painter_->text(run);
}

}  // namespace hgfrender
