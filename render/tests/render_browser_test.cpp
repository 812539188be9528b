// The SVG we write is the picture we meant: a real browser (headless
// Chromium) renders each SVG, and its screenshot must agree with cairo's
// PNG of the same section.  Skipped when chromium is not installed.
//
// Agreement: a pixel differs when one of its channels differs by more than
// kChannelTolerance; at most kMaxDifferingShare of the pixels may differ.
// Edges are antialiased differently by the two rasterisers, which costs
// a few pixels along every outline and glyph (a page of large text, like
// the bullet example, comes to about 2%); a misplaced, missing or wrongly
// coloured shape costs far more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "hgfrender/output.h"
#include "hgfwriter/writer.h"
#include "render_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtest;

constexpr int kChannelTolerance = 64;
constexpr double kMaxDifferingShare = 0.03;

struct Difference {
    long differing = 0;
    long total = 0;
    double share() const { return total == 0 ? 1.0 : static_cast<double>(differing) / static_cast<double>(total); }
};

Difference compare(const Image &a, const Image &b) {
    Difference d;
    if (a.width != b.width || a.height != b.height) return d;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            Rgb p = a.at(x, y), q = b.at(x, y);
            ++d.total;
            if (std::abs(p.r - q.r) > kChannelTolerance || std::abs(p.g - q.g) > kChannelTolerance ||
                std::abs(p.b - q.b) > kChannelTolerance)
                ++d.differing;
        }
    return d;
}

// Screenshots `svg` at its own size into `png`; false when chromium fails.
bool screenshot(const std::string &svg, const std::string &png, int width, int height) {
    std::string profile = tempFolder("chromium-profile");
    std::string command = quote(HGF_CHROMIUM) +
                          " --headless --disable-gpu --disable-quic --no-first-run"
                          " --disable-background-networking --disable-component-update --disable-sync"
                          " --hide-scrollbars --force-device-scale-factor=1"
                          " --user-data-dir=" + quote(profile) +
                          (geteuid() == 0 ? " --no-sandbox" : "") +
                          " --screenshot=" + quote(png) + " --window-size=" + std::to_string(width) + "," +
                          std::to_string(height) + " " + quote("file://" + svg) + " >/dev/null 2>&1";
    int status = std::system(("timeout 120 " + command).c_str());
    fs::remove_all(profile);
    return status == 0 && fs::exists(png);
}

class BrowserComparison : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(HGF_CHROMIUM).empty())
            GTEST_SKIP() << "chromium is not installed: the SVG is not compared with a browser's rendering";
        dir_ = tempFolder("browser");
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Also checks the chart is readable: its text stands out and its
    // underlines are thin.
    void expectAgreement(const hgfrender::Section &section, const std::string &name) {
        for (const RunVisibility &v : textVisibility(section, 96))
            EXPECT_TRUE(v.visible()) << name << ": \"" << v.text << "\": " << v.clear << " of " << v.changed
                                     << " pixels stand out";
        for (const UnderlineMeasure &u : underlines(section, 96))
            EXPECT_LE(u.drawn, 3 * std::max(u.font, 1.0)) << name << ": " << u.text;
        hgfrender::Charset charset;
        hgfrender::OutputOptions options;
        options.width = 600;
        std::string svg = dir_ + "/" + name + ".svg", png = dir_ + "/" + name + ".png";
        hgfrender::writeSvg(section, svg, options, charset);
        hgfrender::writePng(section, png, options, charset);
        Image cairo = loadPng(png);
        std::string shot = dir_ + "/" + name + "-chromium.png";
        ASSERT_TRUE(screenshot(svg, shot, cairo.width, cairo.height)) << "chromium could not render " << svg;
        Image browser = loadPng(shot);
        ASSERT_EQ(browser.width, cairo.width);
        ASSERT_EQ(browser.height, cairo.height);
        Difference d = compare(cairo, browser);
        EXPECT_LE(d.share(), kMaxDifferingShare)
            << name << ": " << d.differing << " of " << d.total << " pixels differ";
    }

    std::string dir_;
};

