#include "pango_text.h"

#include <fontconfig/fontconfig.h>
#include <hb.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-font.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <unordered_set>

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
// Faces kept per thread before the kept ones are dropped: charts use a
// few, a damaged one could name a new face in every run.
constexpr size_t kFacesKept = 256;
// Fonts (face, size and matrix) laid out on one font map before it is
// replaced by a new one.  Pango keeps every font it has made for as long
// as its font map lives; charts that scale text to every picture would
// otherwise grow without bound.  The fonts are made again as needed, the
// same ones.
constexpr size_t kFontsPerFontMap = 256;

PangoContext *newTextContext(PangoFontMap *map) {
    cairo_font_options_t *options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    PangoContext *context = pango_font_map_create_context(map);
    pango_cairo_context_set_font_options(context, options);
    // Glyphs keep their fractional advances: rounded to whole units of a
    // text space of device size, they would be placed on whole pixels.
    pango_context_set_round_glyph_positions(context, FALSE);
    cairo_font_options_destroy(options);
    return context;
}

struct Face {
    double cell = -1;           // at the reference size; -1 when unknown
    PangoFont *font = nullptr;  // the face's own font, for its coverage
    // The font's harfbuzz face, scaled to each size asked: set when its
    // ascent and descent give the line box at every size (see faceOf).
    hb_font_t *sized = nullptr;
    // Coverage of U+0000..U+00FF, filled as characters are met.
    uint64_t known[4] = {}, covered[4] = {};
};
using FaceKey = std::tuple<std::string, int, bool>;

// What a thread keeps for text: a font map of its own, a context for
// metrics (which never gets a matrix) and one for drawing, and its faces.
class ThreadText {
public:
    ThreadText() = default;
    ThreadText(const ThreadText &) = delete;
    ThreadText &operator=(const ThreadText &) = delete;
    ~ThreadText() { drop(); }

    // The contexts, for a layout in the font `font` (a hash of its face,
    // size and matrix) or for none (0): on a new font map when the current
    // one has made its share of fonts and this is another.  What was taken
    // from the old one (faces) is gone.
    PangoContext *metrics(size_t font = 0) {
        ready(font);
        return metrics_;
    }
    PangoContext *drawing(size_t font) {
        ready(font);
        if (drawing_ == nullptr) drawing_ = newTextContext(map_);
        return drawing_;
    }
    std::map<FaceKey, Face> &faces() { return faces_; }
    void dropFaces() {
        for (auto &entry : faces_) {
            if (entry.second.sized != nullptr) hb_font_destroy(entry.second.sized);
            if (entry.second.font != nullptr) g_object_unref(entry.second.font);
        }
        faces_.clear();
    }

private:
    void ready(size_t font) {
        bool known = font == 0 || fonts_.count(font) != 0;
        if (map_ == nullptr || (!known && fonts_.size() >= kFontsPerFontMap)) {
            drop();
            map_ = pango_cairo_font_map_new();
            metrics_ = newTextContext(map_);
        }
        if (font != 0) fonts_.insert(font);
    }
    void drop() {
        dropFaces();
        if (metrics_ != nullptr) g_object_unref(metrics_);
        if (drawing_ != nullptr) g_object_unref(drawing_);
        if (map_ != nullptr) g_object_unref(map_);
        metrics_ = drawing_ = nullptr;
        map_ = nullptr;
        fonts_.clear();
    }

    PangoFontMap *map_ = nullptr;
    PangoContext *metrics_ = nullptr;
    PangoContext *drawing_ = nullptr;
    std::unordered_set<size_t> fonts_;
    std::map<FaceKey, Face> faces_;
};

ThreadText &threadText() {
    thread_local ThreadText text;
    return text;
}

double cellOf(PangoContext *context, const PangoFontDescription *desc) {
    PangoFontMetrics *metrics = pango_context_get_metrics(context, desc, nullptr);
    double cell = (pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics)) /
                  static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(metrics);
    return cell;
}

// The font a run is laid out in at `em` under the matrix m, as a hash (not
// 0): what pango makes a font for.
size_t fontOf(const TextRun &run, double em, const Affine &m) {
    size_t h = std::hash<std::string>()(run.family);
    auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<size_t>(run.weight) * 2 + (run.italic ? 1 : 0));
    for (double v : {em, m.xx, m.yx, m.xy, m.yy}) mix(std::hash<double>()(v));
    return h == 0 ? 1 : h;
}

TextMetrics::Extents layoutExtents(PangoContext *context, const TextRun &run, double em) {
    LayoutPtr layout = layoutRun(context, run, em);
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    TextMetrics::Extents e;
    e.width = logical.width / static_cast<double>(PANGO_SCALE);
    e.height = logical.height / static_cast<double>(PANGO_SCALE);
    e.baseline = pango_layout_get_baseline(layout.get()) / static_cast<double>(PANGO_SCALE);
    return e;
}

// Characters that can start a new line or that pango shows otherwise than
// as a glyph of the font.
bool breaksTheLine(gunichar c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0) || c == 0x2028 || c == 0x2029;
}

