// The page size of a section and its SVG document: the part of the output
// that needs neither cairo nor a file system, so that it also builds where
// only the SVG path is wanted.
#include <algorithm>
#include <cmath>

#include "hgfrender/host_choices.h"
#include "hgfrender/output.h"
#include "hgfrender/renderer.h"
#include "hgfrender/svg_painter.h"

namespace hgfrender {

PageSize pageSizeOf(const Section &section) {
    ChartBox box = pageBoxOf(section);
    double longSide = std::max(box.width(), box.height());
    double k = choice::kPageLongSideInches / longSide;
    return {box.width() * k, box.height() * k};
}

PixelSize pixelSizeOf(const Section &section, const OutputOptions &options) {
    PageSize page = pageSizeOf(section);
    double w, h;
    if (options.width) {
        w = *options.width;
        h = w * page.heightInches / page.widthInches;
    } else {
        double dpi = options.dpi > 0 ? options.dpi : choice::kDefaultDpi;
        w = page.widthInches * dpi;
        h = page.heightInches * dpi;
    }
    auto clamp = [](double v) {
        if (!std::isfinite(v)) return 1;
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
    renderer.draw(painter, Frame{w, h, 1.0});
    painter.finish();
}

}  // namespace hgfrender
