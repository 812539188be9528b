// The renderer's picture, sampled at chart coordinates: shapes where the
// items put them, in the colours the state says.
#include <gtest/gtest.h>

#include "render_support.h"

namespace {

using namespace rtest;
using hgfrender::Rgb;

// The chart of the conversion checks: a filled red rectangle, a blue
// cross-hatched ellipse on yellow, and white text, on black.
SectionMaker knownChart(uint16_t hatchBackgroundMode) {
    SectionMaker m;
    m.pen(HGF_PEN_NONE, 0, 0)
        .brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .box(HGF_ITEM_RECTANGLE, 100, 500, 400, 300)
        .backgroundMode(hatchBackgroundMode)
        .backgroundColour(0x0200FFFF)
        .brush(HGF_BRUSH_HATCHED, 0x02FF0000, HGF_HATCH_CROSS)
        .box(HGF_ITEM_ELLIPSE, 500, 500, 900, 200)
        .textColour(0x02FFFFFF)
        .font(80)
        .placedText(100, 200, HGF_TEXT_LEFT, "HGF");
    return m;
}

TEST(RenderPixels, FilledRectangleHatchedEllipseAndText) {
    Image image = render(knownChart(HGF_BK_OPAQUE).section());
    EXPECT_EQ(image.skipped, 0u);
    // The rectangle, filled red; around it the section's black background.
    EXPECT_EQ(image.atChart(250, 400), kRed);
    EXPECT_EQ(image.atChart(110, 490), kRed);
    EXPECT_EQ(image.atChart(90, 400), kBlack);
    EXPECT_EQ(image.atChart(250, 510), kBlack);
    // The ellipse: blue hatch lines on the yellow background colour, and
    // nothing outside it (its box's corner).
    EXPECT_GT(image.count(kBlue, 650, 400, 750, 300), 500);
    EXPECT_GT(image.count(kYellow, 650, 400, 750, 300), 5000);
    EXPECT_EQ(image.count(kBlack, 650, 400, 750, 300), 0);
    EXPECT_EQ(image.atChart(510, 490), kBlack);
    // The text: white below and to the right of its top-left point.
    EXPECT_GT(image.count(kWhite, 100, 200, 300, 120), 300);
    EXPECT_EQ(image.count(kWhite, 0, 600, 1000, 210), 0);
    EXPECT_EQ(image.count(kWhite, 0, 200, 95, 0), 0);
}

TEST(RenderPixels, TransparentHatchLeavesWhatIsBehind) {
    Image image = render(knownChart(HGF_BK_TRANSPARENT).section());
    EXPECT_GT(image.count(kBlue, 650, 400, 750, 300), 500);
    EXPECT_EQ(image.count(kYellow, 650, 400, 750, 300), 0);
    EXPECT_GT(image.count(kBlack, 650, 400, 750, 300), 5000);
}

TEST(RenderPixels, HatchDirections) {
    // Pixels along one device row and one device column inside the shape:
    // horizontal hatches cross columns only, vertical ones rows only.
    struct Case {
        uint16_t hatch;
        bool crossesRow, crossesColumn;
    } cases[] = {{HGF_HATCH_HORIZONTAL, false, true},
                 {HGF_HATCH_VERTICAL, true, false},
                 {HGF_HATCH_FDIAGONAL, true, true},
                 {HGF_HATCH_BDIAGONAL, true, true},
                 {HGF_HATCH_CROSS, true, true},
                 {HGF_HATCH_DIAGCROSS, true, true}};
    for (const Case &c : cases) {
        SectionMaker m;
        m.pen(HGF_PEN_NONE, 0, 0).backgroundMode(HGF_BK_TRANSPARENT)
            .brush(HGF_BRUSH_HATCHED, 0x02FFFFFF, c.hatch)
            .box(HGF_ITEM_RECTANGLE, 100, 500, 900, 100);
        Image image = render(m.section());
        int row = 0, column = 0;
        // Row y = 301 and column x = 301 in device pixels, away from lines
        // on multiples of 8 (which a row could lie on).
        for (int x = 200; x < 800; ++x) row += image.at(x, 301).r > 64;
        for (int y = 150; y < 450; ++y) column += image.at(301, y).r > 64;
        SCOPED_TRACE(c.hatch);
        EXPECT_EQ(row > 0, c.crossesRow);
        EXPECT_EQ(column > 0, c.crossesColumn);
    }
}

TEST(RenderPixels, SymbolsDrawAfterAPenOfStyleNone) {
    // A check mark of two lines, started the two ways a symbol starts: a
    // brush and a pen after a text colour (3.x) or after the transparent
    // background mode (2.x).  The pen keeps the style "none" it had.
    for (bool textRecord : {true, false}) {
        SectionMaker m;
        m.pen(HGF_PEN_NONE, 20, 0x02FFFFFF);
        if (textRecord) m.textColour(0x02FFFFFF); else m.backgroundMode(HGF_BK_TRANSPARENT);
        m.brush(HGF_BRUSH_SOLID, 0x02FFFFFF)
            .pen(HGF_PEN_NONE, 20, 0x02FFFFFF)
            .box(HGF_ITEM_LINE, 300, 300, 400, 200)
            .box(HGF_ITEM_LINE, 600, 500, 400, 200);
        Image image = render(m.section());
        SCOPED_TRACE(textRecord ? "text record" : "text line");
        EXPECT_EQ(image.atChart(350, 250), kWhite);
        EXPECT_EQ(image.atChart(500, 350), kWhite);
    }
    // Outside a symbol the pen still draws nothing.
    SectionMaker plain;
    plain.pen(HGF_PEN_NONE, 20, 0x02FFFFFF).box(HGF_ITEM_LINE, 300, 300, 400, 200);
    EXPECT_EQ(render(plain.section()).atChart(350, 250), kBlack);
}

TEST(RenderPixels, MarkerJoinLinesGoUnderTheMarkers) {
    // Red filled circles, then a wide white line: through their middles it
    // is a marker set's join line and goes under them; off their middles
    // (a line drawn over two boxes) it stays on top.
    struct Case {
        int16_t lineY;
        Rgb atMarker;
    } cases[] = {{300, kRed}, {320, kWhite}};
    for (const Case &c : cases) {
        SectionMaker m;
        m.pen(HGF_PEN_SOLID, 4, 0x020000FF).brush(HGF_BRUSH_SOLID, 0x020000FF);
        for (int16_t x : {int16_t{200}, int16_t{500}, int16_t{800}})
            m.box(HGF_ITEM_ELLIPSE, static_cast<int16_t>(x - 50), 350, static_cast<int16_t>(x + 50), 250);
        m.pen(HGF_PEN_SOLID, 40, 0x02FFFFFF).poly(1, {{200, c.lineY}, {500, c.lineY}, {800, c.lineY}});
        Image image = render(m.section());
        SCOPED_TRACE(c.lineY);
        EXPECT_EQ(image.atChart(500, 310), c.atMarker);
        EXPECT_EQ(image.atChart(350, c.lineY), kWhite);  // between the markers
    }
}

TEST(RenderPixels, ColourForms) {
    std::vector<Rgb> palette = {kBlack, kRed, kBlue};
    struct Case {
        ColourRef colour;
        Rgb expected;
    } cases[] = {
        {HGF_PALETTE_INDEX(1), kRed},
        {HGF_PALETTE_INDEX(2), kBlue},
        {HGF_PALETTE_INDEX(4), kRed},  // beyond the palette: wraps
        {0x021E140A, {10, 20, 30}},    // matched to the palette, drawn as given
        {0x0000FF00, {0, 255, 0}},     // plain
    };
    for (const Case &c : cases) EXPECT_EQ(hgfrender::resolveColour(c.colour, palette), c.expected);
    EXPECT_EQ(hgfrender::resolveColour(HGF_PALETTE_INDEX(3), {}), kBlack);
}

TEST(RenderPixels, PenStyles) {
    // A horizontal line 20 units wide: solid covers the row, dashed and
    // dotted leave gaps, none draws nothing.
    struct Case {
        uint16_t style;
        double minimum, maximum;  // share of white pixels along its middle row
    } cases[] = {{HGF_PEN_SOLID, 0.98, 1.0}, {HGF_PEN_DASHED, 0.56, 0.82},
                 {HGF_PEN_DOTTED, 0.37, 0.63}, {HGF_PEN_NONE, 0, 0}};
    for (const Case &c : cases) {
        SectionMaker m;
        m.pen(c.style, 20, 0x02FFFFFF).box(HGF_ITEM_LINE, 100, 300, 900, 300);
        Image image = render(m.section());
        hgfrender::Point from = image.chartToDevice.apply({100, 300});
        hgfrender::Point to = image.chartToDevice.apply({900, 300});
        int n = 0, all = 0;
        for (int x = static_cast<int>(from.x); x < static_cast<int>(to.x); ++x, ++all)
            n += image.at(x, static_cast<int>(from.y)) == kWhite;
        SCOPED_TRACE(c.style);
        EXPECT_GE(n, c.minimum * all);
        EXPECT_LE(n, c.maximum * all);
    }
}

TEST(RenderPixels, PenWidthIsInChartUnits) {
    SectionMaker m(0, 600, 1000, 0);
    m.pen(HGF_PEN_SOLID, 100, 0x02FFFFFF).box(HGF_ITEM_LINE, 100, 300, 900, 300);
    Image image = render(m.section());  // 1 unit = 1 px
    EXPECT_EQ(image.atChart(500, 340), kWhite);
    EXPECT_EQ(image.atChart(500, 260), kWhite);
    EXPECT_EQ(image.atChart(500, 360), kBlack);
}

TEST(RenderPixels, PointListKinds) {
    std::vector<HgfPoint> triangle = {{100, 100}, {500, 100}, {300, 500}};
    for (uint16_t kind : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{4}}) {
        SectionMaker m;
        m.pen(HGF_PEN_SOLID, 4, 0x02FFFFFF).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1)).poly(kind, triangle);
        Image image = render(m.section());
        bool closed = kind == 2 || kind == 4;
        SCOPED_TRACE(kind);
        EXPECT_EQ(image.atChart(300, 200), closed ? kRed : kBlack);
        // The closing edge from the last point back to the first.
        EXPECT_EQ(image.atChart(200, 300), closed ? kWhite : kBlack);
        EXPECT_EQ(image.atChart(300, 100), kWhite);
    }
}

