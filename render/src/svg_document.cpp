// The page size of a section and its SVG document: the part of the output
// that needs neither cairo nor a file system, so that it also builds where
// only the SVG path is wanted.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "hgfrender/host_choices.h"
#include "hgfrender/output.h"
#include "hgfrender/renderer.h"
#include "hgfrender/svg_painter.h"

namespace hgfrender {

// The longer side always becomes kPageLongSideInches and the other keeps the box's proportions: a
// 4000 by 3000 box gives a height of three quarters of the width.
PageSize pageSizeOf(const Section &section) {
    ChartBox box = pageBoxOf(section);
    double longSide = std::max(box.width(), box.height());
    double k = choice::kPageLongSideInches / longSide;
    return {box.width() * k, box.height() * k};
}

PixelSize pixelSizeOf(const Section &section, const OutputOptions &options) {
    PageSize page = pageSizeOf(section);
    double w, h;
    // Both sides given are taken as they are, even if that changes the proportions of the page.
    // With one side given the other follows the page, so a width of 800 on a 4:3 page gives a
    // height of 600. The dpi counts only when neither is set.
    if (options.width && options.height) {
        w = *options.width;
        h = *options.height;
    } else if (options.width) {
        w = *options.width;
        h = w * page.heightInches / page.widthInches;
    } else if (options.height) {
        h = *options.height;
        w = h * page.widthInches / page.heightInches;
    } else {
        double dpi = options.dpi > 0 ? options.dpi : choice::kDefaultDpi;
        w = page.widthInches * dpi;
        h = page.heightInches * dpi;
    }
    auto clamp = [](double v) {
        // Tested before rounding, since lround has no defined result for infinities and NaN.
        if (!std::isfinite(v)) return 1;
        // The lower bound keeps a very thin page drawable: 0.3 rounds to 0 and becomes 1.
        return static_cast<int>(std::clamp(std::lround(v), 1L, static_cast<long>(kMaxPixels)));
    };
    return {clamp(w), clamp(h)};
}

void writeSvgDocument(const Section &section, const OutputOptions &options, const Charset &charset,
                      const std::function<void(std::string_view)> &write) {
    PixelSize size = pixelSizeOf(section, options);
    auto w = static_cast<double>(size.width), h = static_cast<double>(size.height);
    SvgPainter painter(w, h, write);
    SectionRenderer renderer(section, charset);
    renderer.setPageColour(options.background, options.transparent);
    renderer.draw(painter, Frame{w, h, 1.0});
    // The painter buffers its output and its destructor does not flush, so without this call the
    // closing tag and the buffered tail would be lost.
    painter.finish();
}

std::optional<Rgb> colourFromName(const std::string &raw) {
    std::string name = raw;
    // Lower case here lets the table and the hex digit test below ignore case; tolower needs the
    // unsigned char because negative values are undefined for it.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    static const struct {
        const char *name;
        Rgb rgb;
    } named[] = {{"white", {255, 255, 255}}, {"black", {0, 0, 0}},     {"red", {255, 0, 0}},
                 {"green", {0, 128, 0}},     {"blue", {0, 0, 255}},    {"yellow", {255, 255, 0}},
                 {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}}, {"grey", {128, 128, 128}},
                 {"gray", {128, 128, 128}}};
    for (const auto &n : named)
        if (name == n.name) return n.rgb;
    // The names were compared before this, so "#red" is not a name and fails the digit test.
    if (!name.empty() && name[0] == '#') name.erase(0, 1);
    // Once this has passed, stoul sees only hex digits and cannot throw.
    if ((name.size() != 6 && name.size() != 3) ||
        name.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    // Each short digit is doubled: "f80" becomes "ff8800", which is 255, 136, 0.
    if (name.size() == 3) name = {name[0], name[0], name[1], name[1], name[2], name[2]};
    auto byte = [&](size_t at) { return static_cast<uint8_t>(std::stoul(name.substr(at, 2), nullptr, 16)); };
    return Rgb{byte(0), byte(2), byte(4)};
}

}  // namespace hgfrender
