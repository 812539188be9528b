/*
 * Builds sections from hand-packed item records, draws them through Cairo into memory and measures
 * the pictures. The drawing functions return an Image that carries the chart-to-device map of that
 * drawing, which is what lets callers sample at chart coordinates. The measuring functions draw
 * the same section several times, with hooks that drop or alter text runs, and compare the
 * pictures pixel by pixel. This relies on every drawing at one dpi having the same size and
 * visiting the runs in the same order, so an index names the same run each time. Small helpers for
 * PNG files, temporary folders and shell commands complete the set.
 */
#include "render_support.h"

#include <cairo.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <stdexcept>

#include <pango/pangocairo.h>

#include <algorithm>

#include "hgfhost/filter_library.h"
#include "hgfhost/read.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "hgfrender/cairo_painter.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"

namespace rtest {

SectionMaker::SectionMaker(int16_t left, int16_t top, int16_t right, int16_t bottom,
                           uint32_t background) {
    section_.sectionType = HGF_SECTION_TYPE;
    // Callers that name a colour by palette index depend on this order, so new entries belong at
    // the end.
    section_.palette = {kBlack, kRed, kBlue, kWhite, kYellow, kGreen};
    section_.hasHeader = true;
    section_.header.size = 20;
    section_.header.left = left;
    section_.header.top = top;
    section_.header.right = right;
    section_.header.bottom = bottom;
    section_.header.xUnits = 2978;
    section_.header.yUnits = 2978;
    section_.header.sectionType = HGF_SECTION_TYPE;
    section_.header.backgroundColour = background;
}

// Every builder method ends up here, and returning the maker lets calls be chained. Most builders
// pass a pointer to a local, so the payload is valid only during this call. Ids from 0x300 up set
// the last argument of addItem.
SectionMaker &SectionMaker::item(int32_t id, const void *payload, uint16_t size) {
    section_.addItem(id, payload, size, id >= 0x300);
    return *this;
}

SectionMaker &SectionMaker::pen(uint16_t style, int16_t width, ColourRef colour) {
    HgfPen p{style, width, width, 0, colour};
    return item(HGF_ITEM_PEN, &p, sizeof p);
}

SectionMaker &SectionMaker::brush(uint16_t style, ColourRef colour, uint16_t hatch) {
    HgfBrush b{style, 0, colour, hatch, 0};
    return item(HGF_ITEM_BRUSH, &b, sizeof b);
}

// The payload is the bare two-byte value with no struct around it; the two colour items below do
// the same with four bytes.
SectionMaker &SectionMaker::backgroundMode(uint16_t mode) {
    return item(HGF_ITEM_BACKGROUND_MODE, &mode, 2);
}

SectionMaker &SectionMaker::backgroundColour(ColourRef colour) {
    return item(HGF_ITEM_BACKGROUND_COLOUR, &colour, 4);
}

SectionMaker &SectionMaker::textColour(ColourRef colour) {
    return item(HGF_ITEM_TEXT_COLOUR, &colour, 4);
}

SectionMaker &SectionMaker::font(int16_t height, uint16_t weight, bool italic, bool underline) {
    // Value initialisation leaves every field that is not set below at zero.
    HgfFont f{};
    f.height = height;
    f.weight = weight;
    f.italic = italic ? 1 : 0;
    f.underline = underline ? 1 : 0;
    return item(HGF_ITEM_FONT, &f, sizeof f);
}

SectionMaker &SectionMaker::box(int32_t id, int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    HgfBox b{x1, y1, x2, y2};
    return item(id, &b, sizeof b);
}

SectionMaker &SectionMaker::arc(int32_t id, int16_t l, int16_t t, int16_t r, int16_t b,
                                int16_t start, int16_t end) {
    HgfArc a{l, t, r, b, start, end};
    return item(id, &a, sizeof a);
}

// Writes three items: a head with kind and count, the points, and an empty end item. Each point
// takes 4 bytes, so three points give a 12-byte payload. The size is 16 bits wide, which limits a
// call to 16383 points; one more would wrap the size to 0.
SectionMaker &SectionMaker::poly(uint16_t kind, const std::vector<HgfPoint> &points) {
    HgfBeginPoly head{kind, static_cast<uint16_t>(points.size())};
    item(HGF_ITEM_BEGIN_POLY, &head, sizeof head);
    item(HGF_ITEM_POINTS, points.data(), static_cast<uint16_t>(points.size() * 4));
    return item(HGF_ITEM_END_POLY, nullptr, 0);
}

SectionMaker &SectionMaker::beginPath() {
    HgfBeginPath p{12, 0, 0, 0, 0, 0};
    return item(HGF_ITEM_BEGIN_PATH, &p, sizeof p);
}

// Closes the path first and then draws it; the mode belongs to the draw item, not to the end item.
SectionMaker &SectionMaker::endPath(uint16_t mode) {
    item(HGF_ITEM_END_PATH, nullptr, 0);
    return item(HGF_ITEM_DRAW_PATH, &mode, 2);
}

SectionMaker &SectionMaker::transform(const TransformRecord &t) {
    // The record is a two-byte 1 followed by the transform at offset 2. It is put together with
    // memcpy because a struct could add padding between the two.
    uint8_t buffer[HGF_TRANSFORM_ITEM_SIZE];
    uint16_t one = 1;
    std::memcpy(buffer, &one, 2);
    std::memcpy(buffer + 2, &t, sizeof t);
    return item(HGF_ITEM_TRANSFORM, buffer, sizeof buffer);
}

SectionMaker &SectionMaker::beginGroup(const TransformRecord *t) {
    HgfBeginGroup g{};
    // The last header field tells whether a transform follows, and the size passed below has to
    // agree with it: 12 bytes for the header alone, 44 with the transform.
    g.header = {12, 0, 600, 1000, 0, static_cast<uint16_t>(t != nullptr ? 1 : 0)};
    if (t != nullptr) g.transform = *t;
    return item(HGF_ITEM_BEGIN_GROUP, &g, t != nullptr ? 44 : 12);
}

SectionMaker &SectionMaker::endGroup() { return item(HGF_ITEM_END_GROUP, nullptr, 0); }

SectionMaker &SectionMaker::placedText(int16_t x, int16_t y, uint16_t flags,
                                       const std::string &chars) {
    // The characters follow the head directly and without a terminator; their number is in the
    // head's last field.
    std::vector<uint8_t> payload(sizeof(HgfPlacedTextHead) + chars.size());
    HgfPlacedTextHead head{x, y, flags, static_cast<int16_t>(chars.size())};
    std::memcpy(payload.data(), &head, sizeof head);
    std::memcpy(payload.data() + sizeof head, chars.data(), chars.size());
    return item(HGF_ITEM_PLACED_TEXT, payload.data(), static_cast<uint16_t>(payload.size()));
}

// Emits a complete text object, from the frame through alignment, parameters and string to the end
// item. It is wrapped in a switch to transparent background and back to opaque, so the mode
// afterwards is opaque whatever it was before. A caller that wants transparent must set it again.
SectionMaker &SectionMaker::textObject(int16_t p1, int16_t p2, int16_t p3, int16_t p4,
                                       uint16_t alignment, const std::string &chars) {
    uint16_t mode = HGF_BK_TRANSPARENT;
    item(HGF_ITEM_BACKGROUND_MODE, &mode, 2);
    HgfBeginText frame{p1, p2, p3, p4, {0, 0, 0, 0, 0}};
    item(HGF_ITEM_BEGIN_TEXT, &frame, sizeof frame);
    item(HGF_ITEM_TEXT_ALIGNMENT, &alignment, 2);
    uint16_t params[3] = {0, 0, 0};
    item(HGF_ITEM_TEXT_PARAMETERS, params, 6);
    // Two bytes of length, the characters, and a closing zero that the length leaves out: "ab"
    // takes 5 bytes and stores a length of 2.
    std::vector<uint8_t> s(2 + chars.size() + 1, 0);
    auto n = static_cast<uint16_t>(chars.size());
    std::memcpy(s.data(), &n, 2);
    std::memcpy(s.data() + 2, chars.data(), chars.size());
    item(HGF_ITEM_TEXT_STRING, s.data(), static_cast<uint16_t>(s.size()));
    item(HGF_ITEM_END_STRING, nullptr, 0);
    item(HGF_ITEM_END_TEXT, nullptr, 0);
    mode = HGF_BK_OPAQUE;
    return item(HGF_ITEM_BACKGROUND_MODE, &mode, 2);
}

TransformRecord makeTransform(int16_t m11, int16_t m12, int16_t m21, int16_t m22, int16_t dx,
                              int16_t dy) {
    TransformRecord t{};
    // Packs the numerator into the high half and the denominator 128 into the low half: 64 becomes
    // 0x00400080, one half. The step through uint16_t keeps a negative numerator within its half,
    // so -128 becomes 0xFF800080.
    auto rational = [](int16_t n) {
        return (static_cast<uint32_t>(static_cast<uint16_t>(n)) << 16) | 128u;
    };
    // A value is stored and flagged only where it differs from the identity, which is 128 on the
    // diagonal and 0 elsewhere. The arguments 128, 0, 0, 128, 0, 0 therefore give a record with no
    // flags at all.
    if (m11 != 128) { t.flags |= HGF_XF_M11; t.m11 = rational(m11); }
    if (m12 != 0) { t.flags |= HGF_XF_M12; t.m12 = rational(m12); }
    if (m21 != 0) { t.flags |= HGF_XF_M21; t.m21 = rational(m21); }
    if (m22 != 128) { t.flags |= HGF_XF_M22; t.m22 = rational(m22); }
    t.xOffset = dx;
    t.yOffset = dy;
    if (dx != 0) t.flags |= HGF_XF_XOFFSET;
    if (dy != 0) t.flags |= HGF_XF_YOFFSET;
    return t;
}

Rgb Image::at(int x, int y) const {
    // Outside the picture the answer is a colour that matches none of the named test colours, so a
    // stray sample fails a comparison instead of reading past the pixels.
    if (x < 0 || y < 0 || x >= width || y >= height) return {1, 2, 3};
    uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

Rgb Image::atChart(double x, double y) const {
    hgfrender::Point d = chartToDevice.apply({x, y});
    // Floor, not a plain cast: -0.5 would be cut to 0 and count as inside, while floor gives -1
    // and so the outside colour.
    return at(static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y)));
}