TEST_F(BrowserComparison, ShapesHatchesAndText) {
    SectionMaker m(0, 600, 1000, 0, 0x00402010);
    m.pen(HGF_PEN_SOLID, 8, 0x02FFFFFF)
        .brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .box(HGF_ITEM_RECTANGLE, 100, 500, 400, 300)
        .backgroundMode(HGF_BK_OPAQUE)
        .backgroundColour(0x0200FFFF)
        .brush(HGF_BRUSH_HATCHED, 0x02FF0000, HGF_HATCH_DIAGCROSS)
        .box(HGF_ITEM_ELLIPSE, 500, 500, 900, 200)
        .pen(HGF_PEN_DASHED, 6, 0x0200FF00)
        .brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(2))
        .arc(HGF_ITEM_CLOSED_ARC, 100, 250, 300, 50, 300, 1500)
        .textColour(0x02FFFFFF)
        .font(60, 700)
        .placedText(350, 150, HGF_TEXT_LEFT, "Chart \x82\x8a\xc4")
        .font(40, 400, true, true)
        .textObject(500, 120, 900, 60, 3, "centred");
    expectAgreement(m.section(), "shapes");
}

TEST_F(BrowserComparison, TransformedGroupAndPaths) {
    TransformRecord rotate = makeTransform(91, 91, -91, 91, 500, 0);  // 45 degrees, shifted
    SectionMaker m;
    m.pen(HGF_PEN_SOLID, 4, 0x02FFFFFF)
        .brush(HGF_BRUSH_HATCHED, 0x0200FF00, HGF_HATCH_HORIZONTAL)
        .backgroundMode(HGF_BK_TRANSPARENT)
        .beginGroup(&rotate)
        .box(HGF_ITEM_RECTANGLE, 0, 200, 200, 0)
        .endGroup()
        .brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(4))
        .beginPath()
        .arc(HGF_ITEM_ARC, 50, 500, 350, 300, 1800, 3600)
        .arc(HGF_ITEM_REVERSE_ARC, 50, 450, 350, 250, 3600, 1800)
        .endPath(3)
        .poly(1, {{600, 500}, {700, 550}, {800, 450}, {900, 550}});
    expectAgreement(m.section(), "transformed");
}

// Charts written with the chart writer and read through the filter.
hgfrender::Section readBack(const hgfw::ChartWriter &w, const std::string &dir, const std::string &name) {
    std::string path = dir + "/" + name;
    w.save(path);
    std::vector<hgfrender::Section> sections = readSections(path);
    if (sections.size() != 1) throw std::runtime_error(name + ": not one section");
    return sections[0];
}

TEST_F(BrowserComparison, UnderlinedLinesAndSymbolsAfterAHollowPen) {
    // 3.x: a check mark first thing, while the chart header's pen is still
    // hollow, then underlined lines one under the other.
    hgfw::ChartWriter w3;
    w3.chart3();
    w3.chartStart({0, 0, 10000, 7500});
    w3.group({0, 0, 10000, 7500});
    int16_t y = 6500;
    for (const char *line : {"\xFB", "First line", "Second line", "Third line"}) {
        hgfw::Text3 t;
        bool symbol = line[0] == '\xFB';
        t.p1 = symbol ? 500 : 1500;
        t.p2 = y;
        t.p3 = 9500;
        t.p4 = static_cast<int16_t>(y - 600);
        t.text = line;
        t.size = 8.0f;
        t.flags = static_cast<uint16_t>(1 | (symbol ? 0 : hgfw::kTextUnderline));
        t.colour = hgfw::Colour::rgb(255, 255, 255);
        w3.text(t);
        if (!symbol) y = static_cast<int16_t>(y - 600);
    }
    w3.endGroup();
    w3.endRecord();
    expectAgreement(readBack(w3, dir_, "lines.ch3"), "3.x underlined lines");

    // 2.x: check-mark bullets (style 3) before underlined lines; 2.x
    // charts send no pen at all.
    hgfw::ChartWriter w2;
    w2.chart2();
    w2.record30(1, 2);
    w2.page(0, 5000, 0, 0);
    w2.bulletStyle(3);
    for (const char *item : {"Underlined", "one under", "the other"}) {
        hgfw::TextLine line;
        line.kind = 3;
        line.size = 6.0f;
        line.justify = 1;
        line.text = item;
        line.style = hgfw::kStyleUnderline;
        w2.textLine(line);
    }
    w2.endRecord();
    expectAgreement(readBack(w2, dir_, "bullets.ch2"), "2.x check-mark bullets");
}

