// Writes the seed corpora of the fuzz harnesses: `fuzz_make_corpus DIR`
// writes DIR/file, DIR/presentation and DIR/palette.  Between them the
// seeds hold every record the filter reads, in each kind of file, and the
// control bytes (harness.h) that make the host pause at breaks, save and
// return to positions and fail a host call.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness.h"
#include "hgfwriter/writer.h"

namespace {

namespace fs = std::filesystem;
using hgfw::Bytes;
using hgfw::ChartWriter;
using hgfw::Colour;
using hgfw::Point;

// Control byte sets (harness.h).
const hgfz::Controls kPlain{};
// Pause at every break, save after read 2 and at the first section, return
// every 3 reads up to 3 times and once after the end, 1 read after the end.
const hgfz::Controls kResume{{0xFF, 0xFF, 2, 3, 0x03 | 0x04 | 0x10 | 0x40, 0, 0, 0}};
// Every other break pauses, zero answers as 0x10000, the 5th host call fails.
const hgfz::Controls kAlternate{{0x55, 0xAA, 1, 1, 0x01 | 0x08 | 0x20, 0, 5, 0}};

// Puts the eight control bytes ahead of the payload, the layout TakeControls() expects, and throws
// when the file cannot be written; main() catches that. Trunc replaces a seed of the same name,
// but a seed written earlier under a name no longer used stays in the folder.
void Write(const fs::path &dir, const std::string &name, const hgfz::Controls &controls,
           const Bytes &payload) {
    fs::create_directories(dir);
    Bytes bytes = hgfz::ToBytes(controls);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test covers the open as
    // well as the write.
    if (!out) throw std::runtime_error("cannot write " + (dir / name).string());
}

// ---- 3.x charts --------------------------------------------------------

void Attributes(ChartWriter &w) {
    w.lineColour(Colour::rgb(255, 10, 20));
    w.lineColour(Colour::entry(200));
    w.lineColour(Colour::black());
    w.fillColour(Colour::entry(3));
    w.patternColour(Colour::rgb(1, 2, 3));
    w.altFillColour(Colour::entry(9));
    w.lineWidth(40);
    w.lineStyle(1);
    w.lineStyle(2);
    w.lineStyle(3);
    w.fillSwitch(1);
    w.fillPattern(11);
    w.fillPattern(12);
    w.fillPattern(4);
}

Bytes Chart3Shapes() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 2000, 1500}, {1, 2});
    w.groupTransform(hgfw::Transform{2.0f, 0.0f, 0.0f, 0.5f, 100.0f, -50.0f});
    w.group({10, 20, 1900, 1400});
    Attributes(w);
    w.objectTransform(hgfw::Transform{1.0f, 0.25f, -0.25f, 1.0f, 10.0f, 5.0f});
    for (int v : {0, 1, 2, 7, 8}) w.ellipse(100, 200, 30, 40, static_cast<uint16_t>(hgfw::kEllipse + v));
    w.ellipse(1, 1, 1, 1, hgfw::kEllipse + 3);  // a type the filter does not know
    w.arc(300, 300, 50, 60, 0, 90, 180, hgfw::kArc + 1);
    w.arc(300, 300, 50, 60, 1, -90, 270, hgfw::kArc + 8);
    w.band(500, 500, 80, 40, 0, 120, 25, hgfw::kBand + 2);
    // Even kinds go out as kRectangle + 1 and odd ones as kRectangle + 7: kinds 0, 6 and 8 take
    // the first, kinds 3, 5 and 7 the second.
    for (uint16_t kind : {uint16_t{0}, uint16_t{3}, uint16_t{5}, uint16_t{6}, uint16_t{7}, uint16_t{8}})
        w.rectangle(kind, 12, 10, 10, 200, 150,
                    static_cast<uint16_t>(hgfw::kRectangle + (kind % 2 == 0 ? 1 : 7)));
    w.wrapper();
    // Values at both ends of the signed 16-bit range, so that arithmetic on them leaves it: 32767
    // + 32767 = 65534 no longer fits in an int16_t.
    w.ellipse(32767, -32768, 32767, 32767, hgfw::kEllipse);
    w.endWrapper();
    w.endGroup();
    w.group({0, 0, 10, 10}, true);
    w.ellipse(5, 5, 2, 2);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