int Image::count(Rgb colour, double x1, double y1, double x2, double y2) const {
    // The corners may come in any order, and a map that flips y swaps them anyway, so the loops
    // sort them with min and max. Both ends are cut to whole pixels and the upper one is left out:
    // 10.7 to 20.2 covers columns 10 to 19. A box within a single pixel column or row counts
    // nothing.
    hgfrender::Point a = chartToDevice.apply({x1, y1}), b = chartToDevice.apply({x2, y2});
    int n = 0;
    for (int y = static_cast<int>(std::min(a.y, b.y)); y < static_cast<int>(std::max(a.y, b.y)); ++y)
        for (int x = static_cast<int>(std::min(a.x, b.x)); x < static_cast<int>(std::max(a.x, b.x)); ++x)
            if (at(x, y) == colour) ++n;
    return n;
}

namespace {
Image fromSurface(cairo_surface_t *surface) {
    // Cairo may still hold pending drawing, so the surface has to be flushed before its memory is
    // read. The pixels are copied, which lets callers destroy the surface straight afterwards.
    cairo_surface_flush(surface);
    Image image;
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    const unsigned char *data = cairo_image_surface_get_data(surface);
    image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint32_t p;
            // Rows are found by the stride, since Cairo may pad them beyond width times 4. The top
            // byte of an RGB24 pixel is undefined, and masking it off is what makes whole pixels
            // comparable with ==.
            std::memcpy(&p, data + y * stride + x * 4, 4);
            image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width) + static_cast<size_t>(x)] =
                p & 0xFFFFFF;
        }
    return image;
}
}  // namespace

