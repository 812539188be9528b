// Numbers in SVG: fixed point with at most three decimals, no trailing
// zeros, no exponent and no negative zero, whatever the value.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "hgfrender/svg_painter.h"

namespace {

// The d attribute the painter writes for a line from (x, 0) to (0, 0).
std::string pathOf(double x) {
    std::string svg;
    {
        hgfrender::SvgPainter painter(10, 10, [&](std::string_view s) { svg += s; });
        hgfrender::Path path;
        path.moveTo({x, 0});
        path.lineTo({0, 0});
        painter.stroke(path, hgfrender::Stroke{});
        painter.finish();
    }
    size_t at = svg.find(" d=\"");
    if (at == std::string::npos) return "";
    at += 4;
    return svg.substr(at, svg.find('"', at) - at);
}

TEST(SvgNumbers, FixedPointWithoutTrailingZeros) {
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {-1, "-1"},
        {2.5, "2.5"},
        {1.0005, "1"},      // the binary value lies just below the half
        {2.0005, "2.001"},  // and here just above it
        {0.1 + 0.2, "0.3"},
        {123.4567, "123.457"},
        {-0.0004, "0"},     // rounds to zero: no "-0"
        {0.0004999, "0"},
        {0.0005, "0.001"},
        {-0.0006, "-0.001"},
        {1e20, "100000000000000000000"},
        {-3e-9, "0"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto &c : cases) EXPECT_EQ(pathOf(c.value), std::string("M") + c.text + " 0 L0 0") << c.value;
    // The largest double has 309 digits before the point.
    EXPECT_EQ(pathOf(std::numeric_limits<double>::max()).size(), std::string("M 0 L0 0").size() + 309);
}

}  // namespace