Bytes Chart3Points() {
    ChartWriter w;
    // main() cuts the first 24 bytes off this chart and hands the rest to WithPalette(). The file
    // start and the chart start must therefore stay the first two calls, at 12 bytes each; a
    // record added before the group would shift the cut.
    w.chart3();
    w.chartStart({0, 0, 1000, 1000});
    w.group({0, 0, 1000, 1000});
    const std::vector<Point> zig{{0, 0}, {100, 50}, {200, 0}, {300, 50}, {400, 0}};
    w.polyline(hgfw::PathList::of({zig}), hgfw::kPolyline1);
    w.polyline(hgfw::PathList::of({zig, {{5, 5}, {6, 6}}}), hgfw::kPolyline3);
    w.polygon(hgfw::PathList::of({{{0, 0}, {10, 0}, {10, 10}}}), hgfw::kPolygon2 + 1);
    w.polygon(hgfw::PathList::of({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}}}),
              hgfw::kPolygon4 + 8);
    // Counts that disagree with the points written.
    hgfw::PathList odd{0, {3, 60000}, {{1, 1}, {2, 2}}};
    // The counts claim 3 + 60000 = 60003 points while the list holds two, so a reader that goes by
    // the counts alone runs far beyond the points.
    w.polyline(odd, hgfw::kPolyline1);
    // Shapes 0 to 13 in turn, with the argument after the shape alternating 0, 1, 0, 1, so each
    // shape is seen with just one of the two values.
    for (uint16_t shape = 0; shape < 14; ++shape)
        w.marker({{100, 100}, {200, 150}}, 30, shape, static_cast<uint16_t>(shape % 2),
                 hgfw::kMarker);
    w.marker({{1, 2}, {3, 4}, {5, 6}}, 20, 4, 1, static_cast<uint16_t>(hgfw::kMarker + 1));
    w.marker({{1, 2}}, 20, 4, 1, hgfw::kMarker, 200);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

Bytes Chart3Text() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 800});
    w.group({0, 0, 1000, 800});
    hgfw::Text3 t;
    t.p1 = 100;
    t.p2 = 200;
    t.p3 = 300;
    t.p4 = 400;
    t.text = std::string("Sales \xFD up \xFC\n");
    t.colour = Colour::rgb(0, 0, 255);
    t.size = 7.5f;
    // Each pass replaces the flags in the shared t; only value 3 adds the underline. After the
    // loop t still holds 5 with bold and italic, and the copies made from it below start with
    // those flags.
    for (int flags = 0; flags <= 5; ++flags) {
        t.flags = static_cast<uint16_t>(flags | hgfw::kTextBold | hgfw::kTextItalic |
                                        (flags == 3 ? hgfw::kTextUnderline : 0));
        w.text(t);
    }
    // Each code gets a text of its own and stands first in it, unlike the 0xFD and 0xFC above,
    // which sit inside and at the end of a longer text.
    for (char code : {'\xF9', '\xFA', '\xFB', '\xFE'}) {
        hgfw::Text3 s = t;
        s.text = std::string(1, code) + "x";
        w.text(s);
    }
    hgfw::Text3 cut = t;
    cut.text = std::string(40, 'A');
    cut.terminate = false;
    w.text(cut);
    // Copied from t and not from cut, so this text keeps the default terminator and the "Sales"
    // string.
    hgfw::Text3 offsets = t;
    offsets.h = 4;
    offsets.e = 2;
    w.text(offsets);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

Bytes Chart3Multi() {
    ChartWriter w;
    w.chart3(true);
    // Two names for the two charts that follow; the second is exactly 16 characters long.
    w.directory({"PIE", "SIXTEEN-LETTERS!"});
    w.chartStart({0, 0, 500, 500});
    w.group({0, 0, 500, 500});
    w.arc(250, 250, 100, 100, 1, 0, 90);
    w.endGroup();
    w.chartEnd();
    // This record lies between the end of one chart and the start of the next, so it belongs to
    // neither, and a reader has to get past it to find the second chart.
    w.rec(999, {1, 2, 3});
    w.chartStart({0, 0, 700, 300});
    w.group({0, 0, 700, 300});
    w.ellipse(10, 10, 5, 5);
    w.endGroup();
    w.chartEnd();
    w.endRecord();
    return w.bytes();
}

// A chart that ends without an end record, inside a group.
Bytes Chart3Unended() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 100, 100});
    // The presentation harness names the files beside the show F1 to F8, so this reference matches
    // none of them when the chart is used there.
    w.paletteReference("C:\\PALS\\GONE.PAL", 2);
    w.group({0, 0, 100, 100});
    w.ellipse(50, 50, 10, 10);
    return w.bytes();
}

// ---- 2.x charts --------------------------------------------------------