Image render(const hgfrender::Section &section, int width, int height,
             const hgfrender::Charset &charset) {
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t *cr = cairo_create(surface);
    hgfrender::Affine page;
    uint32_t skipped = 0;
    {
        // The painter uses the context, so this scope ends its life before the context is
        // destroyed. The map and the skipped count come from the renderer after draw and are
        // carried out in locals.
        hgfrender::CairoPainter painter(cr, width, height);
        hgfrender::SectionRenderer renderer(section, charset);
        renderer.draw(painter, {static_cast<double>(width), static_cast<double>(height), 1.0});
        page = renderer.chartToDevice();
        skipped = renderer.skippedItems();
    }
    cairo_destroy(cr);
    Image image = fromSurface(surface);
    cairo_surface_destroy(surface);
    image.chartToDevice = page;
    image.skipped = skipped;
    return image;
}

namespace {

// Hands shapes on and text runs through the hook.
class HookedPainter final : public hgfrender::Painter {
public:
    // Keeps references, so the painter and both hooks must outlive this object.
    HookedPainter(hgfrender::Painter &inner, const TextHook &hook, const FillHook &fills)
        : inner_(inner), hook_(hook), fills_(fills) {}
    void clear(Rgb colour) override { inner_.clear(colour); }
    void fill(const hgfrender::Path &path, const hgfrender::Fill &f) override {
        // The fill hook is optional and can only watch: the fill is drawn whatever it does. The
        // text hook is called without such a check and so must not be empty.
        if (fills_) fills_(path, f);
        inner_.fill(path, f);
    }
    void stroke(const hgfrender::Path &path, const hgfrender::Stroke &s) override { inner_.stroke(path, s); }
    void text(const hgfrender::TextRun &run) override {
        // The run arrives as const, so the hook gets a copy to alter. The index goes up even when
        // the hook leaves the run out, which keeps the numbering the same whichever runs are
        // dropped.
        hgfrender::TextRun copy = run;
        if (hook_(index_++, copy)) inner_.text(copy);
    }
    // Goes straight to the inner painter: a request for a height is not a drawn run, so the hook
    // does not see it and the index stays put.
    double lineHeight(const hgfrender::TextRun &run) override { return inner_.lineHeight(run); }

private:
    hgfrender::Painter &inner_;
    const TextHook &hook_;
    const FillHook &fills_;
    int index_ = 0;
};

}  // namespace