TEST(RenderPixels, PathFiguresAndDrawModes) {
    for (uint16_t mode : {uint16_t{2}, uint16_t{3}}) {
        SectionMaker m;
        m.pen(HGF_PEN_SOLID, 4, 0x02FFFFFF).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(2)).beginPath();
        m.poly(2, {{100, 100}, {400, 100}, {400, 400}, {100, 400}})
            .item(HGF_ITEM_CLOSE_FIGURE, nullptr, 0)
            .poly(2, {{200, 200}, {300, 200}, {300, 300}, {200, 300}})
            .item(HGF_ITEM_CLOSE_FIGURE, nullptr, 0)
            .endPath(mode);
        Image image = render(m.section());
        SCOPED_TRACE(mode);
        EXPECT_EQ(image.atChart(150, 150), mode == 3 ? kBlue : kBlack);
        // Even-odd: the inner square is a hole.
        EXPECT_EQ(image.atChart(250, 250), kBlack);
        // Both figures are outlined, the closing edges included.
        EXPECT_EQ(image.atChart(100, 250), kWhite);
        EXPECT_EQ(image.atChart(200, 250), kWhite);
    }
}

TEST(RenderPixels, ArcsPiesAndBands) {
    // A closed arc from 0 to 90 degrees: the upper right quarter.
    SectionMaker pie;
    pie.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .arc(HGF_ITEM_CLOSED_ARC, 300, 500, 700, 100, 0, 900);
    Image a = render(pie.section());
    EXPECT_EQ(a.atChart(560, 360), kRed);
    EXPECT_EQ(a.atChart(440, 360), kBlack);
    EXPECT_EQ(a.atChart(560, 240), kBlack);

    // From 270 to 90 degrees counter-clockwise: the right half.
    SectionMaker half;
    half.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .arc(HGF_ITEM_CLOSED_ARC, 300, 500, 700, 100, 2700, 900);
    Image b = render(half.section());
    EXPECT_EQ(b.atChart(560, 240), kRed);
    EXPECT_EQ(b.atChart(440, 300), kBlack);

    // A band as the filter sends an elliptic slice's side: arc, then the
    // reverse arc of the box lowered by 100, in a filled path.
    SectionMaker band;
    band.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(2)).beginPath()
        .arc(HGF_ITEM_ARC, 300, 500, 700, 200, 1800, 3600)
        .arc(HGF_ITEM_REVERSE_ARC, 300, 400, 700, 100, 3600, 1800)
        .endPath(3);
    Image c = render(band.section());
    EXPECT_EQ(c.atChart(500, 150), kBlue);   // between the two lower halves
    EXPECT_EQ(c.atChart(500, 300), kBlack);  // inside the upper ellipse
    EXPECT_EQ(c.atChart(500, 90), kBlack);   // below the band

    // An open arc is only outlined.
    SectionMaker open;
    open.pen(HGF_PEN_SOLID, 10, 0x02FFFFFF).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .arc(HGF_ITEM_ARC, 300, 500, 700, 100, 0, 1800);
    Image d = render(open.section());
    EXPECT_EQ(d.atChart(500, 500), kWhite);
    EXPECT_EQ(d.atChart(500, 400), kBlack);
    EXPECT_EQ(d.atChart(500, 100), kBlack);
}

