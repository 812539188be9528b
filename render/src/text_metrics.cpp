/*
 * Builds pango fonts and layouts for text runs and reads their sizes back in text space units.
 * Pango counts in integer steps of 1/PANGO_SCALE, so sizes are multiplied by it on the way in and
 * results divided on the way out. A TextMetrics object owns one context and measures every run
 * with it; emSize settles the em size first, and extents passes that to layoutRun.
 */
#include "text_metrics.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace hgfrender::detail {

void FontDeleter::operator()(PangoFontDescription *d) const { pango_font_description_free(d); }
// A layout is a reference-counted GObject, so its reference is dropped; a font description is
// freed outright.
void LayoutDeleter::operator()(PangoLayout *l) const { g_object_unref(l); }

FontPtr describeFont(const TextRun &run, double em) {
    FontPtr desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), run.family.c_str());
    // An absolute size skips pango's conversion from points by resolution. The lower bound keeps a
    // zero or negative em at a positive size.
    pango_font_description_set_absolute_size(desc.get(), std::max(em, 0.01) * PANGO_SCALE);
    pango_font_description_set_weight(desc.get(), static_cast<PangoWeight>(run.weight));
    pango_font_description_set_style(desc.get(), run.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// The caller owns the returned reference and must release it, as ~TextMetrics does.
PangoContext *newTextContext() {
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    PangoContext *context = pango_font_map_create_context(pango_cairo_font_map_get_default());
    pango_cairo_context_set_font_options(context, options);
    // Glyphs keep their fractional advances: rounded to whole units of a
    // text space of device size, they would be placed on whole pixels.
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_destroy(options);
    return context;
}

// `em` must already be an em size: a run whose height is a cell height goes through emSize first.
// No width is set, so long text is not wrapped.
LayoutPtr layoutRun(PangoContext *context, const TextRun &run, double em) {
    LayoutPtr layout(pango_layout_new(context));
    FontPtr desc = describeFont(run, em);
    pango_layout_set_font_description(layout.get(), desc.get());
    PangoAttrList *attrs = pango_attr_list_new();
    // The list takes ownership of each attribute. No index range is given, so the line covers the
    // whole text.
    if (run.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (run.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs);
    // The layout holds its own reference to the list; this drops ours.
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout.get(), run.utf8.data(), static_cast<int>(run.utf8.size()));
    return layout;
}

TextMetrics::TextMetrics() : context_(newTextContext()) {}

TextMetrics::~TextMetrics() { g_object_unref(context_); }

namespace {

double cellOf(PangoContext *context, const PangoFontDescription *desc) {
    PangoFontMetrics *metrics = pango_context_get_metrics(context, desc, nullptr);
    double cell = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                  static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    return cell;
}

}  // namespace

// A cell height of 60 in a font whose cell measures 1200 at the reference size gives an em of 60 *
// 1000 / 1200 = 50. A font that reports no cell height would mean dividing by zero, so the height
// is then used as the em.
double TextMetrics::emSize(const TextRun &run) {
    if (!run.heightIsCell) return run.height;
    constexpr double reference = 1000.0;
    FontPtr desc = describeFont(run, reference);
    double cell = cellOf(context_, desc.get());
    if (!(cell > 0)) return run.height;
    return run.height * reference / cell;
}

// A cell height already is the line height, so no font is looked up. Otherwise the height is the
// em size and the cell is measured at it.
double TextMetrics::lineHeight(const TextRun &run) {
    if (run.heightIsCell) return run.height;
    FontPtr desc = describeFont(run, run.height);
    return cellOf(context_, desc.get());
}

TextMetrics::Extents TextMetrics::extents(const TextRun &run) {
    LayoutPtr layout = layoutRun(context_, run, emSize(run));
    PangoRectangle logical;
    // The logical rectangle is used, not the ink, so spaces count towards the width.
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    Extents e;
    e.width = logical.width / static_cast<double>(PANGO_SCALE);
    e.height = logical.height / static_cast<double>(PANGO_SCALE);
    e.baseline = pango_layout_get_baseline(layout.get()) / static_cast<double>(PANGO_SCALE);
    return e;
}

}  // namespace hgfrender::detail
