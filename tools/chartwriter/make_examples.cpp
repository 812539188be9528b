// hgf-make-examples FOLDER: writes the bundled example files into FOLDER.
//
// The files under examples/ are this program's output; a test regenerates
// them and compares byte for byte, so change them here, never by hand.
//
// Conventions of these examples: 3.x charts span 0..10000 by 0..7500 chart
// units; arc angle words are tenths of a degree, counter-clockwise from the
// positive x axis. Text is in code page 437, as charts of that era store
// it: accented letters and box-drawing characters are bytes above 127
// (0x81 u-umlaut, 0x82 e-acute, 0x85 a-grave, 0x8A e-grave, 0x8B
// i-diaeresis, 0xC4 and 0xCD horizontal lines, 0xC9 and 0xBB double
// corners).
//
// Colours: a chart that names no palette file (or a file of several
// charts) is drawn on the black background of the built-in palette, so
// its text and axes are light; bars.ch3 names ocean.pal, whose background
// is dark blue.
//
// Text records: the frame is left, top, right, bottom; the text hangs from
// the top, and the alignment code places it: 1 left at the left edge, 2
// centred, 3 right at the right edge (as the renderer reads the alignment
// the filter derives from it; render/README.md lists those readings).
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "hgfwriter/writer.h"

namespace {

using hgfw::Box;
using hgfw::ChartWriter;
using hgfw::Colour;
using hgfw::PathList;
using hgfw::Point;

// Fill variants of the shape records: 1 fills with the fill colour, 2 keeps
// the style of the last fill pattern record (here hatched). Variant 0 would
// draw the outline only.
constexpr uint16_t kSolid(uint16_t base) { return static_cast<uint16_t>(base + 1); }
constexpr uint16_t kPatterned(uint16_t base) { return static_cast<uint16_t>(base + 2); }

// Alignment codes of text records.
constexpr uint16_t kLeft = 1;
constexpr uint16_t kCentre = 2;
constexpr uint16_t kRight = 3;

// Light ink for the black background of the built-in palette: its entry 3
// is white, entry 63 light grey.
Colour White() { return Colour::entry(3); }
Colour LightGrey() { return Colour::entry(63); }

hgfw::Text3 Label(int16_t left, int16_t top, int16_t right, int16_t bottom,
                  std::string text, float size, uint16_t flags,
                  Colour colour = Colour::entry(3)) {
    hgfw::Text3 t;
    t.p1 = left;
    t.p2 = top;
    t.p3 = right;
    t.p4 = bottom;
    t.text = std::move(text);
    t.size = size;
    t.flags = flags;
    t.colour = colour;
    return t;
}

// A 16-colour palette of blues and greens, on a dark blue background.
ChartWriter OceanPalette() {
    ChartWriter w;
    w.paletteFile();
    w.paletteBackground(1, 0, 32, 64);
    const uint8_t colours[][3] = {
        {255, 255, 255}, {0, 0, 0},      {0, 51, 102},   {0, 102, 153},
        {0, 153, 204},   {51, 204, 255}, {0, 128, 128},  {32, 178, 170},
        {102, 205, 170}, {46, 139, 87},  {240, 248, 255}, {176, 196, 222},
        {70, 130, 180},  {25, 25, 112},  {255, 215, 0},  {255, 127, 80},
    };
    for (const auto &c : colours) w.paletteEntry(c[0], c[1], c[2]);
    w.palette060F(0);
    w.paletteEnd();
    return w;
}

// Quarterly sales of two regions as grouped bars, with an axis, a title,
// quarter labels and a legend. Colours come from the ocean palette.
ChartWriter BarChart() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 10000, 7500});
    w.paletteReference("C:\\HG\\PALS\\OCEAN.PAL", 6);

    // Title.
    w.group({1000, 6800, 9000, 7400});
    w.text(Label(1000, 7300, 9000, 6900, "Quarterly sales \xC4 Z\x81rich & Gen\x8Ave",
                 6.0f, kCentre | hgfw::kTextBold, Colour::entry(0)));
    w.endGroup();

    // Axes with tick marks.
    w.group({900, 900, 9500, 6600});
    w.lineColour(Colour::entry(0));
    w.lineWidth(30);
    w.lineStyle(0);
    std::vector<std::vector<Point>> axis = {
        {{1000, 6500}, {1000, 1000}, {9400, 1000}}};
    for (int16_t y = 2100; y <= 6500; y = static_cast<int16_t>(y + 1100)) {
        axis.push_back({{900, y}, {1000, y}});
    }
    w.polyline(PathList::of(axis));
    w.endGroup();

    // Bars: one group per quarter, two regions each.
    const int16_t north[] = {2600, 3400, 4100, 5200};
    const int16_t south[] = {1900, 2800, 3600, 3900};
    const char *quarters[] = {"Q1", "Q2", "Q3", "Q4"};
    for (int q = 0; q < 4; ++q) {
        auto x = static_cast<int16_t>(1500 + q * 2000);
        w.group({x, 500, static_cast<int16_t>(x + 1400), 6000});
        w.lineColour(Colour::entry(1));
        w.lineWidth(10);
        w.fillColour(Colour::entry(4));
        w.rectangle(0, 0, x, north[q], static_cast<int16_t>(x + 600), 1000,
                    kSolid(hgfw::kRectangle));
        // South bars are hatched: pattern lines on the fill colour.
        w.fillPattern(5);
        w.patternColour(Colour::entry(2));
        w.fillColour(Colour::entry(8));
        w.rectangle(0, 0, static_cast<int16_t>(x + 700), south[q],
                    static_cast<int16_t>(x + 1300), 1000,
                    kPatterned(hgfw::kRectangle));
        w.text(Label(x, 900, static_cast<int16_t>(x + 1300), 550, quarters[q],
                     3.5f, kCentre, Colour::entry(0)));
        w.endGroup();
    }

    // Legend.
    w.group({7400, 5600, 9800, 6600});
    w.lineColour(Colour::entry(1));
    w.fillColour(Colour::entry(4));
    w.rectangle(0, 0, 7500, 6500, 7800, 6250, kSolid(hgfw::kRectangle));
    w.text(Label(7900, 6500, 9800, 6250, "North", 3.0f, kLeft, Colour::entry(0)));
    w.fillPattern(5);
    w.patternColour(Colour::entry(2));
    w.fillColour(Colour::entry(8));
    w.rectangle(0, 0, 7500, 6050, 7800, 5800, kPatterned(hgfw::kRectangle));
    w.text(Label(7900, 6050, 9800, 5800, "South", 3.0f, kLeft, Colour::entry(0)));
    w.endGroup();

    w.endRecord();
    return w;
}