// The size pango asks of a font for an em size: the description holds it
// in whole pango units (fractions dropped), and harfbuzz scales the font to
// it.  0 for sizes past what the description holds.
int pangoSizeOf(double em) {
    double units = std::max(em, 0.01) * PANGO_SCALE;
    return units < 1 << 30 ? static_cast<int>(units) : 0;
}

// The line box of a line of the face's own characters at a font size:
// what pango gives, the font's ascent and descent at that size, each
// rounded to pango units by harfbuzz.
TextMetrics::Extents sizedBox(hb_font_t *font, int size) {
    hb_font_set_scale(font, size, size);
    hb_font_extents_t e;
    hb_font_get_h_extents(font, &e);
    TextMetrics::Extents box;
    box.baseline = e.ascender / static_cast<double>(PANGO_SCALE);
    box.height = (e.ascender - e.descender) / static_cast<double>(PANGO_SCALE);
    return box;
}

Face &faceOf(PangoContext *context, const TextRun &run) {
    std::map<FaceKey, Face> &faces = threadText().faces();
    FaceKey key{run.family, run.weight, run.italic};
    auto found = faces.find(key);
    if (found != faces.end()) return found->second;
    if (faces.size() >= kFacesKept) threadText().dropFaces();
    Face &face = faces[key];
    FontPtr desc = describeFont(run, kReferenceEm);
    face.cell = cellOf(context, desc.get());
    face.font = pango_context_load_font(context, desc.get());
    if (face.font == nullptr || !PANGO_IS_FC_FONT(face.font)) return face;
    // The font's metrics scale with its size when fontconfig gives the same
    // font file at every size (a scalable font); the box at the reference
    // size, taken from harfbuzz, is checked against pango's own cell.
    FcPattern *pattern = pango_fc_font_get_pattern(PANGO_FC_FONT(face.font));
    FcBool scalable = FcFalse;
    if (pattern == nullptr || FcPatternGetBool(pattern, FC_SCALABLE, 0, &scalable) != FcResultMatch ||
        !scalable)
        return face;
    hb_font_t *own = pango_font_get_hb_font(face.font);
    if (own == nullptr) return face;
    hb_font_t *sized = hb_font_create(hb_font_get_face(own));
    unsigned int axes = 0;
    const int *coords = hb_font_get_var_coords_normalized(own, &axes);
    if (axes != 0) hb_font_set_var_coords_normalized(sized, coords, axes);
    if (sizedBox(sized, pangoSizeOf(kReferenceEm)).height == face.cell)
        face.sized = sized;
    else
        hb_font_destroy(sized);
    return face;
}

bool faceHasAll(Face &face, const TextRun &run) {
    if (face.font == nullptr) return false;
    const char *end = nullptr;
    if (!g_utf8_validate(run.utf8.data(), static_cast<gssize>(run.utf8.size()), &end)) return false;
    for (const char *p = run.utf8.data(); p < end; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        if (breaksTheLine(c)) return false;
        if (c < 256) {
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

double emSizeOf(const Face &face, const TextRun &run) {
    if (!run.heightIsCell || !(face.cell > 0)) return run.height;
    return run.height * kReferenceEm / face.cell;
}

}  // namespace

PangoContext *threadDrawingContext(const TextRun &run, double em, const Affine &matrix) {
    return threadText().drawing(fontOf(run, em, matrix));
}

// Each entry point takes the thread's context first (which may replace the
// font map and drop the faces), then works on what it returned.
double PangoTextMetrics::emSize(const TextRun &run) {
    PangoContext *context = threadText().metrics();
    return emSizeOf(faceOf(context, run), run);
}

double PangoTextMetrics::lineHeight(const TextRun &run) {
    if (run.heightIsCell) return run.height;
    PangoContext *context = threadText().metrics();
    Face &face = faceOf(context, run);
    int size = pangoSizeOf(run.height);
    if (face.sized != nullptr && size > 0) return sizedBox(face.sized, size).height;
    FontPtr desc = describeFont(run, run.height);
    return cellOf(context, desc.get());
}

TextMetrics::Extents PangoTextMetrics::extents(const TextRun &run) {
    double em = emSizeOf(faceOf(threadText().metrics(), run), run);
    PangoContext *context = threadText().metrics(fontOf(run, em, Affine{}));
    return layoutExtents(context, run, em);
}

TextMetrics::Extents PangoTextMetrics::lineBox(const TextRun &run) {
    PangoContext *context = threadText().metrics();
    Face &face = faceOf(context, run);
    double em = emSizeOf(face, run);
    int size = pangoSizeOf(em);
    if (face.sized != nullptr && size > 0 && faceHasAll(face, run)) return sizedBox(face.sized, size);
    context = threadText().metrics(fontOf(run, em, Affine{}));
    Extents e = layoutExtents(context, run, em);
    e.width = 0;
    return e;
}

}  // namespace detail

}  // namespace hgfrender