TEST(RenderPixels, RoundRectangle) {
    SectionMaker m;
    m.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1));
    HgfRoundRect r{100, 500, 500, 100, 200, 200};
    m.item(HGF_ITEM_ROUND_RECT, &r, sizeof r);
    Image image = render(m.section());
    EXPECT_EQ(image.atChart(300, 300), kRed);
    EXPECT_EQ(image.atChart(300, 495), kRed);   // the straight top edge
    EXPECT_EQ(image.atChart(110, 490), kBlack);  // the rounded corner
}

TEST(RenderPixels, Transforms) {
    // The unit square 0..100 drawn under each transform; where it lands.
    struct Case {
        const char *what;
        bool group;
        TransformRecord t;
        double inX, inY, outX, outY;
    } cases[] = {
        {"offset", false, makeTransform(128, 0, 0, 128, 300, 200), 350, 250, 50, 50},
        {"scale", false, makeTransform(512, 0, 0, 256, 0, 0), 350, 150, 50, 250},
        {"rotation by 90 degrees", false, makeTransform(0, 128, -128, 0, 200, 0), 150, 50, 50, 50},
        {"group offset", true, makeTransform(128, 0, 0, 128, 600, 300), 650, 350, 50, 50},
    };
    for (const Case &c : cases) {
        SectionMaker m;
        m.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1));
        if (c.group) m.beginGroup(&c.t); else m.transform(c.t);
        m.box(HGF_ITEM_RECTANGLE, 0, 100, 100, 0);
        if (c.group) m.endGroup();
        Image image = render(m.section());
        SCOPED_TRACE(c.what);
        EXPECT_EQ(image.atChart(c.inX, c.inY), kRed);
        EXPECT_EQ(image.atChart(c.outX, c.outY), kBlack);
    }
}

