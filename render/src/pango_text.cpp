/*
 * Lays out single runs of text with pango on cairo's font map and measures them. describeFont and
 * layoutRun turn a run and an em size into an owned layout, whose extents are converted from pango
 * units to text space units. PangoTextMetrics keeps one Face per family, weight and style, filled
 * by faceOf on first use; emSize, lineHeight and lineBox answer from it where they can. Lookups
 * change these caches without a lock, so one object must not be shared between threads unguarded.
 */
#include "pango_text.h"

#include <pango/pangocairo.h>

#include <algorithm>

namespace hgfrender {

std::unique_ptr<TextMetrics> newTextMetrics() { return std::make_unique<detail::PangoTextMetrics>(); }

namespace detail {

void FontDeleter::operator()(PangoFontDescription *d) const { pango_font_description_free(d); }
void LayoutDeleter::operator()(PangoLayout *l) const { g_object_unref(l); }

FontPtr describeFont(const TextRun &run, double em) {
    FontPtr desc(pango_font_description_new());
    pango_font_description_set_family(desc.get(), run.family.c_str());
    // Pango counts 1024 units (PANGO_SCALE) to one unit of text space, so an em of 12 becomes
    // 12288. The floor of 0.01 keeps a zero or negative em from reaching pango.
    pango_font_description_set_absolute_size(desc.get(), std::max(em, 0.01) * PANGO_SCALE);
    pango_font_description_set_weight(desc.get(), static_cast<PangoWeight>(run.weight));
    pango_font_description_set_style(desc.get(), run.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

// The caller owns the returned context and must release it with g_object_unref, as the
// PangoTextMetrics destructor does. The default font map stays pango's own and is not released
// here.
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

LayoutPtr layoutRun(PangoContext *context, const TextRun &run, double em) {
    LayoutPtr layout(pango_layout_new(context));
    FontPtr desc = describeFont(run, em);
    pango_layout_set_font_description(layout.get(), desc.get());
    PangoAttrList *attrs = pango_attr_list_new();
    if (run.underline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (run.strikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout.get(), attrs);
    pango_attr_list_unref(attrs);
    pango_layout_set_text(layout.get(), run.utf8.data(), static_cast<int>(run.utf8.size()));
    return layout;
}

namespace {

// Em size at which a face's cell height is measured.
constexpr double kReferenceEm = 1000.0;
// Sizes kept per face before the kept ones are dropped: charts use a few,
// a damaged one could use a new size for every run.
constexpr size_t kSizesPerFace = 4096;

double cellOf(PangoContext *context, const PangoFontDescription *desc) {
    PangoFontMetrics *metrics = pango_context_get_metrics(context, desc, nullptr);
    double cell = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                  static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    return cell;
}

TextMetrics::Extents extentsOf(PangoLayout *layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    TextMetrics::Extents e;
    e.width = logical.width / static_cast<double>(PANGO_SCALE);
    e.height = logical.height / static_cast<double>(PANGO_SCALE);
    e.baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
    return e;
}

// Characters that can start a new line or that pango shows otherwise than
// as a glyph of the font.
bool breaksTheLine(gunichar c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

}  // namespace

PangoTextMetrics::PangoTextMetrics() : context_(newTextContext()) {}

PangoTextMetrics::~PangoTextMetrics() {
    for (auto &entry : faces_)
        if (entry.second.font != nullptr) g_object_unref(entry.second.font);
    g_object_unref(context_);
}

// Measures the face the first time it is asked for. The run's size is not part of the key, so runs
// of different sizes share one entry. The returned reference stays valid while other faces are
// added, because std::map does not move its nodes.
PangoTextMetrics::Face &PangoTextMetrics::faceOf(const TextRun &run) {
    Face &face = faces_[FaceKey{run.family, run.weight, run.italic}];
    if (face.cell < 0) {
        FontPtr desc = describeFont(run, kReferenceEm);
        face.cell = cellOf(context_, desc.get());
        face.font = pango_context_load_font(context_, desc.get());
    }
    return face;
}

// Tells whether the face's kept line box holds for this run. Invalid UTF-8, control characters and
// line separators give false, as does a face without a font; an empty run gives true. Below U+0100
// the answer is kept in two bitmaps, `known` for characters asked about and `covered` for those
// found, so pango is asked once for each.
bool PangoTextMetrics::faceHasAll(Face &face, const TextRun &run) {
    if (face.font == nullptr) return false;
    const char *end = nullptr;
    if (!g_utf8_validate(run.utf8.data(), static_cast<gssize>(run.utf8.size()), &end)) return false;
    for (const char *p = run.utf8.data(); p < end; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (breaksTheLine(c)) return false;
        if (c < 256) {
            // 'A' is 65, which is bit 1 of word 1.
            uint64_t bit = uint64_t{1} << (c % 64);
            if ((face.known[c / 64] & bit) == 0) {
                face.known[c / 64] |= bit;
                if (pango_font_has_char(face.font, c)) face.covered[c / 64] |= bit;
            }
            if ((face.covered[c / 64] & bit) == 0) return false;
        } else if (!pango_font_has_char(face.font, c)) {
            return false;
        }
    }
    return true;
}

// Scales a cell height to an em by the ratio measured at the reference em: with a cell of 1250
// there, a height of 25 gives an em of 20. If the cell is zero or not a number, the height itself
// is used.
double PangoTextMetrics::emSize(const TextRun &run) {
    if (!run.heightIsCell) return run.height;
    double cell = faceOf(run).cell;
    if (!(cell > 0)) return run.height;
    return run.height * kReferenceEm / cell;
}

double PangoTextMetrics::lineHeight(const TextRun &run) {
    if (run.heightIsCell) return run.height;
    Face &face = faceOf(run);
    auto found = face.lineHeights.find(run.height);
    if (found != face.lineHeights.end()) return found->second;
    if (face.lineHeights.size() >= kSizesPerFace) face.lineHeights.clear();
    FontPtr desc = describeFont(run, run.height);
    double cell = cellOf(context_, desc.get());
    face.lineHeights.emplace(run.height, cell);
    return cell;
}

TextMetrics::Extents PangoTextMetrics::extents(const TextRun &run) {
    LayoutPtr layout = layoutRun(context_, run, emSize(run));
    return extentsOf(layout.get());
}

TextMetrics::Extents PangoTextMetrics::lineBox(const TextRun &run) {
    Face &face = faceOf(run);
    double em = emSize(run);
    bool own = faceHasAll(face, run);
    if (own) {
        auto found = face.boxes.find(em);
        if (found != face.boxes.end()) return found->second;
    }
    Extents e = extents(run);
    // The width depends on the run's own text, so it is cleared before the box is kept for other
    // runs; callers get zero here in either case.
    e.width = 0;
    if (own) {
        if (face.boxes.size() >= kSizesPerFace) face.boxes.clear();
        face.boxes.emplace(em, e);
    }
    return e;
}

}  // namespace detail

}  // namespace hgfrender