// Two charts in one file, named by a directory: a pie of closed arcs with
// one slice pulled out as an elliptic band, and a line chart of a polyline
// with markers.
ChartWriter TwoCharts() {
    ChartWriter w;
    w.chart3(true);
    w.directory({"MARKET SHARE", "MONTHLY VISITS"});

    // Chart 0: pie.
    w.chartStart({0, 0, 10000, 7500});
    w.group({2000, 1000, 8000, 7000});
    w.text(Label(2000, 7200, 8000, 6600, "Market share", 6.0f,
                 kCentre | hgfw::kTextBold));
    w.lineColour(White());
    const struct {
        int16_t start, end;
        Colour fill;
    } slices[] = {
        {0, 1300, Colour::rgb(0, 102, 204)},
        {1300, 2300, Colour::rgb(255, 153, 0)},
        {2300, 3000, Colour::rgb(0, 153, 51)},
    };
    for (const auto &s : slices) {
        w.fillColour(s.fill);
        w.arc(5000, 3800, 2200, 1600, 1, s.start, s.end, kSolid(hgfw::kArc));
    }
    // The last slice, pulled out, with the depth of its edge as a band.
    w.fillColour(Colour::rgb(204, 0, 0));
    w.arc(5300, 3600, 2200, 1600, 1, 3000, 3600, kSolid(hgfw::kArc));
    w.band(5300, 3600, 2200, 1600, 3000, 3600, 250, kSolid(hgfw::kBand));
    w.endGroup();
    w.chartEnd();

    // Chart 1: line chart.
    w.chartStart({0, 0, 10000, 7500});
    w.group({500, 500, 9500, 7200});
    w.text(Label(1000, 7200, 9000, 6600, "Monthly visits", 6.0f,
                 kCentre | hgfw::kTextBold));
    w.lineColour(White());
    w.lineWidth(20);
    w.polyline(PathList::of({{{1000, 6000}, {1000, 1000}, {9000, 1000}}}));
    std::vector<Point> visits;
    const int16_t ys[] = {1800, 2400, 2100, 3300, 4200, 3900, 5100, 5600};
    for (int i = 0; i < 8; ++i) {
        visits.push_back({static_cast<int16_t>(1500 + i * 1000), ys[i]});
    }
    w.lineColour(Colour::rgb(0, 102, 204));
    w.lineWidth(40);
    w.polyline(PathList::of({visits}), hgfw::kPolyline3);
    w.fillColour(Colour::rgb(0, 102, 204));
    w.marker(visits, 120, 1, 0);
    w.endGroup();
    w.chartEnd();

    w.endRecord();
    return w;
}