Image renderAtDpi(const hgfrender::Section &section, double dpi, const TextHook &hook,
                  const FillHook &fills) {
    hgfrender::OutputOptions options;
    options.dpi = dpi;
    hgfrender::PixelSize size = hgfrender::pixelSizeOf(section, options);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
    cairo_t *cr = cairo_create(surface);
    hgfrender::Affine page;
    {
        auto w = static_cast<double>(size.width), h = static_cast<double>(size.height);
        hgfrender::CairoPainter painter(cr, w, h);
        // Stands in for an empty hook and lets every run through. It is a named local because the
        // hooked painter holds a reference to it during the draw.
        TextHook all = [](int, hgfrender::TextRun &) { return true; };
        HookedPainter hooked(painter, hook ? hook : all, fills);
        hgfrender::Charset charset;
        hgfrender::SectionRenderer renderer(section, charset);
        renderer.draw(hooked, {w, h, 1.0});
        page = renderer.chartToDevice();
    }
    cairo_destroy(cr);
    Image image = fromSurface(surface);
    cairo_surface_destroy(surface);
    image.chartToDevice = page;
    return image;
}

std::vector<hgfrender::Section> readSections(const std::string &path) {
    static const hgfhost::FilterLibrary library = hgfhost::FilterLibrary::loadFrom(HGF_TEST_FILTER);
    hgfrender::RenderSink sink;
    hgfhost::readFile(library, path, {}, sink);
    sink.finish();
    return std::move(sink.sections);
}

