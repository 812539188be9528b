// The drawings the command writes, checked without a drawing program: the
// ODG is a sound OpenDocument package of vector shapes, a presentation
// gives a page per chart named after it, a damaged chart still gives a
// drawing of what was read, and the adapter hands every shape over as the
// librevenge shape it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "hgfrevenge/documents.h"
#include "render_support.h"

namespace {

namespace fs = std::filesystem;
using rtest::quote;
using rtest::SectionMaker;

std::string example(const std::string &name) { return std::string(HGF_EXAMPLES) + "/" + name; }

// Runs the real command on one input. Here -o names a folder, and callers then look in it for the
// input's stem with the format as extension. Error output is folded into standard output, so the
// result's text holds warnings as well as the "converted" lines.
rtest::CommandResult convert(const std::string &input, const std::string &format, const std::string &out) {
    return rtest::run(quote(HGF_TEST_CLI) + " convert " + quote(input) + " --format " + format + " -o " +
                      quote(out) + " 2>&1");
}

// The command's own lines of output (not a sanitizer's report).
std::string messages(const std::string &out) {
    // Keeps only lines that start with the command's own prefixes, so two runs can be compared
    // even when other tools print among them. Order and duplicates are kept.
    std::istringstream lines(out);
    std::string kept;
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("hgfilter") || line.starts_with("converted ")) kept += line + "\n";
    return kept;
}

// Reads one package entry through unzip -p, which writes the bare contents without file names. The
// exit status is dropped, so a missing entry shows itself only in the text the caller goes on to
// check.
std::string unzipped(const std::string &odg, const std::string &entry) {
    return rtest::run("unzip -p " + quote(odg) + " " + quote(entry)).out;
}

// Lets xmllint judge the text by its exit status; --noout stops it from echoing the document. An
// empty text fails too, since a document needs a root element, and that is how a missing package
// entry is caught.
bool wellFormedXml(const std::string &xml) {
    std::string folder = rtest::tempFolder("xml");
    std::string path = folder + "/doc.xml";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path) << xml;
    bool ok = rtest::run("xmllint --noout " + quote(path) + " 2>&1").status == 0;
    fs::remove_all(folder);
    return ok;
}

// Gives the page names in document order, spelled as in the XML with entities left undecoded. A
// page without a name is not matched, so the size of the result counts named pages only.
std::vector<std::string> pageNames(const std::string &content) {
    std::vector<std::string> names;
    // The space after draw:page keeps out longer element names that begin the same way, and [^>]*
    // keeps the search for the name inside the one tag.
    std::regex page("<draw:page [^>]*draw:name=\"([^\"]*)\"");
    for (std::sregex_iterator i(content.begin(), content.end(), page), end; i != end; ++i)
        names.push_back((*i)[1]);
    return names;
}

// What makes an ODG sound: the mimetype entry first, stored, naming the
// drawing type; every XML entry well formed; shapes as draw: elements and
// no picture in the package.
void expectSoundOdg(const std::string &odg, size_t pages) {
    // The -Z option gives unzip's detailed listing, with two heading lines and then one line per
    // entry in the order of the archive's directory.
    rtest::CommandResult listing = rtest::run("unzip -Z " + quote(odg));
    // A failed ASSERT leaves this helper only; the test that called it goes on with its next
    // statement.
    ASSERT_EQ(listing.status, 0) << listing.out;
    std::istringstream lines(listing.out);
    std::string line;
    std::getline(lines, line);  // "Archive: ..."
    std::getline(lines, line);  // "Zip file size: ..."
    // The third line is therefore the first entry. In this listing "stor" marks an entry kept
    // uncompressed, which lets a reader find the type near the start of the file without unpacking
    // anything.
    std::getline(lines, line);
    EXPECT_NE(line.find(" stor "), std::string::npos) << line;
    EXPECT_TRUE(line.ends_with(" mimetype")) << line;
    EXPECT_EQ(unzipped(odg, "mimetype"), "application/vnd.oasis.opendocument.graphics");
    for (const char *entry : {"content.xml", "styles.xml", "meta.xml", "settings.xml", "META-INF/manifest.xml"})
        EXPECT_TRUE(wellFormedXml(unzipped(odg, entry))) << entry;
    std::string manifest = unzipped(odg, "META-INF/manifest.xml");
    // The quotes are part of each search text, so a whole path has to match and not just its
    // beginning. The entry "/" stands for the package itself.
    for (const char *entry : {"\"/\"", "\"content.xml\"", "\"styles.xml\"", "\"meta.xml\"", "\"settings.xml\""})
        EXPECT_NE(manifest.find(std::string("manifest:full-path=") + entry), std::string::npos) << entry << manifest;
    std::string content = unzipped(odg, "content.xml");
    EXPECT_EQ(pageNames(content).size(), pages);
    EXPECT_NE(content.find("<draw:"), std::string::npos);
    // A chart passed on as a bitmap could appear in three ways: as an image element, as data
    // embedded in the XML, or as a file under Pictures/. Each of them is ruled out.
    EXPECT_EQ(content.find("<draw:image"), std::string::npos);
    EXPECT_EQ(content.find("office:binary-data"), std::string::npos);
    EXPECT_EQ(listing.out.find("Pictures/"), std::string::npos) << listing.out;
}