// A pie of household spending drawn as a 3-D disc: closed arcs for the
// slice tops, elliptic bands for the visible rim of the front slices, and
// one slice pulled out. Labels and a title are text records.
ChartWriter PieChart() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 10000, 7500});

    w.group({1000, 6600, 9000, 7400});
    w.text(Label(1000, 7300, 9000, 6700, "Household spending", 6.0f,
                 kCentre | hgfw::kTextBold));
    w.endGroup();

    const struct {
        int16_t start, end;  // tenths of a degree
        Colour fill;
        const char *label;
        int16_t lx, ly;
        uint16_t align;  // labels right of the pie end at its frame's right
    } slices[] = {
        {0, 1260, Colour::rgb(0, 102, 204), "Housing 35%", 7300, 5200, kRight},
        {1260, 2160, Colour::rgb(255, 153, 0), "Food 25%", 1200, 5200, kLeft},
        {2160, 2880, Colour::rgb(0, 153, 51), "Transport 20%", 1000, 1500, kLeft},
    };
    w.group({1500, 1000, 8500, 6400});
    w.lineColour(White());
    w.lineWidth(15);
    for (const auto &sl : slices) {
        w.fillColour(sl.fill);
        // The rim shows below the front half of the disc (180 to 360
        // degrees), so only slices reaching past 180 degrees get a band.
        if (sl.end > 1800) {
            const auto from = static_cast<int16_t>(sl.start > 1800 ? sl.start : 1800);
            w.band(5000, 3800, 2600, 1700, from, sl.end, 300, kSolid(hgfw::kBand));
        }
        w.arc(5000, 3800, 2600, 1700, 1, sl.start, sl.end, kSolid(hgfw::kArc));
    }
    // Savings, pulled out towards the lower right, with its own rim.
    w.fillColour(Colour::rgb(204, 0, 0));
    w.band(5300, 3550, 2600, 1700, 2880, 3600, 300, kSolid(hgfw::kBand));
    w.arc(5300, 3550, 2600, 1700, 1, 2880, 3600, kSolid(hgfw::kArc));
    w.endGroup();

    w.group({800, 1000, 9200, 5600});
    for (const auto &sl : slices) {
        w.text(Label(sl.lx, sl.ly, static_cast<int16_t>(sl.lx + 2000),
                     static_cast<int16_t>(sl.ly - 400), sl.label, 3.0f, sl.align));
    }
    w.text(Label(7300, 1500, 9300, 1100, "Savings 20%", 3.0f, kRight,
                 Colour::rgb(255, 80, 80)));
    w.endGroup();

    w.endRecord();
    return w;
}

// Temperatures of two cities over a year: a dashed grid, axes with ticks,
// one polyline per city with its markers (circles joined by the marker
// record's own line, triangles over a second-family polyline), and a
// legend.
ChartWriter LineChart() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 10000, 7500});

    w.group({1000, 6700, 9000, 7400});
    w.text(Label(1000, 7300, 9000, 6800, "Average temperature", 6.0f,
                 kCentre | hgfw::kTextBold));
    w.endGroup();

    // Grid and axes.
    w.group({900, 900, 9500, 6500});
    w.lineColour(LightGrey());
    w.lineWidth(5);
    w.lineStyle(1);  // dotted
    std::vector<std::vector<Point>> grid;
    for (int16_t y = 2000; y <= 6000; y = static_cast<int16_t>(y + 1000)) {
        grid.push_back({{1000, y}, {9200, y}});
    }
    w.polyline(PathList::of(grid));
    w.lineColour(White());
    w.lineWidth(25);
    w.lineStyle(0);
    std::vector<std::vector<Point>> axes = {{{1000, 6200}, {1000, 1000}, {9200, 1000}}};
    for (int m = 0; m < 12; ++m) {
        const auto x = static_cast<int16_t>(1400 + m * 700);
        axes.push_back({{x, 1000}, {x, 900}});
    }
    w.polyline(PathList::of(axes));
    w.endGroup();

    // Month initials under the ticks.
    w.group({1000, 400, 9400, 900});
    const char *months = "JFMAMJJASOND";
    for (int m = 0; m < 12; ++m) {
        const auto x = static_cast<int16_t>(1250 + m * 700);
        w.text(Label(x, 850, static_cast<int16_t>(x + 300), 500,
                     std::string(1, months[m]), 2.5f, kCentre));
    }
    w.endGroup();

    const int16_t north[] = {1300, 1400, 1900, 2500, 3200, 3800,
                             4200, 4100, 3500, 2800, 2000, 1500};
    const int16_t south[] = {4600, 4500, 4200, 3700, 3100, 2600,
                             2400, 2700, 3100, 3600, 4100, 4500};
    std::vector<Point> a, b;
    for (int m = 0; m < 12; ++m) {
        const auto x = static_cast<int16_t>(1400 + m * 700);
        a.push_back({x, north[m]});
        b.push_back({x, south[m]});
    }

    // North: circles joined by the marker record itself.
    w.group({1000, 1000, 9400, 6200});
    w.lineColour(Colour::rgb(0, 102, 204));
    w.lineWidth(30);
    w.fillColour(Colour::rgb(0, 102, 204));
    w.fillPattern(0);
    w.marker(a, 180, 9, 1);
    w.endGroup();

    // South: a second-family polyline, then triangles on its points.
    w.group({1000, 1000, 9400, 6200});
    w.lineColour(Colour::rgb(204, 51, 0));
    w.lineWidth(30);
    w.polyline(PathList::of({b}), hgfw::kPolyline3);
    w.marker(b, 200, 7, 0, hgfw::kMarker + 1);
    w.endGroup();

    // Legend.
    w.group({7000, 6000, 9800, 6800});
    w.lineColour(Colour::rgb(0, 102, 204));
    w.marker({{7300, 6550}}, 180, 9, 0);
    w.text(Label(7500, 6700, 9800, 6400, "North", 3.0f, kLeft));
    w.lineColour(Colour::rgb(204, 51, 0));
    w.marker({{7300, 6200}}, 200, 7, 0);
    w.text(Label(7500, 6350, 9800, 6050, "South", 3.0f, kLeft));
    w.endGroup();

    w.endRecord();
    return w;
}

