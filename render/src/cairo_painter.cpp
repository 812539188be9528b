#include "hgfrender/cairo_painter.h"

#include "hgfilter/hgfilter_items.h"
#include "hgfrender/host_choices.h"
#include "hatch.h"
#include "pango_text.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace hgfrender {

namespace {

void setSource(cairo_t *cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

bool usable(const Affine &a) {
    double det = a.xx * a.yy - a.xy * a.yx;
    return std::isfinite(det) && std::fabs(det) > 1e-12 && std::isfinite(a.x0) &&
           std::isfinite(a.y0);
}

}  // namespace

CairoPainter::CairoPainter(cairo_t *cr, double width, double height, bool hiddenText)
    : cr_(cr), width_(width), height_(height), hiddenText_(hiddenText) {
    // Layout follows each run's matrix, in the thread's drawing context;
    // metrics are taken from a context that never gets one, so that they
    // come in text space units.
    metrics_ = newTextMetrics();
}

CairoPainter::~CairoPainter() = default;

void CairoPainter::clear(Rgb colour) {
    cairo_save(cr_);
    setSource(cr_, colour);
    cairo_rectangle(cr_, 0, 0, width_, height_);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoPainter::setPath(const Path &path) {
    cairo_new_path(cr_);
    for (const PathOp &op : path.ops) {
        switch (op.kind) {
        case PathOp::Move: cairo_move_to(cr_, op.p[0].x, op.p[0].y); break;
        case PathOp::Line: cairo_line_to(cr_, op.p[0].x, op.p[0].y); break;
        case PathOp::Curve:
            cairo_curve_to(cr_, op.p[0].x, op.p[0].y, op.p[1].x, op.p[1].y, op.p[2].x, op.p[2].y);
            break;
        case PathOp::Close: cairo_close_path(cr_); break;
        }
    }
}

void CairoPainter::fill(const Path &path, const Fill &f) {
    cairo_save(cr_);
    setPath(path);
    cairo_set_fill_rule(cr_, f.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    if (f.kind == Fill::Solid) {
        setSource(cr_, f.colour);
        cairo_fill(cr_);
    } else {
        cairo_clip(cr_);
        if (f.opaque) {
            setSource(cr_, f.background);
            cairo_paint(cr_);
        }
        hatch(f);
    }
    cairo_restore(cr_);
}

// Hatch lines over the clip (hatch.h).
void CairoPainter::hatch(const Fill &f) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    Path lines = detail::hatchLines(f, x1, y1, x2, y2);
    if (lines.empty()) return;
    setPath(lines);
    setSource(cr_, f.colour);
    cairo_set_line_width(cr_, f.lineWidth);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    // Hatch lines are crisp, as on the raster devices hatched brushes come
    // from; it also keeps rasterisers from spreading them differently.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_stroke(cr_);
}

void CairoPainter::stroke(const Path &path, const Stroke &s) {
    cairo_save(cr_);
    setPath(path);
    setSource(cr_, s.colour);
    cairo_set_line_width(cr_, s.width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    if (s.pattern.empty()) {
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
    } else {
        cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
        cairo_set_dash(cr_, s.pattern.data(), static_cast<int>(s.pattern.size()), 0);
    }
    cairo_stroke(cr_);
    cairo_restore(cr_);
}

double CairoPainter::lineHeight(const TextRun &run) { return metrics_->lineHeight(run); }

void CairoPainter::text(const TextRun &run) {
    if (run.utf8.empty() || !usable(run.toDevice) || !(run.height > 0)) return;
    bool hidden = run.kind == TextRun::Symbol;
    if (hidden && !hiddenText_) return;
    // The em in device units along the matrix's longer axis, and a bound on
    // the line's width (no glyph is wider than two ems), checked before
    // anything is laid out.
    const double em = metrics_->emSize(run);
    const Affine &d = run.toDevice;
    const double deviceEm = em * std::max(std::hypot(d.xx, d.yx), std::hypot(d.xy, d.yy));
    const auto characters = static_cast<double>(std::count_if(
        run.utf8.begin(), run.utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
    if (!(deviceEm <= kMaxTextEm) || !(2 * deviceEm * characters <= kMaxTextWidth)) {
        ++textLeftOut_;
        return;
    }
    cairo_save(cr_);
    // Pango is given a text space of about device size: laid out in chart
    // units (often a tenth of a pixel or less), it draws underlines and
    // strike-outs many times thicker than the font asks for.  Metrics
    // scale linearly with hinting off, so the layout only changes units.
    double k = run.toDevice.lengthScale();
    Affine toDevice = run.toDevice.after(Affine::scale(1 / k, 1 / k));
    cairo_matrix_t m;
    cairo_matrix_init(&m, toDevice.xx, toDevice.yx, toDevice.xy, toDevice.yy, toDevice.x0,
                      toDevice.y0);
    cairo_set_matrix(cr_, &m);
    PangoContext *pango = detail::threadDrawingContext(run, em * k, toDevice);
    pango_cairo_update_context(cr_, pango);
    detail::LayoutPtr layout = detail::layoutRun(pango, run, em * k);

    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    double w = logical.width / static_cast<double>(PANGO_SCALE);
    double h = logical.height / static_cast<double>(PANGO_SCALE);
    double x = run.align == TextRun::Right ? -w : run.align == TextRun::Centre ? -w / 2 : 0;
    double y = run.lineOffset * k + (run.anchor == TextRun::Bottom ? -h : 0);
    if (hidden)
        cairo_set_source_rgba(cr_, run.colour.r / 255.0, run.colour.g / 255.0, run.colour.b / 255.0,
                              choice::kHiddenTextAlpha);
    else
        setSource(cr_, run.colour);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout.get());
    cairo_restore(cr_);
}

}  // namespace hgfrender
