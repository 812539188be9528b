// The SVG writer keeps text as text: each run becomes a <text> element with
// its characters decoded, escaped and styled, symbols become invisible
// text over their shapes, and sectionText() reports the same runs with
// their anchors in chart units.
#include <gtest/gtest.h>

#include <filesystem>

#include "hgfrender/output.h"
#include "hgfrender/svg_painter.h"
#include "hgfrender/text_content.h"
#include "render_support.h"
#include "text_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtest;

std::string svgOf(const hgfrender::Section &section, const hgfrender::Charset &charset = hgfrender::Charset()) {
    std::string dir = tempFolder("svg-text");
    hgfrender::OutputOptions options;
    options.width = 500;
    hgfrender::writeSvg(section, dir + "/t.svg", options, charset);
    if (!std::string(HGF_XMLLINT).empty()) {
        EXPECT_EQ(run(quote(HGF_XMLLINT) + " --noout " + quote(dir + "/t.svg") + " 2>&1").status, 0);
    }
    std::string svg = readFile(dir + "/t.svg");
    fs::remove_all(dir);
    return svg;
}

TEST(SvgText, CharactersAreDecodedAndEscaped) {
    SectionMaker m;
    m.textColour(0x02FFFFFF).font(60).placedText(100, 200, HGF_TEXT_LEFT, "<a & b> \x82\x8A\xC4 \"q\"");
    std::vector<SvgText> texts = svgTexts(svgOf(m.section()));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "<a & b> \xC3\xA9\xC3\xA8\xE2\x94\x80 \"q\"");  // <a & b> éè─ "q"
    // Another charset decodes the same bytes otherwise: 0xD5 is a box
    // corner in code page 437 and a dotless i in 850.
    SectionMaker n;
    n.font(60).placedText(100, 200, HGF_TEXT_LEFT, "\xD5");
    EXPECT_EQ(svgTexts(svgOf(n.section()))[0].text, "\xE2\x95\x92");
    EXPECT_EQ(svgTexts(svgOf(n.section(), hgfrender::Charset("CP850")))[0].text, "\xC4\xB1");
}

TEST(SvgText, AlignmentAndStyleBecomeAttributes) {
    const struct {
        const char *what;
        uint16_t flags;
        uint16_t weight;
        bool italic, underline;
        const char *anchor, *fontWeight, *fontStyle, *decoration;
    } cases[] = {
        {"left", HGF_TEXT_LEFT, 400, false, false, "", "", "", ""},
        {"right bold", HGF_TEXT_RIGHT, 700, false, false, "end", "700", "", ""},
        {"centre italic", HGF_TEXT_CENTRE, 400, true, false, "middle", "", "italic", ""},
        {"bottom underlined", HGF_TEXT_BOTTOM | HGF_TEXT_LEFT, 400, false, true, "", "", "", "underline"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SectionMaker m;
        m.textColour(0x020A141E).font(50, c.weight, c.italic, c.underline).placedText(500, 300, c.flags, "Text");
        std::vector<SvgText> texts = svgTexts(svgOf(m.section()));
        ASSERT_EQ(texts.size(), 1u);
        const std::string &a = texts[0].attributes;
        EXPECT_EQ(attribute(a, "text-anchor"), c.anchor);
        EXPECT_EQ(attribute(a, "font-weight"), c.fontWeight);
        EXPECT_EQ(attribute(a, "font-style"), c.fontStyle);
        EXPECT_EQ(attribute(a, "text-decoration"), c.decoration);
        EXPECT_EQ(attribute(a, "fill"), "#1e140a");  // red 30, green 20, blue 10
        EXPECT_EQ(attribute(a, "fill-opacity"), "");
        // The default face is said once, on the <svg> element.
        const std::string svg = svgOf(m.section());
        const std::string root = svg.substr(svg.find("<svg "), svg.find('>', svg.find("<svg ")) - svg.find("<svg "));
        EXPECT_NE(attribute(root, "font-family").find("DejaVu Sans"), std::string::npos) << root;
        EXPECT_EQ(attribute(a, "font-family"), "");
        // 50 units of cell height at 0.5 pixel per unit: an em of a little
        // more than 20 pixels in the text's own matrix.
        double em = std::stod(attribute(a, "font-size"));
        std::string matrix = attribute(a, "transform");
        double scale = std::stod(matrix.substr(matrix.find('(') + 1));
        EXPECT_NEAR(em * scale, 21.5, 1.5);
    }
}

// A 3.x symbol: the text record's background mode and text colour, then
// the brush and pen of the symbol and its shapes.
SectionMaker &symbol(SectionMaker &m, ColourRef colour, bool drawn) {
    m.backgroundMode(HGF_BK_TRANSPARENT).textColour(colour).brush(HGF_BRUSH_SOLID, colour).pen(HGF_PEN_SOLID, 1, colour);
    if (drawn) m.box(HGF_ITEM_RECTANGLE, 100, 500, 200, 400);
    return m.backgroundMode(HGF_BK_OPAQUE);
}

TEST(SvgText, SymbolsAreInvisibleBulletsOverTheirShapes) {
    SectionMaker m;
    symbol(m, 0x020000FF, true);
    symbol(m, 0x020000FF, false);  // a code that draws nothing has no text
    m.textColour(0x02FFFFFF).font(60).textObject(300, 500, 900, 400, 1, "after");
    std::string svg = svgOf(m.section());
    std::vector<SvgText> texts = svgTexts(svg);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "\xE2\x80\xA2");
    EXPECT_EQ(attribute(texts[0].attributes, "fill-opacity"), "0");
    EXPECT_EQ(attribute(texts[0].attributes, "text-anchor"), "middle");
    EXPECT_EQ(texts[1].text, "after");
    // The shape is still there, drawn before its text.
    EXPECT_LT(svg.find("<path"), svg.find("<text"));

    std::vector<hgfrender::TextEntry> entries = hgfrender::sectionText(m.section(), hgfrender::Charset());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, hgfrender::TextRun::Symbol);
    EXPECT_NEAR(entries[0].x, 150, 0.01);  // top middle of the square
    EXPECT_NEAR(entries[0].y, 500, 0.01);
    EXPECT_NEAR(entries[0].height, 100, 0.01);
    EXPECT_EQ(entries[0].colour, kRed);
    EXPECT_EQ(entries[1].kind, hgfrender::TextRun::TextObject);

    // A brush and pen that follow a fill's background mode but no text
    // colour, with a pen first, are an ordinary shape.
    SectionMaker shape;
    shape.backgroundMode(HGF_BK_TRANSPARENT).pen(HGF_PEN_SOLID, 1, 0x020000FF).brush(HGF_BRUSH_SOLID, 0x020000FF)
        .box(HGF_ITEM_RECTANGLE, 100, 500, 200, 400);
    EXPECT_TRUE(svgTexts(svgOf(shape.section())).empty());
}