// Converts each example twice, once to the zipped package and once to the flat single-file form,
// and expects the same number of pages from both.
TEST(Documents, EveryExampleGivesASoundOdgAndFodg) {
    const struct {
        const char *file;
        size_t pages;
    } examples[] = {{"bars.ch3", 1},  {"bullets.ch2", 1}, {"lines.ch3", 1},  {"picture.ch2", 1},
                    {"pie.ch3", 1},   {"slide.ch3", 1},   {"slides.prs", 3}, {"two-charts.ch3", 2}};
    // One folder serves all the examples. Their stems differ, so no drawing overwrites another.
    std::string out = rtest::tempFolder("odg");
    for (const auto &e : examples) {
        SCOPED_TRACE(e.file);
        std::string stem = fs::path(e.file).stem().string();
        // (The presentation names a chart that is missing: a warning, and
        // its own exit status, but the drawing of the rest.)
        convert(example(e.file), "odg", out);
        // The remaining checks need the file, so a missing one ends the test at once, while the
        // EXPECT checks let the loop reach the other examples.
        ASSERT_TRUE(fs::is_regular_file(out + "/" + stem + ".odg"));
        expectSoundOdg(out + "/" + stem + ".odg", e.pages);
        convert(example(e.file), "fodg", out);
        // The flat form is a single XML document, so it is read directly, and its type is an
        // attribute in the text instead of an entry of its own.
        std::ifstream in(out + "/" + stem + ".fodg");
        // The extra parentheses around the first iterator make this a variable definition; without
        // them it would be parsed as the declaration of a function.
        std::string flat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(wellFormedXml(flat));
        EXPECT_NE(flat.find("office:mimetype=\"application/vnd.oasis.opendocument.graphics\""), std::string::npos);
        EXPECT_EQ(pageNames(flat).size(), e.pages);
    }
    fs::remove_all(out);
}

TEST(Documents, PresentationGivesAPageNamedAfterEachChart) {
    std::string out = rtest::tempFolder("prs");
    // The SVG run is the yardstick for the exit status, so the test need not fix the number that a
    // missing chart leads to.
    rtest::CommandResult svg = convert(example("slides.prs"), "svg", out);
    rtest::CommandResult odg = convert(example("slides.prs"), "odg", out);
    EXPECT_EQ(odg.status, svg.status);
    // The chart it cannot find is reported as for any other format.
    EXPECT_NE(odg.out.find("MISSING.CH2"), std::string::npos) << odg.out;
    // The comparison covers order, spelling and letter case. The missing chart must leave no empty
    // page behind, hence three names.
    EXPECT_EQ(pageNames(unzipped(out + "/slides.odg", "content.xml")),
              (std::vector<std::string>{"BULLETS.CH2", "bars.ch3", "picture.ch2"}));
    fs::remove_all(out);
}