// A text slide: a bold title over a rule, bullet lines whose bullets are
// symbol codes (a triangle, a dot, a check mark, then squares), an italic
// quotation and an underlined footnote in a box-drawing frame. In a string
// 0xFD stands for a dash and 0xFC for an asterisk.
ChartWriter TextSlide() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 10000, 7500});

    w.group({500, 6000, 9500, 7300});
    w.text(Label(500, 7100, 9500, 6400, "Release plan", 8.0f,
                 kCentre | hgfw::kTextBold, Colour::rgb(102, 178, 255)));
    w.lineColour(Colour::rgb(102, 178, 255));
    w.lineWidth(40);
    w.polyline(PathList::of({{{800, 6200}, {9200, 6200}}}));
    w.endGroup();

    w.group({800, 2500, 9500, 5900});
    const struct {
        const char *bullet;
        const char *text;
    } lines[] = {
        {"\xF9", "Spring \xFD read every chart kind"},
        {"\xFA", "Summer \xFD resume after each object"},
        {"\xFB", "Autumn \xFD return to saved places"},
        {"\xFE", "Winter \xFD caf\x82, cr\x8Ame, na\x8Bve \x85 la carte"},
        {"\xFE", "Next year \xFD the same again"},
    };
    int16_t y = 5600;
    for (const auto &l : lines) {
        w.text(Label(1000, y, 1400, static_cast<int16_t>(y - 400), l.bullet, 4.0f,
                     kLeft, Colour::rgb(255, 80, 80)));
        w.text(Label(1600, y, 9400, static_cast<int16_t>(y - 400), l.text, 4.0f, kLeft,
                     Colour::rgb(255, 255, 255)));
        y = static_cast<int16_t>(y - 700);
    }
    w.endGroup();

    w.group({800, 500, 9500, 2400});
    w.text(Label(1000, 2200, 9000, 1700, "\"Small steps, every one tested.\" \xFC",
                 3.5f, kCentre | hgfw::kTextItalic, Colour::rgb(160, 160, 160)));
    w.text(Label(1000, 1000, 9000, 600, "\xC9\xCD\xCD Draft for review \xCD\xCD\xBB",
                 2.5f, kCentre | hgfw::kTextUnderline, Colour::rgb(255, 255, 255)));
    w.endGroup();

    w.endRecord();
    return w;
}