TEST(SvgText, PngLeavesSymbolTextOut) {
    // The bullet's text would show as a faint glyph where the square does
    // not cover it; an image keeps only the square.
    SectionMaker with;
    symbol(with, 0x020000FF, true);
    SectionMaker without;
    without.backgroundMode(HGF_BK_TRANSPARENT).textColour(0x020000FF).pen(HGF_PEN_SOLID, 1, 0x020000FF)
        .brush(HGF_BRUSH_SOLID, 0x020000FF).box(HGF_ITEM_RECTANGLE, 100, 500, 200, 400);
    Image a = render(with.section()), b = render(without.section());
    EXPECT_EQ(a.pixels, b.pixels);
}

TEST(SectionText, AnchorsAreInChartUnits) {
    // Text objects anchor at p1 (alignment 1), p3 (2) or between them (3),
    // their top at p2; later strings of one object come a line lower.
    const struct {
        uint16_t alignment;
        double x;
        hgfrender::TextRun::HAlign align;
    } cases[] = {{1, 200, hgfrender::TextRun::Left},
                 {2, 800, hgfrender::TextRun::Right},
                 {3, 500, hgfrender::TextRun::Centre}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.alignment);
        SectionMaker m(0, 600, 1000, 0);
        m.font(40, 700, true).textObject(200, 450, 800, 350, c.alignment, "Title");
        std::vector<hgfrender::TextEntry> e = hgfrender::sectionText(m.section(), hgfrender::Charset());
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(e[0].utf8, "Title");
        EXPECT_NEAR(e[0].x, c.x, 0.01);
        EXPECT_NEAR(e[0].y, 450, 0.01);
        EXPECT_EQ(e[0].align, c.align);
        EXPECT_NEAR(e[0].height, 40, 0.01);
        EXPECT_EQ(e[0].weight, 700);
        EXPECT_TRUE(e[0].italic);
    }
    // Placed text keeps its point and its bottom anchor.
    SectionMaker p(0, 600, 1000, 0);
    p.font(30).placedText(1000, 0, HGF_TEXT_RIGHT | HGF_TEXT_BOTTOM, "Draft");
    std::vector<hgfrender::TextEntry> e = hgfrender::sectionText(p.section(), hgfrender::Charset());
    ASSERT_EQ(e.size(), 1u);
    EXPECT_NEAR(e[0].x, 1000, 0.01);
    EXPECT_NEAR(e[0].y, 0, 0.01);
    EXPECT_EQ(e[0].anchor, hgfrender::TextRun::Bottom);
    EXPECT_EQ(e[0].kind, hgfrender::TextRun::PlacedText);
}

TEST(SvgText, EscapeKeepsDocumentsWellFormed) {
    const struct {
        const char *in, *out;
    } cases[] = {
        {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&apos;"},
        {"\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80"},  // kept
        {"x\x01y", "x\xEF\xBF\xBDy"},               // a control character
        {"\xC3", "\xEF\xBF\xBD"},                   // cut short
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},   // overlong
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xEF\xBF\xBE", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // U+FFFE
        {"\xFF", "\xEF\xBF\xBD"},
    };
    for (const auto &c : cases) EXPECT_EQ(hgfrender::xmlEscape(c.in), c.out) << c.in;
}

}  // namespace