TEST(RenderPixels, TransformStateEndsWithIdentityAndGroup) {
    TransformRecord shift = makeTransform(128, 0, 0, 128, 500, 0);
    TransformRecord identity = shift;
    identity.flags = HGF_XF_IDENTITY;  // the other fields as the last record left them
    SectionMaker m;
    m.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .transform(shift).box(HGF_ITEM_RECTANGLE, 0, 100, 100, 0)
        .transform(identity).box(HGF_ITEM_RECTANGLE, 0, 300, 100, 200)
        .beginGroup(&shift).endGroup().box(HGF_ITEM_RECTANGLE, 0, 500, 100, 400);
    Image image = render(m.section());
    EXPECT_EQ(image.atChart(550, 50), kRed);
    EXPECT_EQ(image.atChart(50, 50), kBlack);
    EXPECT_EQ(image.atChart(50, 250), kRed);
    EXPECT_EQ(image.atChart(50, 450), kRed);
    EXPECT_EQ(image.atChart(550, 450), kBlack);
}

TEST(RenderPixels, PlacedTextAnchors) {
    // White pixels left or right of the anchor x, above or below anchor y.
    struct Case {
        uint16_t flags;
        bool left, right, above, below;
    } cases[] = {
        {HGF_TEXT_LEFT, false, true, false, true},
        {HGF_TEXT_RIGHT, true, false, false, true},
        {HGF_TEXT_CENTRE, true, true, false, true},
        {HGF_TEXT_LEFT | HGF_TEXT_BOTTOM, false, true, true, false},
        {HGF_TEXT_CENTRE | HGF_TEXT_BOTTOM, true, true, true, false},
    };
    for (const Case &c : cases) {
        SectionMaker m;
        m.textColour(0x02FFFFFF).font(60).placedText(500, 300, c.flags, "MMMM");
        Image image = render(m.section());
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(image.count(kWhite, 0, 600, 495, 0) > 0, c.left);
        EXPECT_EQ(image.count(kWhite, 505, 600, 1000, 0) > 0, c.right);
        EXPECT_EQ(image.count(kWhite, 0, 600, 1000, 302) > 0, c.above);
        EXPECT_EQ(image.count(kWhite, 0, 298, 1000, 0) > 0, c.below);
    }
}