// A bullet list: a title between double lines, four bullet lines (one with
// accented letters) and a footnote. Record 30 with 1 and 2 turns bullets
// on.
ChartWriter BulletList() {
    ChartWriter w;
    w.chart2();
    w.record30(1, 2);
    w.page(0, 5000, 0, 0);
    w.bulletStyle(2);
    hgfw::TextLine title;
    title.kind = 0;
    title.size = 6.0f;
    title.justify = 2;
    title.text = "\xCD\xCD Project goals \xCD\xCD";
    title.style = hgfw::kStyleBold;
    w.textLine(title);
    hgfw::TextLine gap;
    gap.kind = 0;
    gap.size = 3.0f;
    w.textLine(gap);  // an empty line moves the cursor down
    for (const char *item : {"Read every chart kind", "Resume after a break",
                             "Never read past the data",
                             "Accents: caf\x82, cr\x8Ame, na\x8Bve"}) {
        hgfw::TextLine line;
        line.kind = 3;
        line.size = 4.0f;
        line.justify = 1;
        line.text = item;
        w.textLine(line);
    }
    hgfw::TextLine foot;
    foot.kind = 2;
    foot.size = 2.0f;
    foot.justify = 3;
    foot.text = "Draft \xC4 v2";
    foot.style = hgfw::kStyleItalic;
    w.textLine(foot);
    w.endRecord();
    return w;
}

// A chart drawn from a picture record: a filled triangle and an open zigzag
// in the first block; a wave of 150 points (more than one 128-point batch)
// and a short run of points sized by a pending value in the second; an
// ellipse, a rounded rectangle and a caption in the third; a label record
// after the picture names the ellipse, at the end of a leader line drawn
// last (a label hangs from the first point of the last figure drawn, and
// at the ellipse's own box corner it would lie across the outline).
ChartWriter PictureChart() {
    ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    hgfw::TextLine title;
    title.size = 5.0f;
    title.justify = 2;
    title.text = "Shapes";
    title.style = hgfw::kStyleBold;
    w.textLine(title);

    hgfw::PictureBlock lines;
    lines.form = 2;
    lines.formOptions = hgfw::PictureBlock::formOptions2(1);
    lines.list.shape(1, {{1000, 2000}, {4000, 2000}, {2500, 5000}});
    lines.list.openList({{5000, 2000},
                         {6000, 4000},
                         {7000, 2000},
                         {8000, 4000},
                         {9000, 2000}});

    hgfw::PictureBlock wave;
    std::vector<Point> crests;
    for (int i = 0; i < 150; ++i) {
        const int phase = i % 20 < 10 ? i % 20 : 20 - i % 20;
        crests.push_back({static_cast<int16_t>(1000 + 80 * i),
                          static_cast<int16_t>(500 + 60 * phase)});
    }
    wave.list.openList24(crests);
    wave.list.brush(0, 1);
    wave.list.pending(4);
    wave.list.pointList(4, {{12500, 500}, {13500, 500}, {13500, 1500}, {12500, 1500}});

    hgfw::PictureBlock shapes;
    shapes.form = 5;
    shapes.formOptions = hgfw::PictureBlock::formOptions5(0);
    shapes.tableSize = 1;
    shapes.list.roundRect(300, 6500, 8500, 11000, 6500, 0);
    shapes.list.height(500);
    shapes.list.align(2);
    shapes.list.text(8750, 6000, "rounded", hgfw::kStyleItalic);
    shapes.list.ellipse(3000, 7500, 1500, 900, 1);
    // The leader: from below the ellipse's left end, where the label
    // hangs, up to its outline.
    shapes.list.openList({{700, 6300}, {1800, 6950}});

    hgfw::Picture pic;
    pic.block(lines).block(wave).block(shapes);
    w.picture(pic);
    w.label("ellipse");
    w.endRecord();
    return w;
}

// A presentation of the example charts. The first entry names its chart
// with a DOS path in upper case, as files of that era do; the host finds
// bullets.ch2 next to the presentation case-insensitively. One entry of
// another sub-type is skipped, and the last names a chart that does not
// exist.
ChartWriter Slides() {
    ChartWriter w;
    w.presentation();
    w.chartEntry("C:\\HG\\CHARTS\\BULLETS.CH2", 8);
    w.chartEntry("bars.ch3");
    w.reference(21, {0, 0});  // another kind of entry, skipped
    w.chartEntry("picture.ch2");
    w.chartEntry("C:\\HG\\CHARTS\\MISSING.CH2");
    w.endRecord();
    return w;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: hgf-make-examples FOLDER\n");
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        const struct {
            const char *name;
            ChartWriter file;
        } files[] = {
            {"ocean.pal", OceanPalette()}, {"bars.ch3", BarChart()},
            {"two-charts.ch3", TwoCharts()}, {"bullets.ch2", BulletList()},
            {"picture.ch2", PictureChart()}, {"slides.prs", Slides()},
            {"pie.ch3", PieChart()},         {"lines.ch3", LineChart()},
            {"slide.ch3", TextSlide()},
        };
        for (const auto &f : files) {
            f.file.save(dir / f.name);
            std::printf("%s\n", f.name);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "hgf-make-examples: %s\n", e.what());
        return 1;
    }
    return 0;
}