Bytes Chart2Text() {
    ChartWriter w;
    w.chart2();
    w.record30(1, 2);
    w.page(0, 100, 0, 0);
    w.bulletStyle(2);
    hgfw::TextLine line;
    line.text = "Title";
    line.size = 6.0f;
    // Four kinds by five justify values give 20 lines. The style follows justify as 0, 2, 4, 6 and
    // 8, so a style is not tried with every justify value.
    for (int16_t kind : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}}) {
        for (int8_t justify = 0; justify <= 4; ++justify) {
            line.kind = kind;
            line.justify = justify;
            line.style = static_cast<uint8_t>(justify * 2);
            w.textLine(line);
        }
    }
    // line still carries justify 4 and style 8 from the last pass above; only the bullet style
    // changes between these four lines.
    for (uint8_t style : {uint8_t{3}, uint8_t{4}, uint8_t{7}, uint8_t{9}}) {
        w.bulletStyle(style);
        line.kind = 3;
        w.textLine(line);
    }
    // The count says -3 while the text is still the five letters of "Title", so the two disagree
    // in sign as well as in size.
    hgfw::TextLine negative = line;
    negative.count = -3;
    w.textLine(negative);
    w.label("Q1", hgfw::kStyleBold);
    w.label("Q2", 0, -1);
    w.withLength(2).label("short");
    w.endRecord();
    return w.bytes();
}

// Chart2Picture() puts this list into both its form 2 and its form 4 block, so a change here
// alters two blocks of the same seed.
hgfw::DrawList FullList() {
    hgfw::DrawList d;
    d.height(120).align(2).pending(3);
    d.openList({{0, 0}, {10, 10}, {20, 0}});
    d.shape(1, {{0, 0}, {50, 0}, {25, 40}});
    d.nop(5, 1).nop(6, 2).nop(7, 3).nop(21, 4);
    d.text(10, 20, "Hi", hgfw::kStyleBold, 1);
    d.text(10, 20, "");
    d.textRaw(1, 1, -2, "ab", {0, 0});
    d.align(3).align(7);
    d.pointList(3, {{1, 1}, {2, 2}, {3, 3}});
    d.pending(200).pointList(2, {{4, 4}, {5, 5}});
    d.brush(1, 0).brush(2, 1);
    d.ellipse(100, 100, 20, 10, 1);
    d.openList24({{0, 0}, {5, 5}});
    d.roundRect(4, 0, 0, 40, 30, 1);
    d.pointsWithCount(2, 500, 0, {{1, 1}});
    d.word(77);
    return d;
}

Bytes Chart2Picture() {
    ChartWriter w;
    w.chart2();
    w.page(1, 50, 10, 10);
    hgfw::Picture p;
    hgfw::PictureBlock b2;
    b2.form = 2;
    b2.formOptions = hgfw::PictureBlock::formOptions2(0);
    b2.tableSize = 1;
    b2.list = FullList();
    p.block(b2);
    p.word(7);
    // Copied once b2 is complete, so it takes over the table size and the full draw list; only the
    // form and its options differ.
    hgfw::PictureBlock b4 = b2;
    b4.form = 4;
    b4.formOptions = hgfw::PictureBlock::formOptions2(1, 11);
    p.block(b4);
    hgfw::PictureBlock b5;
    b5.form = 5;
    b5.formOptions = hgfw::PictureBlock::formOptions5(1);
    b5.list.shape(0, {{0, 0}, {9, 9}});
    p.block(b5);
    hgfw::PictureBlock b6;
    b6.form = 6;
    b6.formOptions = hgfw::PictureBlock::formOptions5(0);
    b6.formLength = 1;
    b6.list.ellipse(1, 2, 3, 4, 0);
    b6.endList = false;
    b6.blockWords = 3;
    p.block(b6);
    w.picture(p);
    w.label("after", 0);
    w.withLength(0).picture(hgfw::Picture{});
    w.endRecord();
    return w.bytes();
}

// ---- Presentations and palettes -----------------------------------------

Bytes Palette(int entries, bool background, bool ended) {
    // With background set, two background records are written, (1, 0, 0, 64) and then (0, 9, 9,
    // 9); without it only the second. The entries come after both.
    ChartWriter w;
    w.paletteFile();
    w.palette060F(7);
    if (background) w.paletteBackground(1, 0, 0, 64);
    w.paletteBackground(0, 9, 9, 9);
    w.rec(0x0777, {1, 2, 3, 4, 5});
    for (int i = 0; i < entries; ++i) {
        // The cast keeps the low 8 bits: entry 7 gives 7 * 37 = 259, stored as 3, so its colour is
        // 3, 252, 7. As 37 is odd, no first component repeats within 256 entries, which makes a
        // wrongly picked entry show.
        const auto v = static_cast<uint8_t>(i * 37);
        w.paletteEntry(v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(i));
    }
    if (ended) w.paletteEnd();
    return w.bytes();
}

Bytes Show(const std::vector<std::string> &names, bool ended = true) {
    ChartWriter w;
    w.presentation();
    w.reference(7, {0, 0, 'X', 0});
    w.rec(55, {1, 2});
    // The second argument cycles through 0, 1 and 2, so the eight names of the main show get 0, 1,
    // 2, 0, 1, 2, 0, 1.
    for (size_t i = 0; i < names.size(); ++i)
        w.chartEntry(names[i], static_cast<uint16_t>(i % 3));
    if (ended) w.endRecord();
    return w.bytes();
}