TEST(Documents, DamagedChartGivesADrawingOfWhatWasRead) {
    // The bar chart cut short inside its drawing, beside its palette.
    std::string folder = rtest::tempFolder("damaged");
    // Read and written in binary mode, so that no line-end translation changes the chart's bytes.
    std::ifstream in(example("bars.ch3"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Multiplying before dividing matters in whole numbers: a file of 1000 bytes is cut to 600,
    // while 3 / 5 taken first would give 0.
    std::ofstream(folder + "/cut.ch3", std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 5);
    fs::copy_file(example("ocean.pal"), folder + "/ocean.pal");
    rtest::CommandResult svg = convert(folder + "/cut.ch3", "svg", folder);
    for (const char *format : {"odg", "raw"}) {
        SCOPED_TRACE(format);
        rtest::CommandResult r = convert(folder + "/cut.ch3", format, folder);
        // Reported as for the other formats: the same status and messages.
        EXPECT_EQ(r.status, svg.status);
        // Only the command's own lines are compared, as the complete outputs may hold other text
        // that differs from run to run.
        EXPECT_EQ(messages(r.out), messages(svg.out));
        // Equal messages alone would also be satisfied by two silent runs, so the damage has to be
        // named as well.
        EXPECT_NE(messages(r.out).find("damaged"), std::string::npos) << r.out;
    }
    expectSoundOdg(folder + "/cut.odg", 1);
    EXPECT_NE(unzipped(folder + "/cut.odg", "content.xml").find("<draw:rect"), std::string::npos);
    fs::remove_all(folder);
}

// Text of every byte, in every charset the EBCDIC machines wrote and one
// of the PC's, gives well-formed XML in ODG and FODG (no control
// character reaches it), and a page name is escaped once.
TEST(Documents, TextOfEveryByteGivesWellFormedXmlInEveryCharset) {
    std::string every;
    for (int b = 1; b < 256; ++b) every += static_cast<char>(b);
    SectionMaker m;
    m.textColour(0x02000000).font(20).placedText(10, 300, 0, every.substr(0, 128)).placedText(10, 200, 0,
                                                                                            every.substr(128));
    hgfrender::Section section = m.section();
    section.name = every;  // the page is named after what follows its last backslash
    std::string folder = rtest::tempFolder("charsets");
    for (const char *name : {"IBM037", "CP500", "CP1026", "IBM1047", "CP437"}) {
        SCOPED_TRACE(name);
        hgfrender::Charset charset(name);
        const std::string flat = hgfrevenge::fodgBytes({&section}, charset);
        EXPECT_TRUE(wellFormedXml(flat));
        std::ofstream(folder + "/c.odg", std::ios::binary) << hgfrevenge::odgBytes({&section}, charset);
        const std::string content = unzipped(folder + "/c.odg", "content.xml");
        EXPECT_TRUE(wellFormedXml(content));
        EXPECT_EQ(pageNames(flat).size(), 1u);
    }
    section.name = "<s> & \"z\"";
    const std::string flat = hgfrevenge::fodgBytes({&section}, hgfrender::Charset());
    EXPECT_EQ(pageNames(flat), std::vector<std::string>{"&lt;s&gt; &amp; &quot;z&quot;"});
    fs::remove_all(folder);
}

// The points due after a damaged chart's data ends are all one point: a
// polyline and a polygon of 60,000 of them after three real ones go into
// the drawing with the real ones and one repeat each (a point list of a
// property list per point would take hundreds of megabytes in librevenge
// and libodfgen).  A figure that is one point kept as a dot.
TEST(Documents, RepeatedPointsGoIntoTheDrawingOnce) {
    std::vector<HgfPoint> points = {{100, 100}, {500, 500}, {900, 100}};
    points.resize(60003, HgfPoint{-1, -1});
    SectionMaker m;
    m.brush(HGF_BRUSH_HOLLOW, 0).poly(1, points);
    m.brush(HGF_BRUSH_SOLID, 1).poly(2, points);
    m.poly(1, {{300, 300}, {300, 300}, {300, 300}});
    const hgfrender::Charset charset;
    const std::string dump = hgfrevenge::rawBytes({&m.section()}, charset);
    size_t xs = 0;
    for (size_t at = dump.find("svg:x: "); at != std::string::npos; at = dump.find("svg:x: ", at + 1)) ++xs;
    // 3 + 1 for the polyline, 3 + 1 and the closing first point for the
    // polygon (however the adapter writes it), 2 for the dot.
    EXPECT_GE(xs, 10u) << dump;
    EXPECT_LE(xs, 13u) << dump;
    EXPECT_NE(dump.find("drawPolyline"), std::string::npos);
}

// Checks the dump from end to end: it opens with the document's start, holds a page named for each
// of the two charts, and closes with the document's end.
TEST(Documents, RawDumpsTheCallsOfEveryPage) {
    std::string out = rtest::tempFolder("raw");
    ASSERT_EQ(convert(example("two-charts.ch3"), "raw", out).status, 0);
    std::ifstream in(out + "/two-charts.raw");
    std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(dump.starts_with("startDocument()")) << dump.substr(0, 200);
    EXPECT_NE(dump.find("startPage(draw:name: MARKET SHARE"), std::string::npos);
    EXPECT_NE(dump.find("startPage(draw:name: MONTHLY VISITS"), std::string::npos);
    // On failure the last 200 characters are shown. The min keeps the subtraction from going below
    // zero: a dump of 50 characters gives offset 0 and is shown whole.
    EXPECT_TRUE(dump.ends_with("endDocument\n")) << dump.substr(dump.size() - std::min<size_t>(dump.size(), 200));
    fs::remove_all(out);
}

// Text far larger than any page (a 41-character line 100 units and more
// high on a 2 x 2 chart) is left out and counted, the rest drawn, as the
// renderer's writers do; text of an ordinary size is all there.
TEST(Documents, HugeTextIsLeftOutAndTheRestDrawn) {
    using Bytes = std::string (*)(const std::vector<const hgfrender::Section *> &, const hgfrender::Charset &,
                                  hgfrender::WriteReport *);
    const struct {
        const char *format;
        Bytes bytes;
    } writers[] = {{"odg", [](const auto &s, const auto &c, auto *r) { return hgfrevenge::odgBytes(s, c, r); }},
                   {"fodg", hgfrevenge::fodgBytes},
                   {"raw", hgfrevenge::rawBytes}};
    hgfrender::Charset charset;
    for (const auto &w : writers) {
        for (int16_t height : {int16_t{100}, int16_t{30000}}) {
            SCOPED_TRACE(std::string(w.format) + " " + std::to_string(height));
            SectionMaker m(0, 2, 2, 0, 0);
            m.brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1)).box(HGF_ITEM_RECTANGLE, 0, 2, 1, 0)
                .textColour(0x02FFFFFF).font(height).placedText(0, 1, 0, std::string(41, 'W'));
            hgfrender::WriteReport report;
            std::string bytes = w.bytes({&m.section()}, charset, &report);
            EXPECT_EQ(report.textLeftOut, 1u);
            if (std::string(w.format) == "raw") {
                EXPECT_EQ(bytes.find("insertText"), std::string::npos);
                EXPECT_NE(bytes.find("draw:fill-color: #ff0000"), std::string::npos);
            }
        }
        SectionMaker m;
        m.textColour(0x02FFFFFF).font(60).placedText(100, 300, 0, std::string(200, 'W'));
        hgfrender::WriteReport report;
        w.bytes({&m.section()}, charset, &report);
        EXPECT_EQ(report.textLeftOut, 0u) << w.format;
    }
}

