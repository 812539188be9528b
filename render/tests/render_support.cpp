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

#include "hgfrender/cairo_painter.h"

namespace rtest {

SectionMaker::SectionMaker(int16_t left, int16_t top, int16_t right, int16_t bottom,
                           uint32_t background) {
    section_.sectionType = HGF_SECTION_TYPE;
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

SectionMaker &SectionMaker::endPath(uint16_t mode) {
    item(HGF_ITEM_END_PATH, nullptr, 0);
    return item(HGF_ITEM_DRAW_PATH, &mode, 2);
}

SectionMaker &SectionMaker::transform(const TransformRecord &t) {
    uint8_t buffer[HGF_TRANSFORM_ITEM_SIZE];
    uint16_t one = 1;
    std::memcpy(buffer, &one, 2);
    std::memcpy(buffer + 2, &t, sizeof t);
    return item(HGF_ITEM_TRANSFORM, buffer, sizeof buffer);
}

SectionMaker &SectionMaker::beginGroup(const TransformRecord *t) {
    HgfBeginGroup g{};
    g.header = {12, 0, 600, 1000, 0, static_cast<uint16_t>(t != nullptr ? 1 : 0)};
    if (t != nullptr) g.transform = *t;
    return item(HGF_ITEM_BEGIN_GROUP, &g, t != nullptr ? 44 : 12);
}

SectionMaker &SectionMaker::endGroup() { return item(HGF_ITEM_END_GROUP, nullptr, 0); }

SectionMaker &SectionMaker::placedText(int16_t x, int16_t y, uint16_t flags,
                                       const std::string &chars) {
    std::vector<uint8_t> payload(sizeof(HgfPlacedTextHead) + chars.size());
    HgfPlacedTextHead head{x, y, flags, static_cast<int16_t>(chars.size())};
    std::memcpy(payload.data(), &head, sizeof head);
    std::memcpy(payload.data() + sizeof head, chars.data(), chars.size());
    return item(HGF_ITEM_PLACED_TEXT, payload.data(), static_cast<uint16_t>(payload.size()));
}

SectionMaker &SectionMaker::textObject(int16_t p1, int16_t p2, int16_t p3, int16_t p4,
                                       uint16_t alignment, const std::string &chars) {
    uint16_t mode = HGF_BK_TRANSPARENT;
    item(HGF_ITEM_BACKGROUND_MODE, &mode, 2);
    HgfBeginText frame{p1, p2, p3, p4, {0, 0, 0, 0, 0}};
    item(HGF_ITEM_BEGIN_TEXT, &frame, sizeof frame);
    item(HGF_ITEM_TEXT_ALIGNMENT, &alignment, 2);
    uint16_t params[3] = {0, 0, 0};
    item(HGF_ITEM_TEXT_PARAMETERS, params, 6);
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
    auto rational = [](int16_t n) {
        return (static_cast<uint32_t>(static_cast<uint16_t>(n)) << 16) | 128u;
    };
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
    if (x < 0 || y < 0 || x >= width || y >= height) return {1, 2, 3};
    uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)};
}

Rgb Image::atChart(double x, double y) const {
    hgfrender::Point d = chartToDevice.apply({x, y});
    return at(static_cast<int>(std::floor(d.x)), static_cast<int>(std::floor(d.y)));
}

int Image::count(Rgb colour, double x1, double y1, double x2, double y2) const {
    hgfrender::Point a = chartToDevice.apply({x1, y1}), b = chartToDevice.apply({x2, y2});
    int n = 0;
    for (int y = static_cast<int>(std::min(a.y, b.y)); y < static_cast<int>(std::max(a.y, b.y)); ++y)
        for (int x = static_cast<int>(std::min(a.x, b.x)); x < static_cast<int>(std::max(a.x, b.x)); ++x)
            if (at(x, y) == colour) ++n;
    return n;
}

namespace {
Image fromSurface(cairo_surface_t *surface) {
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

Image loadPng(const std::string &path) {
    cairo_surface_t *png = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(png);
        throw std::runtime_error("cannot load " + path);
    }
    // Flatten onto an RGB24 surface (a screenshot may carry alpha).
    int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    cairo_surface_t *flat = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t *cr = cairo_create(flat);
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
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return name.data();
}

std::string quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

CommandResult run(const std::string &command) {
    CommandResult r;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return r;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) r.out.append(buffer, n);
    int status = pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace rtest

std::ostream &operator<<(std::ostream &os, const hgfrender::Rgb &c) {
    return os << "rgb(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}