// The body must start at a group record and bring its own end records, since nothing is written
// after it here. The chart start repeats the box of Chart3Points(), whose own start has been cut
// off.
Bytes WithPalette(const Bytes &chart3Body, const std::string &palette) {
    // The same chart with a palette reference ahead of its group.
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 1000});
    w.paletteReference(palette, 1);
    w.raw(chart3Body);
    return w.bytes();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_corpus DIR\n");
        return 2;
    }
    const fs::path root(argv[1]);
    try {
        const fs::path file = root / "file";
        // The list is built in full before the loop writes anything, so an exception from one of
        // these builders leaves no chart seeds behind. The loop then writes two seeds for each
        // chart.
        const std::vector<std::pair<std::string, Bytes>> charts = {
            {"chart3-shapes", Chart3Shapes()}, {"chart3-points", Chart3Points()},
            {"chart3-text", Chart3Text()},     {"chart3-multi", Chart3Multi()},
            {"chart3-unended", Chart3Unended()}, {"chart2-text", Chart2Text()},
            {"chart2-picture", Chart2Picture()},
        };
        for (const auto &[name, bytes] : charts) {
            Write(file, name + "-plain", kPlain, bytes);
            Write(file, name + "-resume", kResume, bytes);
        }
        Write(file, "chart3-multi-alternate", kAlternate, Chart3Multi());
        Write(file, "chart2-picture-alternate", kAlternate, Chart2Picture());
        // The show names F1 and F2, but the seed holds only the show itself, without those charts.
        Write(file, "show-alone", kResume, Show({"F1", "F2"}));
        Write(file, "palette-alone", kPlain, Palette(4, true, true));

        // The group of Chart3Points() without its file start and chart start.
        Bytes points = Chart3Points();
        // Drops the two leading 12-byte pieces, so the body begins at the group record. The chart
        // is kept in a variable because both iterators must come from the same vector.
        const Bytes pointsBody(points.begin() + 12 + 12, points.end());
        const fs::path show = root / "presentation";
        // The position gives the name: entry 0 is the show and entries 1 to 7 become F1 to F7, so
        // inserting one renames all that follow. F4, the palette, is reached through the reference
        // in F1 and not from the show. F9 matches no file, and F1 is listed twice.
        const std::vector<Bytes> files = {
            Show({"C:\\HG\\F1", "F2", "F3", "F9", "F5", "F6", "F7", "F1"}),
            WithPalette(pointsBody, "C:\\PALS\\F4"),
            Chart2Text(),
            Chart2Picture(),
            Palette(8, true, true),
            Bytes{'H', 'G'},
            Bytes{'N', 'O', 'P', 'E', 0, 0, 0, 0},
            Chart3Multi(),
        };
        // The segments are joined with kSeparator between them, so none may contain that sequence
        // itself, or it would be split there when read back.
        const Bytes showBytes = hgfz::JoinSegments(files);
        Write(show, "show-plain", kPlain, showBytes);
        Write(show, "show-resume", kResume, showBytes);
        Write(show, "show-alternate", kAlternate, showBytes);
        Write(show, "show-unended", kResume,
              hgfz::JoinSegments({Show({"F1", "F2"}, false), Chart3Unended(), Chart2Text()}));
        // F9 is not among the files, and F1 is just the two bytes 'F' and 'a'.
        Write(show, "show-empty", kPlain,
              hgfz::JoinSegments({Show({"F9", "F1"}), Bytes{'F', 'a'}}));

        const fs::path palette = root / "palette";
        const std::vector<std::pair<std::string, Bytes>> palettes = {
            {"small", Palette(16, true, true)},
            {"large", Palette(150, false, false)},
            {"empty", Palette(0, true, true)},
        };
        for (const auto &[name, bytes] : palettes) {
            // Byte 5 takes the variant and its parity picks the controls: "large-2" is plain with
            // byte 5 = 2, "large-3" resumes with byte 5 = 3. Both control sets leave byte 5 at 0,
            // so nothing is lost. Three palettes give 12 seeds.
            for (uint8_t variant = 0; variant < 4; ++variant) {
                hgfz::Controls c = variant % 2 == 0 ? kPlain : kResume;
                c.byte[5] = variant;
                Write(palette, name + "-" + std::to_string(variant), c, bytes);
            }
        }
    } catch (const std::exception &error) {
        // Seeds written before the failure stay on disk, so a non-zero exit can leave a partial
        // corpus; status 1 marks this case and 2 a wrong command line.
        std::fprintf(stderr, "fuzz_make_corpus: %s\n", error.what());
        return 1;
    }
    return 0;
}