TEST(RenderPixels, TextObjectAlignment) {
    // Frame p1 = 200, p3 = 800, top p2 = 400.
    struct Case {
        uint16_t alignment;
        double fromX, toX;  // where the text must lie
    } cases[] = {{1, 200, 500}, {2, 500, 800}, {3, 350, 650}};
    for (const Case &c : cases) {
        SectionMaker m;
        m.textColour(0x02FFFFFF).font(60).textObject(200, 400, 800, 300, c.alignment, "MMM");
        Image image = render(m.section());
        SCOPED_TRACE(c.alignment);
        int inside = image.count(kWhite, c.fromX, 400, c.toX, 300);
        EXPECT_GT(inside, 200);
        EXPECT_EQ(image.count(kWhite, 0, 600, 1000, 0), inside);
    }
}

TEST(RenderPixels, TextHeightBoldAndCharset) {
    SectionMaker small, large, bold;
    small.textColour(0x02FFFFFF).font(40).placedText(100, 500, 0, "HHHH");
    large.textColour(0x02FFFFFF).font(120).placedText(100, 500, 0, "HHHH");
    bold.textColour(0x02FFFFFF).font(40, 700).placedText(100, 500, 0, "HHHH");
    int s = render(small.section()).count(kWhite, 0, 600, 1000, 0);
    int l = render(large.section()).count(kWhite, 0, 600, 1000, 0);
    int b = render(bold.section()).count(kWhite, 0, 600, 1000, 0);
    EXPECT_GT(l, 5 * s);
    EXPECT_GT(b, s * 5 / 4);
    // A 120-unit cell: the capitals reach well down but stay inside it.
    Image image = render(large.section());
    EXPECT_GT(image.count(kWhite, 0, 430, 1000, 380), 0);
    EXPECT_EQ(image.count(kWhite, 0, 380, 1000, 0), 0);
}

TEST(RenderPixels, TextKeepsItsShareOfThePageAtEveryScale) {
    // The same chart in units ten times larger: the same picture.
    SectionMaker small(0, 600, 1000, 0), large(0, 6000, 10000, 0);
    small.textColour(0x02FFFFFF).font(60).placedText(100, 300, 0, "Scale");
    large.textColour(0x02FFFFFF).font(600).placedText(1000, 3000, 0, "Scale");
    int a = render(small.section(), 500, 300).count(kWhite, 0, 600, 1000, 0);
    int b = render(large.section(), 500, 300).count(kWhite, 0, 6000, 10000, 0);
    EXPECT_GT(a, 100);
    EXPECT_NEAR(b, a, a / 20);
}

TEST(RenderPixels, MalformedItemsAreSkipped) {
    SectionMaker m;
    uint8_t junk[3] = {1, 2, 3};
    m.item(HGF_ITEM_PEN, junk, 3)
        .item(HGF_ITEM_RECTANGLE, junk, 3)
        .item(HGF_ITEM_BEGIN_GROUP, junk, 3)
        .item(HGF_ITEM_POINTS, junk, 3)        // not whole points
        .item(HGF_ITEM_DRAW_PATH, junk, 2)     // no path open
        .item(HGF_ITEM_PLACED_TEXT, junk, 3)
        .item(0x7777, junk, 3)
        .brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .pen(HGF_PEN_NONE, 0, 0)
        .box(HGF_ITEM_RECTANGLE, 100, 500, 400, 300);
    Image image = render(m.section());
    EXPECT_EQ(image.skipped, 6u);
    EXPECT_EQ(image.atChart(250, 400), kRed);
}

