#include "hgfrender/cairo_painter.h"

#include "hgfilter/hgfilter_items.h"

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

struct LayoutDeleter {
    void operator()(PangoLayout *l) const { g_object_unref(l); }
};
struct FontDeleter {
    void operator()(PangoFontDescription *d) const { pango_font_description_free(d); }
};
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;
using FontPtr = std::unique_ptr<PangoFontDescription, FontDeleter>;

FontPtr describeFont(const TextRun &run, double em) {
    FontPtr desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), run.family.c_str());
    pango_font_description_set_absolute_size(desc.get(), std::max(em, 0.01) * PANGO_SCALE);
    pango_font_description_set_weight(desc.get(), static_cast<PangoWeight>(run.weight));
    pango_font_description_set_style(desc.get(), run.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// The em size that gives the run its height: a cell height is ascent plus
// descent of the font, measured at a reference size and scaled.
double emSize(PangoContext *context, const TextRun &run) {
    if (!run.heightIsCell) return run.height;
    constexpr double reference = 1000.0;
    FontPtr desc = describeFont(run, reference);
    PangoFontMetrics *metrics = pango_context_get_metrics(context, desc.get(), nullptr);
    double cell = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                  static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    if (!(cell > 0)) return run.height;
    return run.height * reference / cell;
}

}  // namespace

CairoPainter::CairoPainter(cairo_t *cr, double width, double height)
    : cr_(cr), width_(width), height_(height) {
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // Layout follows each run's matrix; metrics are taken from a context
    // that never gets one, so that they come in text space units.
    pango_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    metrics_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_font_options(pango_, options);
    pango_cairo_context_set_font_options(metrics_, options);
    cairo_font_options_destroy(options);
}

CairoPainter::~CairoPainter() {
    g_object_unref(pango_);
    g_object_unref(metrics_);
}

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

// Hatch lines over the clip, placed on multiples of the spacing from the
// page origin so that neighbouring shapes' hatches line up.
void CairoPainter::hatch(const Fill &f) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    if (!(x2 > x1 && y2 > y1)) return;
    double s = f.spacing > 0 ? f.spacing : 8;
    bool horizontal = f.hatch == HGF_HATCH_HORIZONTAL || f.hatch == HGF_HATCH_CROSS;
    bool vertical = f.hatch == HGF_HATCH_VERTICAL || f.hatch == HGF_HATCH_CROSS;
    bool down = f.hatch == HGF_HATCH_FDIAGONAL || f.hatch == HGF_HATCH_DIAGCROSS;  // "\"
    bool up = f.hatch == HGF_HATCH_BDIAGONAL || f.hatch == HGF_HATCH_DIAGCROSS;    // "/"
    cairo_new_path(cr_);
    // Offsets of half a pixel keep one-pixel lines on whole pixels.
    double half = f.lineWidth / 2;
    if (horizontal)
        for (double y = std::floor(y1 / s) * s; y <= y2; y += s) {
            cairo_move_to(cr_, x1, y + half);
            cairo_line_to(cr_, x2, y + half);
        }
    if (vertical)
        for (double x = std::floor(x1 / s) * s; x <= x2; x += s) {
            cairo_move_to(cr_, x + half, y1);
            cairo_line_to(cr_, x + half, y2);
        }
    if (down)  // y - x = c
        for (double c = std::floor((y1 - x2) / s) * s; c <= y2 - x1; c += s) {
            cairo_move_to(cr_, x1 - 1, x1 - 1 + c);
            cairo_line_to(cr_, x2 + 1, x2 + 1 + c);
        }
    if (up)  // y + x = c
        for (double c = std::floor((y1 + x1) / s) * s; c <= y2 + x2; c += s) {
            cairo_move_to(cr_, x1 - 1, c - x1 + 1);
            cairo_line_to(cr_, x2 + 1, c - x2 - 1);
        }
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

double CairoPainter::lineHeight(const TextRun &run) {
    if (run.heightIsCell) return run.height;
    FontPtr desc = describeFont(run, run.height);
    PangoFontMetrics *metrics = pango_context_get_metrics(metrics_, desc.get(), nullptr);
    double cell = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                  static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    return cell;
}

void CairoPainter::text(const TextRun &run) {
    if (run.utf8.empty() || !usable(run.toDevice) || !(run.height > 0)) return;
    cairo_save(cr_);
    cairo_matrix_t m;
    cairo_matrix_init(&m, run.toDevice.xx, run.toDevice.yx, run.toDevice.xy, run.toDevice.yy,
                      run.toDevice.x0, run.toDevice.y0);
    cairo_set_matrix(cr_, &m);
    pango_cairo_update_context(cr_, pango_);
    LayoutPtr layout(pango_layout_new(pango_));
    FontPtr desc = describeFont(run, emSize(metrics_, run));
    pango_layout_set_font_description(layout.get(), desc.get());
    PangoAttrList *attrs = pango_attr_list_new();
    if (run.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (run.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout.get(), run.utf8.data(), static_cast<int>(run.utf8.size()));

    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    double w = logical.width / static_cast<double>(PANGO_SCALE);
    double h = logical.height / static_cast<double>(PANGO_SCALE);
    double x = run.align == TextRun::Right ? -w : run.align == TextRun::Centre ? -w / 2 : 0;
    double y = run.lineOffset + (run.anchor == TextRun::Bottom ? -h : 0);
    setSource(cr_, run.colour);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout.get());
    cairo_restore(cr_);
}

}  // namespace hgfrender
