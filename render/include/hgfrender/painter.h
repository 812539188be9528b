// Painter: the device side of the renderer.  SectionRenderer resolves the
// host-side state (pens, brushes, colours, transforms, fonts) into plain
// device-space paths, fills, strokes and text runs and hands them to a
// Painter; CairoPainter draws them with cairo and pango.  A painter that
// writes text as text (for searchable SVG) implements the same interface.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hgfrender/host_choices.h"
#include "hgfrender/section.h"

namespace hgfrender {

struct Point {
    double x = 0, y = 0;
};

// x' = xx*x + xy*y + x0, y' = yx*x + yy*y + y0 (cairo's layout).
struct Affine {
    double xx = 1, yx = 0, xy = 0, yy = 1, x0 = 0, y0 = 0;

    Point apply(Point p) const { return {xx * p.x + xy * p.y + x0, yx * p.x + yy * p.y + y0}; }
    // The transform that applies `inner` first, then this one.
    Affine after(const Affine &inner) const;
    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    // Square root of the absolute determinant: how much a length grows.
    double lengthScale() const;
};

struct PathOp {
    enum Kind : uint8_t { Move, Line, Curve, Close };
    Kind kind = Move;
    Point p[3];  // Move, Line: p[0]; Curve: two controls then the end
};

struct Path {
    std::vector<PathOp> ops;
    bool empty() const { return ops.empty(); }
    void moveTo(Point p) { ops.push_back({PathOp::Move, {p, {}, {}}}); }
    void lineTo(Point p) { ops.push_back({PathOp::Line, {p, {}, {}}}); }
    void curveTo(Point c1, Point c2, Point p) { ops.push_back({PathOp::Curve, {c1, c2, p}}); }
    void close() { ops.push_back({PathOp::Close, {}}); }
    void append(const Path &other) { ops.insert(ops.end(), other.ops.begin(), other.ops.end()); }
    // Every point taken through t.
    Path transformed(const Affine &t) const;
};

struct Fill {
    enum Kind : uint8_t { Solid, Hatch };
    Kind kind = Solid;
    Rgb colour;
    uint16_t hatch = 0;             // HGF_HATCH_*
    double spacing = 8;             // device units between hatch lines
    double lineWidth = 1;           // device units
    bool opaque = false;            // fill `background` behind the hatch
    Rgb background;
    bool evenOdd = choice::kEvenOddFill;
};

struct Stroke {
    enum Dash : uint8_t { Solid, Dashed, Dotted };
    Rgb colour;
    double width = 1;               // device units
    Dash dash = Solid;
    std::vector<double> pattern;    // device units, on/off; empty when solid
};

struct TextRun {
    enum HAlign : uint8_t { Left, Right, Centre };
    enum VAnchor : uint8_t { Top, Bottom };
    // Where the characters come from.  A Symbol run carries the characters
    // that a symbol drawn as shapes stands for (a bullet): it is there to be
    // found, selected and copied, not seen, and a painter that cannot keep
    // text apart from the picture leaves it out.
    enum Kind : uint8_t { PlacedText, TextObject, Symbol };
    Kind kind = PlacedText;
    std::string utf8;
    // From text space to device: origin at the anchor, x to the right and y
    // downward, one unit per chart unit.
    Affine toDevice;
    HAlign align = Left;
    VAnchor anchor = Top;
    double height = 0;              // text space units
    bool heightIsCell = true;       // height is ascent + descent, not the em
    std::string family;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Rgb colour;
    double lineOffset = 0;          // text space units below the anchor
};

class Painter {
public:
    virtual ~Painter() = default;
    // The whole page in one colour (the section's background).
    virtual void clear(Rgb colour) = 0;
    virtual void fill(const Path &path, const Fill &fill) = 0;
    virtual void stroke(const Path &path, const Stroke &stroke) = 0;
    virtual void text(const TextRun &run) = 0;
    // The height of one line of this run's font, in text space units (for
    // several strings in one text object).
    virtual double lineHeight(const TextRun &run) = 0;
    // A group of the section begins or ends.  A painter that keeps the
    // document's structure (an editable drawing) makes it a group; the
    // others draw on.
    virtual void beginGroup() {}
    virtual void endGroup() {}
};

}  // namespace hgfrender