TEST(RenderPixels, ThePageHasAMarginAroundTheExtents) {
    // Text anchored at the extents' corners, as a 2.x chart's first line
    // and footnote are: it stays off the page's edge.
    SectionMaker m;
    m.textColour(0x02FFFFFF).font(60)
        .placedText(0, 600, HGF_TEXT_LEFT, "Top")
        .placedText(1000, 0, HGF_TEXT_RIGHT | HGF_TEXT_BOTTOM, "Foot");
    Image image = render(m.section());
    int edge = 0;
    for (int x = 0; x < image.width; ++x) edge += (image.at(x, 0) != kBlack) + (image.at(x, image.height - 1) != kBlack);
    for (int y = 0; y < image.height; ++y) edge += (image.at(0, y) != kBlack) + (image.at(image.width - 1, y) != kBlack);
    EXPECT_EQ(edge, 0);
    EXPECT_GT(image.count(kWhite, 0, 600, 300, 500), 100);
    EXPECT_GT(image.count(kWhite, 700, 100, 1000, 0), 100);
    // The margin is a fiftieth of each side; the page keeps the aspect.
    hgfrender::ChartBox page = hgfrender::pageBoxOf(m.section());
    EXPECT_DOUBLE_EQ(page.left, -20);
    EXPECT_DOUBLE_EQ(page.right, 1020);
    EXPECT_DOUBLE_EQ(page.bottom, -12);
    EXPECT_DOUBLE_EQ(page.top, 612);
}

TEST(RenderPixels, ExtentsWithoutAreaFallBackToWhatIsDrawn) {
    SectionMaker m(0, 0, 0, 0);
    m.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .box(HGF_ITEM_RECTANGLE, 2000, 3000, 4000, 1000);
    hgfrender::ChartBox box = hgfrender::chartBoxOf(m.section());
    EXPECT_EQ(box.left, 2000);
    EXPECT_EQ(box.right, 4000);
    EXPECT_EQ(box.bottom, 1000);
    EXPECT_EQ(box.top, 3000);
    Image image = render(m.section(), 200, 200);
    EXPECT_EQ(image.at(100, 100), kRed);
}

TEST(Charset, DecodesSingleByteText) {
    hgfrender::Charset cp437;
    EXPECT_EQ(cp437.decode("\x82\x8a\xc4"), "\xC3\xA9\xC3\xA8\xE2\x94\x80");  // é è ─
    EXPECT_EQ(cp437.decode(std::string("A\x01" "B", 3)), "A B");
    hgfrender::Charset latin1("ISO-8859-1");
    EXPECT_EQ(latin1.decode("\xe9"), "\xC3\xA9");
    EXPECT_THROW(hgfrender::Charset("NO-SUCH-CHARSET"), std::invalid_argument);
    EXPECT_THROW(hgfrender::Charset("UTF-16"), std::invalid_argument);
}

// Multi-byte sets are refused, whatever share of single bytes they define.
TEST(Charset, RefusesMultiByteSets) {
    for (const char *name : {"UTF-8", "SHIFT_JIS", "GB18030", "EUC-KR", "BIG5"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(hgfrender::Charset{name}, std::invalid_argument);
    }
    for (const char *name : {"CP437", "ISO-8859-1", "ISO-8859-8", "CP1252", "KOI8-R"}) {
        SCOPED_TRACE(name);
        EXPECT_NO_THROW(hgfrender::Charset{name});
    }
}

// Bytes that decode to C1 controls become spaces, as C0 controls do.
TEST(Charset, C1ControlsBecomeSpaces) {
    hgfrender::Charset latin1("ISO-8859-1");
    EXPECT_EQ(latin1.decode("a\x85" "b\x9b" "c\x80\x9f\xa0"), "a b c  \xC2\xA0");
    EXPECT_EQ(latin1.decode("\x1b\x7f"), "  ");
}

// In every charset, no byte decodes to a control, wherever the charset puts
// its controls (the EBCDIC sets put C0 controls above 0x20, DEL at 0x07).
TEST(Charset, NoByteDecodesToAControlInAnyCharset) {
    for (const char *name : {"IBM037", "CP500", "CP1026", "IBM1047", "CP437", "ISO-8859-1", "CP1252", "KOI8-R"}) {
        SCOPED_TRACE(name);
        hgfrender::Charset charset(name);
        for (int b = 0; b < 256; ++b) {
            const std::string &s = charset.decode(static_cast<unsigned char>(b));
            ASSERT_FALSE(s.empty()) << b;
            const auto first = static_cast<unsigned char>(s[0]);
            EXPECT_FALSE(s.size() == 1 && (first < 0x20 || first == 0x7F)) << b;
            EXPECT_FALSE(s.size() == 2 && first == 0xC2 && static_cast<unsigned char>(s[1]) < 0xA0) << b;
        }
    }
    EXPECT_EQ(hgfrender::Charset("IBM037").decode("\xc1\x37\x26\x07\xc2"), "A   B");
}

}  // namespace
