#include "hgfrevenge/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>

#include "hgfrender/cairo_painter.h"
#include "hgfrender/host_choices.h"
#include "hgfrender/output.h"
#include "hgfrender/painter.h"
#include "hgfrender/renderer.h"
#include "hgfrender/text_metrics.h"

namespace hgfrevenge {

namespace {

using hgfrender::Affine;
using hgfrender::Fill;
using hgfrender::Path;
using hgfrender::PathOp;
using hgfrender::Point;
using hgfrender::Rgb;
using hgfrender::Stroke;
using hgfrender::TextRun;
using librevenge::RVNG_INCH;
using librevenge::RVNG_POINT;
using librevenge::RVNGPropertyList;
using librevenge::RVNGPropertyListVector;

namespace revenge_choice = hgfrender::choice::revenge;

// The painter works in points (as the PDF page); librevenge takes inches.
constexpr double kPointsPerInch = 72.0;
// 36 points give 0.5. An infinite or NaN coordinate becomes 0, so no such value reaches the
// document.
double inches(double points) { return std::isfinite(points) ? points / kPointsPerInch : 0.0; }

// The buffer holds the '#', six digits and the terminator: components 255, 128, 0 give "#ff8000".
std::string colourOf(Rgb c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

// The tolerance grows with the values but never drops below 1e-6: two coordinates around 500 may
// differ by about 0.001, two around 0.1 by 1e-6. A NaN is near nothing, so a path holding one
// fails the shape tests that compare it.
bool near(double a, double b) { return std::fabs(a - b) < 1e-6 * std::max(1.0, std::fabs(a) + std::fabs(b)); }

// The comparison is exact and covers all three points of an operation, even where its kind uses
// fewer. A mismatch costs little: the fill and the stroke go out as two shapes instead of one.
bool samePath(const Path &a, const Path &b) {
    if (a.ops.size() != b.ops.size()) return false;
    for (size_t i = 0; i < a.ops.size(); ++i) {
        if (a.ops[i].kind != b.ops[i].kind) return false;
        for (int k = 0; k < 3; ++k)
            if (a.ops[i].p[k].x != b.ops[i].p[k].x || a.ops[i].p[k].y != b.ops[i].p[k].y) return false;
    }
    return true;
}

// What a device path is, as the renderer builds its shapes: a rectangle
// (a move, three or four lines, a close, sides along the axes), a rounded
// rectangle (quarter arcs joined by lines along the axes), an ellipse (a
// move and four quarter arcs about one centre, axes along the page's), a
// polygon or polyline (one figure of straight lines), or a path.
struct Shape {
    // PathShape is the fallback and uses none of the fields below; the drawing then comes from the
    // path itself.
    enum Kind { Rectangle, Ellipse, Polygon, Polyline, PathShape } kind = PathShape;
    // For a Rectangle x and y are the corner with the smallest coordinates, and rx and ry stay 0
    // when its corners are sharp. For an Ellipse x and y are the centre, rx and ry the radii, and
    // width and height are unused.
    double x = 0, y = 0, width = 0, height = 0, rx = 0, ry = 0;  // Rectangle (rx, ry: corners), Ellipse
    std::vector<Point> points;                                  // Polygon, Polyline
};

// Five operations are a move, three lines and a close; six have a fourth line, which must come
// back to the start and is then dropped. The points (0,0), (10,0), (10,5), (0,5) give x 0, y 0,
// width 10, height 5. Only positions count, so a rectangle turned by 90 degrees still passes,
// while one turned by 30 fails here and becomes a polygon in shapeOf().
std::optional<Shape> rectangleOf(const Path &path) {
    const auto &ops = path.ops;
    size_t n = ops.size();
    if (n < 5 || n > 6 || ops[0].kind != PathOp::Move || ops[n - 1].kind != PathOp::Close) return std::nullopt;
    std::vector<Point> corners{ops[0].p[0]};
    for (size_t i = 1; i + 1 < n; ++i) {
        if (ops[i].kind != PathOp::Line) return std::nullopt;
        corners.push_back(ops[i].p[0]);
    }
    if (corners.size() == 5) {
        if (!near(corners[4].x, corners[0].x) || !near(corners[4].y, corners[0].y)) return std::nullopt;
        corners.pop_back();
    }
    if (corners.size() != 4) return std::nullopt;
    for (size_t i = 0; i < 4; ++i) {
        // The index wraps, so the side from the last corner to the first is tested too. A side
        // passes when it is either vertical or horizontal.
        const Point &a = corners[i], &b = corners[(i + 1) % 4];
        if (!near(a.x, b.x) && !near(a.y, b.y)) return std::nullopt;
    }
    double x1 = std::min({corners[0].x, corners[1].x, corners[2].x}),
           x2 = std::max({corners[0].x, corners[1].x, corners[2].x});
    double y1 = std::min({corners[0].y, corners[1].y, corners[2].y}),
           y2 = std::max({corners[0].y, corners[1].y, corners[2].y});
    Shape s;
    s.kind = Shape::Rectangle;
    s.x = x1, s.y = y1, s.width = x2 - x1, s.height = y2 - y1;
    return s;
}

// Works on the end points first, then on the control points. Ends (20,5), (10,8), (0,5), (10,2)
// and (20,5) give the centre (10,5) and the radii 10 and 3. The figure has to start on the
// horizontal axis; one that starts at the top or bottom is sent as a path.
std::optional<Shape> ellipseOf(const Path &path) {
    const auto &ops = path.ops;
    if (ops.size() != 6 || ops[0].kind != PathOp::Move || ops[5].kind != PathOp::Close) return std::nullopt;
    Point q[5] = {ops[0].p[0]};
    for (int i = 1; i <= 4; ++i) {
        if (ops[static_cast<size_t>(i)].kind != PathOp::Curve) return std::nullopt;
        q[i] = ops[static_cast<size_t>(i)].p[2];
    }
    // The four ends are the ends of the axes: right, top, left, bottom (or
    // the mirror), about one centre.
    double cx = (q[0].x + q[2].x) / 2, cy = (q[1].y + q[3].y) / 2;
    // Opposite ends must be level with the centre or straight above and below it, and the last arc
    // must end where the first began.
    if (!near(q[0].y, q[2].y) || !near(q[1].x, q[3].x) || !near(q[0].y, cy) || !near(q[1].x, cx) ||
        !near(q[4].x, q[0].x) || !near(q[4].y, q[0].y))
        return std::nullopt;
    // Each quarter's controls lie on the tangents at its ends: along the
    // page's axes.
    for (int i = 1; i <= 4; ++i) {
        const PathOp &op = ops[static_cast<size_t>(i)];
        Point a = q[i - 1], b = q[i];
        bool aOnX = near(a.y, cy);  // the end on the horizontal axis: tangent vertical
        // An end on the horizontal axis shares its x with its control point, an end on the
        // vertical axis its y. A turned ellipse breaks this and stays a path, since the librevenge
        // shape made from the result carries no angle.
        if (aOnX ? !near(op.p[0].x, a.x) : !near(op.p[0].y, a.y)) return std::nullopt;
        bool bOnX = near(b.y, cy);
        if (bOnX ? !near(op.p[1].x, b.x) : !near(op.p[1].y, b.y)) return std::nullopt;
    }
    Shape s;
    s.kind = Shape::Ellipse;
    s.x = cx, s.y = cy, s.rx = std::fabs(q[0].x - cx), s.ry = std::fabs(q[1].y - cy);
    return s;
}

// The close draws the fourth side, which is why there are four arcs but three lines. Starting at
// (0,2) with arcs and lines ending at (3,0), (17,0), (20,2), (20,8), (17,10), (3,10) and (0,8),
// the box is 20 by 10 at (0,0), with corners of 3 by 2.
std::optional<Shape> roundRectangleOf(const Path &path) {
    const auto &ops = path.ops;
    // move, arc, line, arc, line, arc, line, arc, close.
    if (ops.size() != 9 || ops[0].kind != PathOp::Move || ops[8].kind != PathOp::Close) return std::nullopt;
    double x1 = ops[0].p[0].x, x2 = x1, y1 = ops[0].p[0].y, y2 = y1;
    for (size_t i = 1; i < 8; ++i) {
        if (ops[i].kind != (i % 2 == 1 ? PathOp::Curve : PathOp::Line)) return std::nullopt;
        const Point &e = ops[i].kind == PathOp::Curve ? ops[i].p[2] : ops[i].p[0];
        // The point the pen stands on: the end of the operation before, which is p[2] for a curve
        // and p[0] for a move or a line.
        const Point &s = i == 1 ? ops[0].p[0] : ops[i - 1].kind == PathOp::Curve ? ops[i - 1].p[2] : ops[i - 1].p[0];
        if (ops[i].kind == PathOp::Line && !near(s.x, e.x) && !near(s.y, e.y)) return std::nullopt;
        x1 = std::min(x1, e.x), x2 = std::max(x2, e.x), y1 = std::min(y1, e.y), y2 = std::max(y2, e.y);
    }
    // The corner's size: from the first arc's ends.
    const Point &a = ops[0].p[0], &b = ops[1].p[2];
    Shape s;
    s.kind = Shape::Rectangle;
    s.x = x1, s.y = y1, s.width = x2 - x1, s.height = y2 - y1;
    s.rx = std::fabs(b.x - a.x), s.ry = std::fabs(b.y - a.y);
    // Without a real corner size it would be drawn as a sharp rectangle, so it is refused and goes
    // on as a path. Written this way the test refuses NaN too.
    if (!(s.rx > 0 && s.ry > 0)) return std::nullopt;
    return s;
}

// The rectangle test comes first because a rectangle would also pass as a polygon. What none of
// the three tests accepts is a polygon or polyline only if it is one move, then lines, then at
// most one close at the very end; a curve or a second move makes it a path.
Shape shapeOf(const Path &path) {
    if (auto r = rectangleOf(path)) return *r;
    if (auto e = ellipseOf(path)) return *e;
    if (auto r = roundRectangleOf(path)) return *r;
    Shape s;
    bool oneFigure = !path.ops.empty() && path.ops[0].kind == PathOp::Move;
    bool closed = false;
    for (size_t i = 1; i < path.ops.size() && oneFigure; ++i) {
        const PathOp &op = path.ops[i];
        if (op.kind == PathOp::Line && !closed) continue;
        if (op.kind == PathOp::Close && !closed && i + 1 == path.ops.size()) {
            closed = true;
            continue;
        }
        oneFigure = false;
    }
    if (!oneFigure || path.ops.size() < 2) return s;
    for (const PathOp &op : path.ops)
        if (op.kind != PathOp::Close) s.points.push_back(op.p[0]);
    s.kind = closed ? Shape::Polygon : Shape::Polyline;
    return s;
}

// The path without the lines that end where they start: they draw
// nothing, and a damaged chart can hold tens of thousands of them (the
// points due after its data ends are all one point), each of which would
// cost a property list here, in librevenge and in libodfgen (a 1.3 KB
// chart took 107 MB).  A line right after its figure's start is kept, so
// that a figure of one point still draws its dot.
Path withoutRepeats(const Path &path) {
    Path out;
    Point current{}, start{};
    for (const PathOp &op : path.ops) {
        switch (op.kind) {
        case PathOp::Move: start = current = op.p[0]; break;
        case PathOp::Line:
            if (op.p[0].x == current.x && op.p[0].y == current.y && !out.ops.empty() &&
                out.ops.back().kind != PathOp::Move)
                continue;
            current = op.p[0];
            break;
        case PathOp::Curve: current = op.p[2]; break;
        case PathOp::Close: current = start; break;
        }
        out.ops.push_back(op);
    }
    return out;
}

RVNGPropertyListVector pointsOf(const std::vector<Point> &points) {
    RVNGPropertyListVector v;
    for (const Point &p : points) {
        RVNGPropertyList pt;
        pt.insert("svg:x", inches(p.x), RVNG_INCH);
        pt.insert("svg:y", inches(p.y), RVNG_INCH);
        v.append(pt);
    }
    return v;
}

// The action letters are those of SVG path data, with absolute coordinates. A curve gives its
// first control as x1, y1, its second as x2, y2 and its end as x, y; a close carries no point.
RVNGPropertyListVector pathOf(const Path &path) {
    RVNGPropertyListVector v;
    auto put = [](RVNGPropertyList &e, const char *x, const char *y, const Point &p) {
        e.insert(x, inches(p.x), RVNG_INCH);
        e.insert(y, inches(p.y), RVNG_INCH);
    };
    for (const PathOp &op : path.ops) {
        RVNGPropertyList e;
        switch (op.kind) {
        case PathOp::Move:
            e.insert("librevenge:path-action", "M");
            put(e, "svg:x", "svg:y", op.p[0]);
            break;
        case PathOp::Line:
            e.insert("librevenge:path-action", "L");
            put(e, "svg:x", "svg:y", op.p[0]);
            break;
        case PathOp::Curve:
            e.insert("librevenge:path-action", "C");
            put(e, "svg:x1", "svg:y1", op.p[0]);
            put(e, "svg:x2", "svg:y2", op.p[1]);
            put(e, "svg:x", "svg:y", op.p[2]);
            break;
        case PathOp::Close: e.insert("librevenge:path-action", "Z"); break;
        }
        v.append(e);
    }
    return v;
}

// A determinant near zero flattens the text to a line or a point, which leaves no size or angle to
// take from the matrix.
bool usable(const Affine &a) {
    double det = a.xx * a.yy - a.xy * a.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(a.x0) && std::isfinite(a.y0);
}

// The painter that turns the renderer's device-space drawing into
// librevenge calls.  A fill followed by the stroke of the same path (as the
// renderer paints one shape) becomes one shape with both; the path's form
// chooses the librevenge shape.
class RevengePainter final : public hgfrender::Painter {
public:
    // The renderer draws into a frame of its page's size; the document's
    // page may be larger (width x height): the frame is centred on it.
    RevengePainter(librevenge::RVNGDrawingInterface &out, double width, double height, double frameWidth,
                   double frameHeight)
        : out_(out), width_(width), height_(height),
          shift_(Affine::translate((width - frameWidth) / 2, (height - frameHeight) / 2)),
          metrics_(hgfrender::newTextMetrics()) {}

    // The background covers the whole page.
    void clear(Rgb colour) override {
        flush();
        Fill f;
        f.colour = colour;
        Path page;
        page.moveTo({0, 0});
        page.lineTo({width_, 0});
        page.lineTo({width_, height_});
        page.lineTo({0, height_});
        page.close();
        emitOnPage(page, &f, nullptr);
    }
    void fill(const Path &drawn, const Fill &f) override {
        flush();
        if (drawn.empty()) return;
        pendingPath_ = withoutRepeats(drawn);
        pendingFill_ = f;
    }
    void stroke(const Path &drawn, const Stroke &s) override {
        if (drawn.empty()) return;
        const Path path = withoutRepeats(drawn);
        if (pendingFill_ && samePath(pendingPath_, path)) {
            Fill f = *pendingFill_;
            pendingFill_.reset();
            emit(path, &f, &s);
            return;
        }
        flush();
        emit(path, nullptr, &s);
    }
    void text(const TextRun &run) override;
    double lineHeight(const TextRun &run) override { return metrics_->lineHeight(run); }
    void beginGroup() override {
        flush();
        out_.openGroup(RVNGPropertyList());
        ++groups_;
    }
    void endGroup() override {
        flush();
        if (groups_ == 0) return;
        out_.closeGroup();
        --groups_;
    }

    // Draws what waits and closes the groups left open.
    void finish() {
        flush();
        for (; groups_ > 0; --groups_) out_.closeGroup();
    }
    unsigned textLeftOut() const { return textLeftOut_; }

private:
    void flush() {
        if (!pendingFill_) return;
        Fill f = *pendingFill_;
        pendingFill_.reset();
        emit(pendingPath_, &f, nullptr);
    }
    // Takes a path from the frame to the page. On a page of 720 by 540 points, a frame of 600 by
    // 500 moves by 60 and 20.
    void emit(const Path &path, const Fill *f, const Stroke *s) { emitOnPage(path.transformed(shift_), f, s); }
    void emitOnPage(const Path &path, const Fill *f, const Stroke *s);
    static void styleFill(RVNGPropertyList &style, const Fill *f);
    static void styleStroke(RVNGPropertyList &style, const Stroke *s);

    librevenge::RVNGDrawingInterface &out_;
    double width_, height_;
    Affine shift_;
    std::unique_ptr<hgfrender::TextMetrics> metrics_;
    // Meaningful only while pendingFill_ holds a value.
    Path pendingPath_;
    std::optional<Fill> pendingFill_;
    unsigned groups_ = 0;
    unsigned textLeftOut_ = 0;
};

void RevengePainter::styleFill(RVNGPropertyList &style, const Fill *f) {
    if (f == nullptr) {
        style.insert("draw:fill", "none");
        return;
    }
    if (f->kind == Fill::Solid) {
        style.insert("draw:fill", "solid");
        style.insert("draw:fill-color", colourOf(f->colour).c_str());
        return;
    }
    // The clamp keeps the index within the entries 0 to 5 of the hatch tables.
    unsigned h = std::min<unsigned>(f->hatch, 5);
    double rotation = revenge_choice::kHatchRotationDegrees[h];
    bool diagonal = rotation != 0 && rotation != 90;
    double distance = f->spacing / (diagonal ? std::numbers::sqrt2 : 1.0);
    style.insert("draw:fill", "hatch");
    style.insert("draw:style", revenge_choice::kHatchIsDouble[h] ? "double" : "single");
    style.insert("draw:color", colourOf(f->colour).c_str());
    style.insert("draw:distance", inches(distance), RVNG_INCH);
    style.insert("draw:rotation", rotation, librevenge::RVNG_GENERIC);
    // An opaque hatch paints its background between the lines; otherwise what lies below shows
    // through.
    if (f->opaque) {
        style.insert("draw:fill-hatch-solid", true);
        style.insert("draw:fill-color", colourOf(f->background).c_str());
    }
}

void RevengePainter::styleStroke(RVNGPropertyList &style, const Stroke *s) {
    if (s == nullptr) {
        style.insert("draw:stroke", "none");
        return;
    }
    style.insert("svg:stroke-color", colourOf(s->colour).c_str());
    style.insert("svg:stroke-width", inches(s->width), RVNG_INCH);
    style.insert("draw:stroke-linejoin", "round");
    // A dash needs both an on and an off length, so a shorter pattern is drawn as a solid line.
    if (s->pattern.size() < 2) {
        style.insert("draw:stroke", "solid");
        style.insert("svg:stroke-linecap", "round");
        return;
    }
    // One dash of `on` and a gap of `off`, as the renderer's pattern.
    style.insert("draw:stroke", "dash");
    // Round caps would lengthen each dash by half the line's width at both ends: at width 2, a gap
    // of 4 would shrink to 2.
    style.insert("svg:stroke-linecap", "butt");
    style.insert("draw:dots1", 1);
    style.insert("draw:dots1-length", inches(s->pattern[0]), RVNG_INCH);
    style.insert("draw:distance", inches(s->pattern[1]), RVNG_INCH);
}

void RevengePainter::emitOnPage(const Path &path, const Fill *f, const Stroke *s) {
    Shape shape = shapeOf(path);
    // An open polyline has nothing to fill in a drawing; the renderer fills
    // it as if closed, so it goes as a path then.
    if (shape.kind == Shape::Polyline && f != nullptr) shape.kind = Shape::PathShape;
    RVNGPropertyList style;
    styleFill(style, f);
    styleStroke(style, s);
    style.insert("svg:fill-rule", f != nullptr && !f->evenOdd ? "nonzero" : "evenodd");
    // A librevenge drawing call uses the style set last, so this has to come before the shape.
    out_.setStyle(style);
    RVNGPropertyList p;
    switch (shape.kind) {
    case Shape::Rectangle:
        p.insert("svg:x", inches(shape.x), RVNG_INCH);
        p.insert("svg:y", inches(shape.y), RVNG_INCH);
        p.insert("svg:width", inches(shape.width), RVNG_INCH);
        p.insert("svg:height", inches(shape.height), RVNG_INCH);
        if (shape.rx > 0 && shape.ry > 0) {
            p.insert("svg:rx", inches(shape.rx), RVNG_INCH);
            p.insert("svg:ry", inches(shape.ry), RVNG_INCH);
        }
        out_.drawRectangle(p);
        break;
    case Shape::Ellipse:
        p.insert("svg:cx", inches(shape.x), RVNG_INCH);
        p.insert("svg:cy", inches(shape.y), RVNG_INCH);
        p.insert("svg:rx", inches(shape.rx), RVNG_INCH);
        p.insert("svg:ry", inches(shape.ry), RVNG_INCH);
        out_.drawEllipse(p);
        break;
    case Shape::Polygon:
        p.insert("svg:points", pointsOf(shape.points));
        out_.drawPolygon(p);
        break;
    case Shape::Polyline:
        p.insert("svg:points", pointsOf(shape.points));
        out_.drawPolyline(p);
        break;
    case Shape::PathShape:
        // Built from the path and not from the shape, so curves, several figures and a filled open
        // polyline keep every operation.
        p.insert("svg:d", pathOf(path));
        out_.drawPath(p);
        break;
    }
}

void RevengePainter::text(const TextRun &run) {
    flush();
    // Such a run has nothing to show and is dropped without being counted as left out. The height
    // test refuses NaN as well.
    if (run.utf8.empty() || !usable(run.toDevice) || !(run.height > 0)) return;
    const Affine m = shift_.after(run.toDevice);
    // Measured in a text space of device size, as the cairo painter lays
    // text out, and left out beyond the same bounds (a font or a line that
    // large fails inside the font machinery).
    double scale = m.lengthScale();
    // With a height of 20 and a scale of 0.5 the copy is measured at 10, the size it has on the
    // page. The line offset is scaled with it, so that the box's top below is in the same units.
    TextRun sized = run;
    sized.height = run.height * scale;
    sized.lineOffset = run.lineOffset * scale;
    double em = metrics_->emSize(sized);
    // Counts characters, not bytes: continuation bytes of UTF-8 (10xxxxxx) are skipped, so an
    // accented letter stored in two bytes counts once.
    auto characters = static_cast<double>(std::count_if(
        run.utf8.begin(), run.utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    // Tested before extents() is asked to lay the text out. The width is estimated at two ems a
    // character: 50 characters at 12 points count as 1200. The negated comparisons also leave out
    // a size that is NaN.
    if (!(em <= hgfrender::CairoPainter::kMaxTextEm) ||
        !(2 * em * characters <= hgfrender::CairoPainter::kMaxTextWidth)) {
        ++textLeftOut_;
        return;
    }
    hgfrender::TextMetrics::Extents e = metrics_->extents(sized);
    // The box in that text space: one line, as wide as the run plus slack
    // on the sides away from the anchor.
    double slack = e.width * revenge_choice::kTextBoxSlack + em * 0.5;
    double left = 0, right = 0;
    // The anchor stays at 0 in each case. A width of 100 with a slack of 10 gives 0 to 110 for
    // left, -110 to 0 for right and -55 to 55 for centred text.
    switch (run.align) {
    case TextRun::Left: left = 0, right = e.width + slack; break;
    case TextRun::Right: left = -e.width - slack, right = 0; break;
    case TextRun::Centre: left = -e.width / 2 - slack / 2, right = e.width / 2 + slack / 2; break;
    }
    double top = sized.lineOffset + (run.anchor == TextRun::Bottom ? -e.height : 0);
    // Its place on the page: the box's centre taken through the run's
    // matrix, turned by the matrix's angle.
    Point centre = m.apply({(left + right) / 2 / scale, (top + e.height / 2) / scale});
    // The direction in which the matrix sends the text's x axis. Since y grows downwards, a
    // positive angle is clockwise: xx 0 and yx 1 give 90 degrees, text running down the page,
    // written below as -90.
    double angle = std::atan2(m.yx, m.xx);
    double w = right - left, h = e.height;
    RVNGPropertyList box;
    // The box is placed unturned about its centre, and the rotation is given about that same
    // point, so the two steps together put it where the renderer's text stands.
    box.insert("svg:x", inches(centre.x - w / 2), RVNG_INCH);
    box.insert("svg:y", inches(centre.y - h / 2), RVNG_INCH);
    box.insert("svg:width", inches(w), RVNG_INCH);
    box.insert("svg:height", inches(h), RVNG_INCH);
    if (std::fabs(angle) > 1e-6) {
        box.insert("librevenge:rotate", -angle * 180 / std::numbers::pi, librevenge::RVNG_GENERIC);
        box.insert("librevenge:rotate-cx", inches(centre.x), RVNG_INCH);
        box.insert("librevenge:rotate-cy", inches(centre.y), RVNG_INCH);
    }
    // Padding would push the text away from the edge its anchor was computed for.
    for (const char *side : {"fo:padding-top", "fo:padding-bottom", "fo:padding-left", "fo:padding-right"})
        box.insert(side, 0.0, RVNG_INCH);
    box.insert("draw:auto-grow-height", false);
    box.insert("draw:auto-grow-width", false);
    // The text holds to the edge it is anchored by. A symbol is centred instead, because its font
    // size below is a fixed one and not the size the box was measured with.
    box.insert("draw:textarea-vertical-align", run.kind == TextRun::Symbol      ? "middle"
                                               : run.anchor == TextRun::Bottom ? "bottom"
                                                                               : "top");
    // Together with the fixed box size this keeps the run on one line even where a substituted
    // font is wider than the box.
    box.insert("fo:wrap-option", "no-wrap");
    out_.startTextObject(box);

    RVNGPropertyList paragraph;
    paragraph.insert("fo:text-align", run.align == TextRun::Left    ? "left"
                                      : run.align == TextRun::Right ? "end"
                                                                    : "center");
    paragraph.insert("fo:margin-top", 0.0, RVNG_INCH);
    paragraph.insert("fo:margin-bottom", 0.0, RVNG_INCH);
    out_.openParagraph(paragraph);
    RVNGPropertyList span;
    span.insert("style:font-name", run.family.empty() ? hgfrender::choice::kDefaultFontFamily : run.family.c_str());
    // The painter's unit is the point, so the measured em is the font size as it stands.
    span.insert("fo:font-size", run.kind == TextRun::Symbol ? revenge_choice::kSymbolTextPoints : em, RVNG_POINT);
    // From 600 up the weight is "bold" and 400 is "normal"; others go as numbers, 300 as "300".
    // The temporary string lives until the insert call has returned.
    span.insert("fo:font-weight", run.weight >= 600 ? "bold" : run.weight == 400 ? "normal" : std::to_string(run.weight).c_str());
    span.insert("fo:font-style", run.italic ? "italic" : "normal");
    if (run.underline) {
        span.insert("style:text-underline-type", "single");
        span.insert("style:text-underline-style", "solid");
    }
    if (run.strikeOut) {
        span.insert("style:text-line-through-type", "single");
        span.insert("style:text-line-through-style", "solid");
    }
    span.insert("fo:color", colourOf(run.colour).c_str());
    out_.openSpan(span);
    out_.insertText(librevenge::RVNGString(run.utf8.c_str()));
    out_.closeSpan();
    out_.closeParagraph();
    out_.endTextObject();
}

// A page is named after its chart: the section's name without the folders
// a presentation stores before it, else "Chart N".
std::string pageName(const hgfrender::Section &section, const hgfrender::Charset &charset) {
    std::string_view name = section.name;
    size_t slash = name.find_last_of("\\/:");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (name.empty()) return "Chart " + std::to_string(section.index + 1);
    return charset.decode(name);
}

}  // namespace

hgfrender::WriteReport drawDocument(const std::vector<const hgfrender::Section *> &sections,
                                    librevenge::RVNGDrawingInterface &drawing, const hgfrender::Charset &charset) {
    hgfrender::WriteReport report;
    drawing.startDocument(RVNGPropertyList());
    // Every page of the document has one size (choice::revenge::kOnePageSize).
    double pageWidth = 0, pageHeight = 0;
    for (const hgfrender::Section *section : sections) {
        hgfrender::PageSize size = hgfrender::pageSizeOf(*section);
        pageWidth = std::max(pageWidth, size.widthInches);
        pageHeight = std::max(pageHeight, size.heightInches);
    }
    for (const hgfrender::Section *section : sections) {
        hgfrender::PageSize size = hgfrender::pageSizeOf(*section);
        if (!revenge_choice::kOnePageSize) pageWidth = size.widthInches, pageHeight = size.heightInches;
        double w = size.widthInches * kPointsPerInch, h = size.heightInches * kPointsPerInch;
        RVNGPropertyList page;
        page.insert("svg:width", pageWidth, RVNG_INCH);
        page.insert("svg:height", pageHeight, RVNG_INCH);
        page.insert("draw:name", pageName(*section, charset).c_str());
        drawing.startPage(page);
        if (hgfrender::itemsOf(*section) > hgfrender::pdfVectorItemLimit()) {
            // The generator holds every element of the document until its
            // end (some 600 bytes an item of a record-heavy chart): a page
            // past the PDF's bound is one image of the page, as there.
            std::string png = hgfrender::pageImagePng(*section, w, h, charset, "the page", &report.textLeftOut);
            RVNGPropertyList image;
            image.insert("svg:x", inches((pageWidth * kPointsPerInch - w) / 2), RVNG_INCH);
            image.insert("svg:y", inches((pageHeight * kPointsPerInch - h) / 2), RVNG_INCH);
            image.insert("svg:width", inches(w), RVNG_INCH);
            image.insert("svg:height", inches(h), RVNG_INCH);
            image.insert("librevenge:mime-type", "image/png");
            image.insert("office:binary-data",
                         librevenge::RVNGBinaryData(reinterpret_cast<const unsigned char *>(png.data()),
                                                    png.size()));
            drawing.drawGraphicObject(image);
            ++report.pagesAsImages;
        } else {
            RevengePainter painter(drawing, pageWidth * kPointsPerInch, pageHeight * kPointsPerInch, w, h);
            hgfrender::SectionRenderer renderer(*section, charset);
            renderer.draw(painter, hgfrender::Frame{w, h, kPointsPerInch / hgfrender::choice::kDefaultDpi});
            painter.finish();
            report.textLeftOut += painter.textLeftOut();
        }
        drawing.endPage();
    }
    drawing.endDocument();
    return report;
}

}  // namespace hgfrevenge