// A page of more items than the bound is one PNG image of the page, its
// text gone and counted in the report; a page within it stays vector.
TEST(Documents, PagesOfTooManyItemsAreImages) {
    SectionMaker big;
    big.brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1)).box(HGF_ITEM_RECTANGLE, 100, 500, 400, 100)
        .textColour(0x02000000).font(60).placedText(100, 300, 0, "Big page");
    SectionMaker small;
    small.textColour(0x02000000).font(60).placedText(100, 300, 0, "Small page");
    const uint64_t limit = hgfrender::pdfVectorItemLimit();
    hgfrender::setPdfVectorItemLimit(small.section().items.size());
    hgfrender::WriteReport report;
    hgfrender::Charset charset;
    std::string flat = hgfrevenge::fodgBytes({&big.section(), &small.section()}, charset, &report);
    hgfrender::setPdfVectorItemLimit(limit);
    EXPECT_EQ(report.pagesAsImages, 1u);
    EXPECT_TRUE(wellFormedXml(flat));
    EXPECT_EQ(flat.find("Big page"), std::string::npos);
    EXPECT_NE(flat.find("Small page"), std::string::npos);
    size_t image = flat.find("<draw:image");
    ASSERT_NE(image, std::string::npos);
    EXPECT_LT(image, flat.find("Small page"));
    // The image's data: a PNG, in base64.
    EXPECT_NE(flat.find("<office:binary-data>iVBORw0KGgo", image), std::string::npos);
}

// ---- The adapter, call by call ------------------------------------------------

