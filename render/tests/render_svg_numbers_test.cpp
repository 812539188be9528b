// Numbers in SVG: fixed point with at most three decimals, no trailing
// zeros, no exponent and no negative zero, whatever the value.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <set>
#include <sstream>
#include <vector>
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

// The exact rounding of the binary value to three decimals, trimmed as
// the painter trims it.
std::string exactly(double v) {
    if (std::fabs(v) < 5e-4) return "0";
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 3);
    std::string s(buffer, ec == std::errc{} ? end : buffer);
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Values of every magnitude a page holds and beyond, many of them within
// a rounding error of a tie: each written as the exact value rounds.
TEST(SvgNumbers, SameDigitsAsTheExactValueRounded) {
    std::vector<double> values;
    std::mt19937_64 random(30);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int i = 0; i < 40000; ++i) {
        double scale = std::ldexp(1.0, static_cast<int>(random() % 50) - 12);
        values.push_back(unit(random) * scale);
        // Near the ties: whole thousandths and a half, off by a few units
        // of the last place.
        double tie = (std::round(unit(random) * scale * 1000) + 0.5) / 1000;
        values.push_back(std::nextafter(tie, 0.0));
        values.push_back(tie);
        values.push_back(std::nextafter(tie, 2 * tie));
    }
    std::string svg;
    {
        hgfrender::SvgPainter painter(10, 10, [&](std::string_view s) { svg += s; });
        hgfrender::Path path;
        path.moveTo({0, 0});
        for (double v : values) path.lineTo({v, 0});
        painter.stroke(path, hgfrender::Stroke{});
        painter.finish();
    }
    size_t at = svg.find(" d=\"M0 0 ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream d(svg.substr(at + 9, svg.find('"', at + 4) - at - 9));
    std::string word;
    size_t k = 0;
    while (d >> word) {
        ASSERT_EQ(word[0], 'L');
        ASSERT_LT(k, values.size());
        EXPECT_EQ(word.substr(1), exactly(values[k])) << values[k];
        d >> word;  // the y, 0
        ++k;
    }
    EXPECT_EQ(k, values.size());
}

}  // namespace

// Hatches of many colours: past the patterns it holds, the painter writes a
// pattern again under a new id, so every fill still names a pattern written
// before it and no id is written twice.
TEST(SvgPatterns, ManyHatchesEachNameAPatternWrittenBeforeIt) {
    std::string svg;
    {
        hgfrender::SvgPainter painter(100, 100, [&](std::string_view s) { svg += s; });
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 5000; ++i) {
                hgfrender::Path path;
                path.moveTo({0, 0});
                path.lineTo({10, 0});
                path.lineTo({10, 10});
                path.close();
                hgfrender::Fill fill;
                fill.kind = hgfrender::Fill::Hatch;
                fill.colour = {static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 0};
                painter.fill(path, fill);
            }
        painter.finish();
    }
    std::set<std::string> defined;
    size_t uses = 0;
    // Walk the document in order: definitions and uses.
    for (size_t at = 0; at < svg.size();) {
        const size_t def = svg.find("<pattern id=\"", at), use = svg.find("url(#", at);
        if (def == std::string::npos && use == std::string::npos) break;
        if (def < use) {
            const size_t from = def + 13;
            const std::string id = svg.substr(from, svg.find('"', from) - from);
            EXPECT_TRUE(defined.insert(id).second) << "written twice: " << id;
            at = from;
        } else {
            const size_t from = use + 5;
            const std::string id = svg.substr(from, svg.find(')', from) - from);
            EXPECT_TRUE(defined.count(id)) << "used before it is written: " << id;
            ++uses;
            at = from;
        }
    }
    EXPECT_EQ(uses, 10000u);
    EXPECT_GT(defined.size(), 5000u);  // the first round's patterns, forgotten, written again
}