namespace {

double luminance(Rgb c) {
    // Undoes the sRGB curve, giving 0 for 0 and 1 for 255. The weights below add up to 1, so white
    // has luminance 1 and black 0.
    auto channel = [](uint8_t v) {
        double x = v / 255.0;
        return x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

double contrast(Rgb a, Rgb b) {
    double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1; black and white give 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The runs a section draws, as the painter gets them.
std::vector<hgfrender::TextRun> runsOf(const hgfrender::Section &section) {
    std::vector<hgfrender::TextRun> runs;
    // The resolution is low because the picture is thrown away, and returning false leaves out all
    // text. Whatever in these runs depends on the page size is for 8 dpi, so callers should take
    // just the text, kind and style from them.
    renderAtDpi(section, 8, [&](int, hgfrender::TextRun &run) {
        runs.push_back(run);
        return false;
    });
    return runs;
}

}  // namespace

std::vector<RunVisibility> textVisibility(const hgfrender::Section &section, double dpi) {
    std::vector<hgfrender::TextRun> runs = runsOf(section);
    // The common background: everything but text. Each run is compared with it alone, so
    // neighbouring or overlapping runs do not disturb the measurement. The cost is one full
    // drawing per measured run.
    Image bare = renderAtDpi(section, dpi, [](int, hgfrender::TextRun &) { return false; });
    std::vector<RunVisibility> out;
    for (int i = 0; i < static_cast<int>(runs.size()); ++i) {
        const hgfrender::TextRun &run = runs[static_cast<size_t>(i)];
        // Skipped runs still use up their index, so i keeps matching the number the hook receives.
        if (run.kind == hgfrender::TextRun::Symbol) continue;
        if (run.utf8.find_first_not_of(' ') == std::string::npos) continue;
        Image one = renderAtDpi(section, dpi, [i](int k, hgfrender::TextRun &) { return k == i; });
        RunVisibility v;
        v.text = run.utf8;
        // The box starts inverted and grows with each changed pixel; its right and bottom edges
        // lie one past the last pixel, so a single pixel at x 5 gives 5 to 6. If nothing changes
        // it stays inverted, and it has a meaning only when changed is above 0.
        int x1 = one.width, y1 = one.height, x2 = -1, y2 = -1;
        for (size_t p = 0; p < one.pixels.size(); ++p) {
            if (one.pixels[p] == bare.pixels[p]) continue;
            ++v.changed;
            int x = static_cast<int>(p % static_cast<size_t>(one.width));
            int y = static_cast<int>(p / static_cast<size_t>(one.width));
            x1 = std::min(x1, x), x2 = std::max(x2, x + 1);
            y1 = std::min(y1, y), y2 = std::max(y2, y + 1);
            auto rgb = [](uint32_t c) {
                return Rgb{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c)};
            };
            // Compares the pixel with what was beneath it, not with the page colour, so text over
            // a filled shape is judged against that shape.
            if (contrast(rgb(one.pixels[p]), rgb(bare.pixels[p])) >= kClearContrast) ++v.clear;
        }
        // The page maps chart units by a scale and an offset alone.
        const hgfrender::Affine &t = one.chartToDevice;
        // Turns the map round: with scale 0.5 and offset 10, pixel 60 is chart position 100. The
        // upper pixel edge gives top even when yy is negative and chart y grows upwards.
        v.left = (x1 - t.x0) / t.xx, v.right = (x2 - t.x0) / t.xx;
        v.top = (y1 - t.y0) / t.yy, v.bottom = (y2 - t.y0) / t.yy;
        out.push_back(v);
    }
    return out;
}

namespace {

// The font's underline thickness for the run, in text space units: the
// run's font at the em size that gives it its cell height.
double fontUnderline(const hgfrender::TextRun &run) {
    // The default font map belongs to Pango and is not released here, unlike the context created
    // from it.
    PangoFontMap *map = pango_cairo_font_map_get_default();
    PangoContext *context = pango_font_map_create_context(map);
    // Returns metrics that the caller must unref; the description is needed just for the lookup
    // and is freed here.
    auto metricsAt = [&](double em) {
        PangoFontDescription *d = pango_font_description_new();
        pango_font_description_set_family(d, run.family.c_str());
        pango_font_description_set_absolute_size(d, em * PANGO_SCALE);
        pango_font_description_set_weight(d, static_cast<PangoWeight>(run.weight));
        pango_font_description_set_style(d, run.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        PangoFontMetrics *m = pango_context_get_metrics(context, d, nullptr);
        pango_font_description_free(d);
        return m;
    };
    // Measuring at a large size keeps rounding in the metrics small; the result is then scaled
    // down in proportion.
    constexpr double reference = 1000.0;
    PangoFontMetrics *m = metricsAt(reference);
    double cell = (pango_font_metrics_get_ascent(m) + pango_font_metrics_get_descent(m)) /
                  static_cast<double>(PANGO_SCALE);
    double thickness = pango_font_metrics_get_underline_thickness(m) / static_cast<double>(PANGO_SCALE);
    pango_font_metrics_unref(m);
    g_object_unref(context);
    // A cell height covers ascent plus descent, so it is first turned into an em size. If the cell
    // is 1200 at em 1000, a height of 24 gives em 20, and a thickness of 50 at em 1000 comes out
    // as 1.
    double em = run.heightIsCell ? run.height * reference / cell : run.height;
    return thickness * em / reference;
}

}  // namespace

std::vector<UnderlineMeasure> underlines(const hgfrender::Section &section, double dpi) {
    std::vector<hgfrender::TextRun> runs = runsOf(section);
    std::vector<UnderlineMeasure> out;
    for (int i = 0; i < static_cast<int>(runs.size()); ++i) {
        const hgfrender::TextRun &run = runs[static_cast<size_t>(i)];
        if (!run.underline || run.kind == hgfrender::TextRun::Symbol) continue;
        Image with = renderAtDpi(section, dpi, [i](int k, hgfrender::TextRun &) { return k == i; });
        // The flag is cleared on each run that passes, but run i is the one drawn. The two
        // pictures then differ by its underline alone.
        Image without = renderAtDpi(section, dpi, [i](int k, hgfrender::TextRun &r) {
            r.underline = false;
            return k == i;
        });
        // Pixels the underline changes by at least half of what it changes
        // most: its body, without the antialiased fringe.
        int most = 0;
        // Takes the largest difference of the three channels, so a coloured underline that changes
        // a single channel counts in full.
        auto delta = [&](size_t p) {
            uint32_t a = with.pixels[p], b = without.pixels[p];
            int d = 0;
            for (int shift : {0, 8, 16})
                d = std::max(d, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
            return d;
        };
        for (size_t p = 0; p < with.pixels.size(); ++p) most = std::max(most, delta(p));
        std::vector<int> columns;
        for (int x = 0; x < with.width; ++x) {
            int n = 0;
            // With a largest change of 200, a pixel counts from 100 up. The test for most above 0
            // is needed because without any difference every pixel would pass as 0 >= 0.
            for (int y = 0; y < with.height; ++y)
                n += most > 0 && 2 * delta(static_cast<size_t>(y) * static_cast<size_t>(with.width) +
                                           static_cast<size_t>(x)) >= most;
            // Columns the underline does not reach are left out, or they would pull the median
            // towards zero.
            if (n > 0) columns.push_back(n);
        }
        UnderlineMeasure m;
        m.text = run.utf8;
        if (!columns.empty()) {
            // For an even number of columns this picks the upper of the two middle values: 2, 2,
            // 3, 3 gives 3. With no columns the drawn thickness stays 0.
            std::nth_element(columns.begin(), columns.begin() + static_cast<long>(columns.size() / 2), columns.end());
            m.drawn = columns[columns.size() / 2];
        }
        // Text space to device pixels, as the run is drawn at this dpi.
        renderAtDpi(section, dpi, [&](int k, hgfrender::TextRun &r) {
            // The collected runs come from the 8 dpi drawing, so their scale does not fit here.
            // This pass catches the same run at the requested dpi, where lengthScale turns the
            // thickness from text space into pixels.
            if (k == i) m.font = fontUnderline(r) * r.toDevice.lengthScale();
            return false;
        });
        out.push_back(m);
    }
    return out;
}

std::vector<int> hatchLineCounts(const hgfrender::Section &section, double dpi) {
    std::vector<std::pair<hgfrender::Path, hgfrender::Fill>> hatched;
    // Path and fill are copied because the hook's references are those of a draw call in progress.
    // Later code uses the path's coordinates directly as pixels of a page this size.
    Image page = renderAtDpi(section, dpi, {}, [&](const hgfrender::Path &path, const hgfrender::Fill &f) {
        if (f.kind == hgfrender::Fill::Hatch) hatched.emplace_back(path, f);
    });
    std::vector<int> counts;
    for (auto &[path, fill] : hatched) {
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, page.width, page.height);
        cairo_t *cr = cairo_create(surface);
        {
            hgfrender::CairoPainter painter(cr, page.width, page.height);
            painter.clear(kBlack);
            // White lines on black, with opaque switched off so that the gaps between the lines
            // stay black and the lines can be told apart.
            hgfrender::Fill white = fill;
            white.colour = kWhite;
            white.opaque = false;
            painter.fill(path, white);
        }
        cairo_destroy(cr);
        Image image = fromSurface(surface);
        cairo_surface_destroy(surface);
        double x1 = 1e300, y1 = 1e300, x2 = -1e300, y2 = -1e300;
        // A curve has three points, a close has none and the other kinds have one. Control points
        // count too, so the box of a curved shape can be larger than its outline.
        for (const hgfrender::PathOp &op : path.ops)
            for (int i = 0; i < (op.kind == hgfrender::PathOp::Curve ? 3 : op.kind == hgfrender::PathOp::Close ? 0 : 1); ++i) {
                x1 = std::min(x1, op.p[i].x), x2 = std::max(x2, op.p[i].x);
                y1 = std::min(y1, op.p[i].y), y2 = std::max(y2, op.p[i].y);
            }
        int row = static_cast<int>((y1 + y2) / 2), column = static_cast<int>((x1 + x2) / 2);
        int n = 0;
        bool was = false;
        // Counts changes from not white to white, so a line several pixels thick counts once:
        // black, white, white, black, white gives 2. Only exact white counts; a blended edge pixel
        // reads as a gap.
        for (int x = static_cast<int>(x1); x <= static_cast<int>(x2); ++x) {
            bool on = image.at(x, row) == kWhite;
            n += on && !was;
            was = on;
        }
        // Starts afresh, so that a row ending in white does not hide a line at the top of the
        // column. Both scans add to the same count, and a line that crosses both is counted twice.
        was = false;
        for (int y = static_cast<int>(y1); y <= static_cast<int>(y2); ++y) {
            bool on = image.at(column, y) == kWhite;
            n += on && !was;
            was = on;
        }
        counts.push_back(n);
    }
    return counts;
}

Image loadPng(const std::string &path) {
    cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
    // On failure Cairo returns an error surface instead of null, and that one must be destroyed as
    // well.
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        throw std::runtime_error("cannot load " + path);
    }
    // Flatten onto an RGB24 surface (a screenshot may carry alpha).
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    cairo_surface_t *flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t *cr = cairo_create(flat);
    // White goes down first, so transparent parts of the PNG come out white and half-transparent
    // ones blend towards it.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, png, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    Image image = fromSurface(flat);
    cairo_surface_destroy(flat);
    cairo_surface_destroy(png);
    return image;
}

std::string tempFolder(const std::string &what) {
    std::string pattern = (std::filesystem::temp_directory_path() / ("hgfrender-" + what + "-XXXXXX")).string();
    // mkdtemp replaces the trailing X characters in place, so it needs a writable buffer with a
    // closing zero. The folder it creates is left for the caller to remove.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return name.data();
}

std::string quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        // A quote cannot be escaped inside single quotes, so the string is closed, an escaped
        // quote added and the string opened again: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

CommandResult run(const std::string &command) {
    CommandResult r;
    FILE *p = popen(command.c_str(), "r");
    // A pipe that cannot be opened leaves the status at -1 and the output empty.
    if (p == nullptr) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    // The output has been read to its end by now, so the command cannot be stuck on a full pipe
    // while pclose waits for it. A shell ended by a signal has no exit code and gives -1.
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace rtest

std::ostream &operator<<(std::ostream &os, const hgfrender::Rgb &c) {
    // The channels are bytes, which a stream would print as characters, hence the conversions to
    // int.
    return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