std::string rawOf(const SectionMaker &m) {
    // Gives the dump of a single section. No report is asked for, hence the null pointer.
    hgfrender::Charset charset;
    return hgfrevenge::rawBytes({&m.section()}, charset, nullptr);
}

TEST(Adapter, ShapesKeepTheirKind) {
    // An ellipse given by centre and two radii along the axes cannot express this turn, so the
    // turned case below expects a path.
    const TransformRecord turn = rtest::makeTransform(90, -90, 90, 90, 0, 0);  // 45 degrees
    // The expected sizes follow from 104 units to the inch: the rectangle is 400 - 100 = 300 units
    // wide, 300 / 104 = 2.8846in, and 500 - 300 = 200 units high, 1.9231in.
    const struct {
        const char *what;
        std::function<void(SectionMaker &)> draw;
        const char *call;        // the call the shape must become
        const char *notCall;     // and a call it must not become
    } cases[] = {
        {"rectangle", [](SectionMaker &m) { m.box(HGF_ITEM_RECTANGLE, 100, 500, 400, 300); },
         "drawRectangle (svg:height: 1.9231in, svg:width: 2.8846in", "svg:rx"},
        {"rounded rectangle",
         [](SectionMaker &m) {
             // The last two numbers are the full width and height of the corner's ellipse, and the
             // radii are half of them: 30 / 104 = 0.2885in and 20 / 104 = 0.1923in.
             HgfRoundRect r{100, 500, 400, 300, 60, 40};
             m.item(HGF_ITEM_ROUND_RECT, &r, sizeof r);
         },
         "drawRectangle (svg:height: 1.9231in, svg:rx: 0.2885in, svg:ry: 0.1923in", "drawPath"},
        {"ellipse", [](SectionMaker &m) { m.box(HGF_ITEM_ELLIPSE, 500, 500, 900, 200); },
         "drawEllipse (svg:cx: ", "drawPath"},
        {"turned ellipse", [&](SectionMaker &m) { m.transform(turn).box(HGF_ITEM_ELLIPSE, 500, 500, 900, 200); },
         "drawPath", "drawEllipse"},
        {"polygon", [](SectionMaker &m) { m.poly(2, {{100, 100}, {500, 500}, {900, 100}}); },
         "drawPolygon (svg:points: ((svg:x:", "drawPolyline"},
        {"polyline", [](SectionMaker &m) { m.brush(HGF_BRUSH_HOLLOW, 0).poly(1, {{100, 100}, {500, 500}, {900, 100}}); },
         "drawPolyline (svg:points: ((svg:x:", "drawPolygon"},
        {"pie slice", [](SectionMaker &m) { m.arc(HGF_ITEM_CLOSED_ARC, 100, 500, 900, 100, 0, 900); },
         "librevenge:path-action: C", "drawEllipse"},
        {"group", [](SectionMaker &m) { m.beginGroup(nullptr).box(HGF_ITEM_RECTANGLE, 1, 2, 3, 4).endGroup(); },
         "openGroup()", "drawPath"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SectionMaker m;
        // Set before the case draws, so that a case can replace them, as the polyline does with
        // its hollow brush.
        m.pen(HGF_PEN_SOLID, 0, HGF_PALETTE_INDEX(3)).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1));
        c.draw(m);
        std::string raw = rawOf(m);
        EXPECT_NE(raw.find(c.call), std::string::npos) << raw;
        // Past the page's background (a rectangle itself).
        size_t background = raw.find("drawRectangle");
        // The search for the unwanted call starts at the end of the background's line, so what the
        // background itself writes has no bearing on the result.
        EXPECT_EQ(raw.find(c.notCall, raw.find('\n', background)), std::string::npos) << raw;
        if (std::string(c.what) == "group") {
            EXPECT_LT(raw.find("openGroup()"), raw.rfind("closeGroup")) << raw;
        }
    }
}