// Each example through the command, as SVG and PNG of the same size, in
// dir/svg and dir/png; calls check(name, svg, cairo's PNG) for each.
void forEveryExample(const std::string &dir,
                     const std::function<void(const std::string &, const std::string &, const Image &)> &check) {
    std::string svgs = dir + "/svg", pngs = dir + "/png";
    std::string args = " convert -r " + quote(HGF_EXAMPLES) + " --width 480 -o ";
    // Status 4: slides.prs names a chart that is missing, on purpose.
    ASSERT_EQ(run(quote(HGF_TEST_CLI) + args + quote(svgs) + " 2>/dev/null").status, 4);
    ASSERT_EQ(run(quote(HGF_TEST_CLI) + args + quote(pngs) + " --format png 2>/dev/null").status, 4);
    int compared = 0;
    for (const auto &entry : fs::directory_iterator(svgs)) {
        std::string name = entry.path().stem().string();
        check(name, entry.path().string(), loadPng(pngs + "/" + name + ".png"));
        ++compared;
    }
    EXPECT_GE(compared, 5);
}

void expectClose(const std::string &who, const std::string &name, const Image &cairo, const Image &other) {
    Difference d = compare(cairo, other);
    EXPECT_LE(d.share(), kMaxDifferingShare) << who << ", " << name << ": " << d.differing << " of " << d.total
                                             << " pixels differ";
    std::printf("%s, %s: %.2f%% of pixels differ\n", who.c_str(), name.c_str(), 100 * d.share());
}

TEST_F(BrowserComparison, EveryExample) {
    forEveryExample(dir_, [&](const std::string &name, const std::string &svg, const Image &cairo) {
        std::string shot = dir_ + "/" + name + "-chromium.png";
        ASSERT_TRUE(screenshot(svg, shot, cairo.width, cairo.height)) << name;
        expectClose("chromium", name, cairo, loadPng(shot));
    });
}

// librsvg draws the same SVGs as cairo draws the PNGs.  Skipped when
// rsvg-convert is not installed.
TEST(RsvgComparison, EveryExample) {
    if (std::string(HGF_RSVG_CONVERT).empty()) GTEST_SKIP() << "rsvg-convert is not installed";
    std::string dir = tempFolder("rsvg");
    forEveryExample(dir, [&](const std::string &name, const std::string &svg, const Image &cairo) {
        std::string shot = dir + "/" + name + "-rsvg.png";
        ASSERT_EQ(run(quote(HGF_RSVG_CONVERT) + " -w " + std::to_string(cairo.width) + " -h " +
                      std::to_string(cairo.height) + " -o " + quote(shot) + " " + quote(svg) + " 2>&1").status,
                  0) << name;
        expectClose("rsvg-convert", name, cairo, loadPng(shot));
    });
    fs::remove_all(dir);
}

// The SVG says each drawing in as few elements as draw its pixels: a fill
// and its outline's stroke are one element; shapes of one paint that lie
// apart (or only touch) are one; shapes that overlap, and fills outlined
// by a dashed pen, stay apart; strokes of one pen are one (within 256
// pixels, as a browser draws in tiles); a hatch on
// whole pixels is one <pattern> for every shape it fills.  And librsvg
// draws it as cairo draws the PNG.
std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