// Draws the same rectangle under different pens, brushes and background settings and reads the
// style handed over for it. Widths use the same scale as shapes: a pen of 20 units gives 20 / 104
// = 0.1923in.
TEST(Adapter, StylesFromPensAndBrushes) {
    const struct {
        const char *what;
        std::function<void(SectionMaker &)> state;
        std::vector<const char *> style;
    } cases[] = {
        {"solid fill, solid pen",
         [](SectionMaker &m) { m.pen(HGF_PEN_SOLID, 20, HGF_PALETTE_INDEX(2)).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1)); },
         {"draw:fill: solid", "draw:fill-color: #ff0000", "draw:stroke: solid", "svg:stroke-color: #0000ff",
          "svg:stroke-width: 0.1923in"}},
        {"hollow brush",
         [](SectionMaker &m) { m.pen(HGF_PEN_SOLID, 0, HGF_PALETTE_INDEX(3)).brush(HGF_BRUSH_HOLLOW, 0); },
         {"draw:fill: none", "draw:stroke: solid"}},
        {"no pen",
         [](SectionMaker &m) { m.pen(HGF_PEN_NONE, 0, 0).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1)); },
         {"draw:fill: solid", "draw:stroke: none"}},
        {"dashed pen",
         [](SectionMaker &m) { m.pen(HGF_PEN_DASHED, 0, HGF_PALETTE_INDEX(3)); },
         {"draw:stroke: dash", "draw:dots1: 1", "svg:stroke-linecap: butt"}},
        {"vertical hatch on opaque yellow",
         [](SectionMaker &m) {
             // In opaque mode the gaps between the hatch lines are filled with the background
             // colour, so this case expects both a line colour and a fill colour.
             m.backgroundMode(HGF_BK_OPAQUE).backgroundColour(HGF_PALETTE_INDEX(4))
                 .brush(HGF_BRUSH_HATCHED, HGF_PALETTE_INDEX(2), HGF_HATCH_VERTICAL);
         },
         {"draw:fill: hatch", "draw:style: single", "draw:rotation: 90", "draw:color: #0000ff",
          "draw:fill-hatch-solid: true", "draw:fill-color: #ffff00"}},
        {"diagonal cross hatch, transparent",
         [](SectionMaker &m) {
             // With a transparent background only the lines are painted. The crossed pattern
             // becomes a double hatch turned by 45 degrees.
             m.backgroundMode(HGF_BK_TRANSPARENT).brush(HGF_BRUSH_HATCHED, HGF_PALETTE_INDEX(2), HGF_HATCH_DIAGCROSS);
         },
         {"draw:fill: hatch", "draw:style: double", "draw:rotation: 45"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SectionMaker m;
        c.state(m);
        // Drawn after the state is set, and as the last rectangle of the section, which is what
        // the backward search below relies on.
        m.box(HGF_ITEM_RECTANGLE, 100, 500, 400, 300);
        std::string raw = rawOf(m);
        // The style set right before the shape.
        size_t shape = raw.rfind("drawRectangle");
        // Searching backwards from the shape finds the nearest style before it, and not the one
        // used for the page's background.
        size_t style = raw.rfind("setStyle(", shape);
        // Has to stop here when no style is found, as substr would throw for a start past the end
        // of the text.
        ASSERT_NE(style, std::string::npos) << raw;
        std::string set = raw.substr(style, shape - style);
        for (const char *s : c.style) EXPECT_NE(set.find(s), std::string::npos) << s << " in " << set;
        // The case's own name selects this extra check, so renaming the case would silently switch
        // it off.
        if (std::string(c.what).find("transparent") != std::string::npos) {
            EXPECT_EQ(set.find("draw:fill-hatch-solid"), std::string::npos) << set;
        }
    }
}

// Sends one text object through each alignment and expects the font's attributes unchanged every
// time. The codes 1, 2 and 3 stand for left, right (written as "end") and centre.
TEST(Adapter, TextKeepsItsFontAndAlignment) {
    const struct {
        uint16_t alignment;
        const char *textAlign;
    } cases[] = {{1, "fo:text-align: left"}, {2, "fo:text-align: end"}, {3, "fo:text-align: center"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.textAlign);
        SectionMaker m;
        // The weight of 700 must come out as bold, and the two flags as italic and a single
        // underline.
        m.textColour(HGF_PALETTE_INDEX(5)).font(60, 700, true, true).textObject(100, 500, 900, 400, c.alignment, "Title");
        std::string raw = rawOf(m);
        for (const char *s : {c.textAlign, "fo:color: #00ff00", "fo:font-weight: bold", "fo:font-style: italic",
                              "style:text-underline-type: single", "style:font-name: DejaVu Sans",
                              "insertText (Title)", "startTextObject ("})
            EXPECT_NE(raw.find(s), std::string::npos) << s << " in\n" << raw;
    }
}

}  // namespace