size_t occurrences(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(SvgStructure, FewElementsTheSamePixels) {
    SectionMaker m;
    m.pen(HGF_PEN_SOLID, 4, HGF_PALETTE_INDEX(0)).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(2))
        .box(HGF_ITEM_RECTANGLE, 100, 500, 200, 400)   // these two touch: one element
        .box(HGF_ITEM_RECTANGLE, 200, 500, 300, 400)
        .box(HGF_ITEM_RECTANGLE, 250, 450, 350, 350)   // over the second: an element of its own
        .pen(HGF_PEN_DASHED, 4, HGF_PALETTE_INDEX(0)).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .box(HGF_ITEM_RECTANGLE, 400, 500, 500, 400)   // dashed: each its own
        .box(HGF_ITEM_RECTANGLE, 500, 500, 600, 400)
        .pen(HGF_PEN_SOLID, 6, HGF_PALETTE_INDEX(4))
        .box(HGF_ITEM_LINE, 100, 300, 350, 250)        // strokes of one pen, crossing: one element
        .box(HGF_ITEM_LINE, 100, 250, 350, 300)
        .box(HGF_ITEM_LINE, 225, 320, 225, 230)
        .box(HGF_ITEM_LINE, 100, 50, 900, 50)          // but not across more than 256 pixels
        .pen(HGF_PEN_SOLID, 2, HGF_PALETTE_INDEX(3)).brush(HGF_BRUSH_HATCHED, HGF_PALETTE_INDEX(5), HGF_HATCH_DIAGCROSS)
        .box(HGF_ITEM_RECTANGLE, 600, 300, 660, 100)   // one pattern, the three shapes one element
        .box(HGF_ITEM_ELLIPSE, 680, 300, 740, 100)
        .box(HGF_ITEM_RECTANGLE, 760, 300, 820, 100);
    std::string dir = tempFolder("structure");
    hgfrender::Charset charset;
    hgfrender::OutputOptions options;
    const std::string svg = dir + "/s.svg", png = dir + "/s.png";
    hgfrender::writeSvg(m.section(), svg, options, charset);
    hgfrender::writePng(m.section(), png, options, charset);
    const std::string text = slurp(svg);
    EXPECT_EQ(occurrences(text, "<path "), 8u) << text;  // 7 and the pattern's
    EXPECT_EQ(occurrences(text, "<pattern "), 1u);
    EXPECT_EQ(occurrences(text, "<clipPath"), 0u);
    EXPECT_EQ(occurrences(text, "stroke-dasharray"), 2u);
    if (!std::string(HGF_RSVG_CONVERT).empty()) {
        const Image cairo = loadPng(png);
        const std::string shot = dir + "/s-rsvg.png";
        ASSERT_EQ(run(quote(HGF_RSVG_CONVERT) + " -o " + quote(shot) + " " + quote(svg) + " 2>&1").status, 0);
        // (A hatch's diagonal lines as cairo draws them across a shape
        // and as librsvg draws them in a pattern's tiles part on about
        // one pixel in eight; the rest agrees.)
        const Difference d = compare(cairo, loadPng(shot));
        EXPECT_LE(d.share(), 0.01) << d.differing << " of " << d.total << " pixels differ";
    }
    // At a size where the hatch is not on whole pixels, a clip of its
    // lines per shape, as a pattern's tiles would be resampled.
    options.width = 1000;
    hgfrender::writeSvg(m.section(), dir + "/wide.svg", options, charset);
    EXPECT_EQ(occurrences(slurp(dir + "/wide.svg"), "<clipPath"), 3u);
    EXPECT_EQ(occurrences(slurp(dir + "/wide.svg"), "<pattern "), 0u);
    fs::remove_all(dir);
}

}  // namespace
