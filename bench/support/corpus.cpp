/*
 * Builds chart, palette and presentation files in memory from seeded random drawing. A chart maker
 * creates a Random and a ChartWriter, writes the opening records, adds whole units (a group or a
 * picture record) while the writer's size is below the target, and closes with an end record
 * before taking the bytes. The helpers share both objects by reference, so the order of the draws
 * fixes the contents: one draw added or removed changes what follows. MakeCorpus picks a maker and
 * adds the palette file where the charts name one.
 */
#include "support/corpus.h"

#include <cstdio>
#include <string>
#include <utility>

#include "hgfwriter/writer.h"

namespace hgfbench {

namespace {

using hgfw::ChartWriter;
using hgfw::Colour;
using hgfw::PathList;
using hgfw::Point;

// The charts span 0..10000 by 0..7500 chart units.
constexpr int kWidth = 10000;
constexpr int kHeight = 7500;

// A small deterministic generator: the files are the same at every run.
class Random {
public:
    explicit Random(uint32_t seed) : state_(seed) {}
    // Steps a linear congruential generator modulo 2^32; unsigned wrap is well defined. The low
    // bits of such a generator repeat after short cycles, so the result drops eight of them and
    // lies in 0..16777215.
    uint32_t Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    // Gives 0..n-1. n must be positive, since zero would divide by zero.
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // limit may be at most 32768, or the cast could change the value.
    int16_t Coord(int limit) { return static_cast<int16_t>(Below(limit)); }

private:
    uint32_t state_;
};

// A random walk of n points inside the chart.
std::vector<Point> Walk(Random &random, int n) {
    std::vector<Point> points;
    points.reserve(static_cast<size_t>(n));
    // The start itself is not stored: the first point is one step away from it.
    int x = random.Below(kWidth);
    int y = random.Below(kHeight);
    for (int i = 0; i < n; ++i) {
        x += random.Below(201) - 100;
        y += random.Below(201) - 100;
        // Reflects a step that left the chart: -30 becomes 30, and 10050 becomes 19999 - 10050 =
        // 9949. One reflection is enough because a step is at most 100 units on either axis. The
        // results stay within 0..9999 and 0..7499, which also fit int16_t.
        if (x < 0) x = -x;
        if (y < 0) y = -y;
        if (x >= kWidth) x = 2 * kWidth - 1 - x;
        if (y >= kHeight) y = 2 * kHeight - 1 - y;
        points.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y)});
    }
    return points;
}

// Left is 0..4999 and the width 100..5099, so the box cannot be empty or inverted. The height is
// 100..3849 in the same way.
hgfw::Box RandomBox(Random &random) {
    const int16_t left = random.Coord(kWidth / 2);
    const int16_t bottom = random.Coord(kHeight / 2);
    return {left, bottom, static_cast<int16_t>(left + 100 + random.Below(kWidth / 2)),
            static_cast<int16_t>(bottom + 100 + random.Below(kHeight / 2))};
}

// Fill variants of the shape records.
constexpr uint16_t kVariants[] = {0, 1, 2, 7, 8};

// The 5 is the length of kVariants and must change with it. Callers add the result to a base
// constant such as kPolygon2.
uint16_t Variant(Random &random) { return kVariants[random.Below(5)]; }

// Leaves the chart open, ready for groups. The reference carries a folder path, while the sibling
// file is stored under the bare kPaletteName.
void Header3(ChartWriter &w, bool paletteReference) {
    w.chart3();
    w.chartStart({0, 0, kWidth, kHeight});
    if (paletteReference) w.paletteReference(std::string("C:\\HG\\PALS\\") + kPaletteName, 6);
}

// One group of long point lists: about 6 KB.
void PointGroup(ChartWriter &w, Random &random) {
    // The lists below hold 300 + 400 + 360 + 400 = 1460 points; at two 16-bit coordinates each,
    // that is 5840 bytes.
    w.group(RandomBox(random));
    w.lineColour(Colour::entry(static_cast<uint8_t>(random.Below(64))));
    w.lineWidth(static_cast<uint16_t>(10 + random.Below(40)));
    w.polyline(PathList::of({Walk(random, 300)}), hgfw::kPolyline1);
    w.fillColour(Colour::rgb(static_cast<uint8_t>(random.Below(256)), 128, 64));
    w.polygon(PathList::of({Walk(random, 250), Walk(random, 150)}),
              static_cast<uint16_t>(hgfw::kPolygon2 + Variant(random)));
    w.polyline(PathList::of({Walk(random, 120), Walk(random, 120), Walk(random, 120)}),
               hgfw::kPolyline3);
    w.polygon(PathList::of({Walk(random, 400)}),
              static_cast<uint16_t>(hgfw::kPolygon4 + Variant(random)));
    w.endGroup();
}

hgfw::Text3 Label(Random &random, int n) {
    hgfw::Text3 t;
    // These limits leave room for the sums below: p3 is at most 7999 + 2000 = 9999 and p4 at most
    // 6999 + 400 = 7399, both inside the chart.
    t.p1 = random.Coord(kWidth - 2000);
    t.p2 = random.Coord(kHeight - 500);
    t.p3 = static_cast<int16_t>(t.p1 + 2000);
    t.p4 = static_cast<int16_t>(t.p2 + 400);
    char text[32];
    // The fixed words take 19 characters, an int at most 11 and the terminator one: 31 of the 32
    // bytes.
    std::snprintf(text, sizeof text, "Item %d of the series", n);
    t.text = text;
    t.size = 2.0f + static_cast<float>(random.Below(6));
    t.flags = static_cast<uint16_t>(random.Below(6) | (random.Below(2) ? hgfw::kTextBold : 0));
    t.colour = Colour::entry(static_cast<uint8_t>(random.Below(64)));
    return t;
}

// One group of many small objects and attribute records: about 2 KB.
void RecordGroup(ChartWriter &w, Random &random, int &serial) {
    // About one group in four gets a transform, written ahead of the group record.
    if (random.Below(4) == 0) {
        hgfw::Transform t;
        t.dx = static_cast<float>(random.Below(500));
        t.dy = static_cast<float>(random.Below(500));
        w.groupTransform(t);
    }
    w.group(RandomBox(random));
    // Eight turns run each case twice. A turn sets six attributes afresh and draws two shapes and
    // a label; cases 2 and 3 set one attribute more. That makes 52 attribute calls against 24
    // objects.
    for (int i = 0; i < 8; ++i) {
        const int16_t x = random.Coord(kWidth);
        const int16_t y = random.Coord(kHeight);
        // Radii are 50..549, so x + rx is at most 9999 + 549 = 10548, well inside int16_t.
        const auto rx = static_cast<int16_t>(50 + random.Below(500));
        const auto ry = static_cast<int16_t>(50 + random.Below(500));
        w.lineColour(Colour::entry(static_cast<uint8_t>(random.Below(64))));
        w.lineWidth(static_cast<uint16_t>(10 + random.Below(40)));
        w.lineStyle(static_cast<uint16_t>(random.Below(4)));
        w.fillColour(Colour::rgb(static_cast<uint8_t>(random.Below(256)),
                                 static_cast<uint8_t>(random.Below(256)), 32));
        w.fillPattern(static_cast<uint16_t>(random.Below(13)));
        w.patternColour(Colour::entry(static_cast<uint8_t>(random.Below(64))));
        switch (i % 4) {
            case 0:
                w.ellipse(x, y, rx, ry, static_cast<uint16_t>(hgfw::kEllipse + Variant(random)));
                w.rectangle(0, 0, x, y, static_cast<int16_t>(x + rx), static_cast<int16_t>(y + ry),
                            static_cast<uint16_t>(hgfw::kRectangle + Variant(random)));
                break;
            case 1:
                // The two ranges meet without overlapping, 0..1799 and then 1800..3599, so the
                // second value is always the larger.
                w.arc(x, y, rx, ry, static_cast<uint16_t>(random.Below(3)),
                      static_cast<int16_t>(random.Below(1800)),
                      static_cast<int16_t>(1800 + random.Below(1800)),
                      static_cast<uint16_t>(hgfw::kArc + Variant(random)));
                w.rectangle(3, 40, x, y, static_cast<int16_t>(x + rx), static_cast<int16_t>(y + ry),
                            static_cast<uint16_t>(hgfw::kRectangle + Variant(random)));
                break;
            case 2:
                w.altFillColour(Colour::rgb(10, 20, 30));
                w.band(x, y, rx, ry, static_cast<int16_t>(random.Below(1800)),
                       static_cast<int16_t>(1800 + random.Below(1800)), 100,
                       static_cast<uint16_t>(hgfw::kBand + Variant(random)));
                w.rectangle(static_cast<uint16_t>(5 + random.Below(4)), 60, x, y,
                            static_cast<int16_t>(x + rx), static_cast<int16_t>(y + ry),
                            static_cast<uint16_t>(hgfw::kRectangle + Variant(random)));
                break;
            default:
                w.fillSwitch(static_cast<uint16_t>(random.Below(2)));
                w.marker(Walk(random, 4), 80, static_cast<uint16_t>(random.Below(13)), 0);
                w.polygon(PathList::of({Walk(random, 5)}),
                          static_cast<uint16_t>(hgfw::kPolygon2 + Variant(random)));
                break;
        }
        // serial belongs to the caller, so the numbering runs on from group to group.
        w.text(Label(random, serial++));
    }
    if (random.Below(3) == 0) {
        hgfw::Transform t;
        t.m11 = 0.5f;
        t.m22 = 0.5f;
        t.dx = 100.0f;
        w.objectTransform(t);
        w.ellipse(100, 100, 50, 50, hgfw::kEllipse + 1);
    }
    w.endGroup();
}

// One picture record of about 56 KB: blocks of long point lists, shapes
// and a caption.
void PictureRecord(ChartWriter &w, Random &random, size_t maxBody) {
    hgfw::Picture picture;
    size_t body = 0;
    int block = 0;
    // The size is tested before a block is added, so the body passes maxBody by less than one
    // block. The picture is written once, after the loop, as a single record.
    while (body < maxBody) {
        hgfw::PictureBlock b;
        b.form = 2;
        b.formOptions = hgfw::PictureBlock::formOptions2(static_cast<uint8_t>(random.Below(2)));
        b.list.shape(static_cast<uint16_t>(random.Below(2)), Walk(random, 300));
        b.list.openList(Walk(random, 400));
        b.list.openList24(Walk(random, 200));
        b.list.ellipse(random.Coord(kWidth), random.Coord(kHeight), 300, 200,
                       static_cast<uint16_t>(random.Below(2)));
        // The drawn corner stays below 5000 on both axes and the other is fixed at 6000, 7000, so
        // the shape keeps a positive extent.
        b.list.roundRect(50, random.Coord(5000), random.Coord(5000), 6000, 7000,
                         static_cast<uint16_t>(random.Below(2)));
        b.list.height(static_cast<uint16_t>(200 + random.Below(400)));
        b.list.align(static_cast<uint16_t>(1 + random.Below(3)));
        char caption[24];
        std::snprintf(caption, sizeof caption, "Figure %d", ++block);
        b.list.text(random.Coord(kWidth), random.Coord(kHeight), caption,
                    static_cast<uint8_t>(random.Below(16)));
        picture.block(b);
        body = picture.body().size();
    }
    w.picture(picture);
}

// Writes a page, a title line and then picture records, each followed by a label. A target already
// met by the opening records gives a file with no pictures.
std::vector<uint8_t> Pictures2(size_t target, uint32_t seed) {
    Random random(seed);
    ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    hgfw::TextLine title;
    title.size = 5.0f;
    title.justify = 2;
    title.text = "Pictures";
    w.textLine(title);
    // Smaller records for small files, so that they still hold several.
    const size_t maxBody = target >= (1u << 20) ? 52000 : 12000;
    // The choice above goes by the size of this one file: a 64 MiB presentation of 100 charts asks
    // for 671088 bytes each, under the 1048576 limit, so its pictures use the smaller size.
    int n = 0;
    while (w.size() < target) {
        PictureRecord(w, random, maxBody);
        char label[24];
        std::snprintf(label, sizeof label, "Picture %d", ++n);
        w.label(label);
    }
    w.endRecord();
    return w.bytes();
}

// The size is tested before each group, so the last group is complete and the result is at least
// target bytes long.
std::vector<uint8_t> Records3(size_t target, uint32_t seed, bool paletteReference) {
    Random random(seed);
    ChartWriter w;
    Header3(w, paletteReference);
    int serial = 0;
    while (w.size() < target) RecordGroup(w, random, serial);
    w.endRecord();
    return w.bytes();
}

}  // namespace

// The extern declaration in corpus.h gives this const pointer external linkage; without it in
// view, the name would be local to this source file.
const char *const kPaletteName = "BENCH.PAL";

std::vector<uint8_t> MakePaletteFile() {
    ChartWriter palette;
    palette.paletteFile();
    palette.paletteBackground(1, 0, 32, 64);
    // The two ramps run from 0 and 255 to 248 and 7 at i = 31, so both fit a byte. A 33rd entry
    // would wrap.
    for (int i = 0; i < 32; ++i)
        palette.paletteEntry(static_cast<uint8_t>(i * 8), static_cast<uint8_t>(255 - i * 8), 128);
    palette.palette060F(0);
    palette.paletteEnd();
    return palette.bytes();
}

const char *CorpusName(Corpus corpus) {
    // With no default label, a compiler can warn when a new enumerator lacks a name. The return at
    // the end serves values outside the enum.
    switch (corpus) {
        case Corpus::kPoints3: return "points3";
        case Corpus::kRecords3: return "records3";
        case Corpus::kRecords3NoPalette: return "records3-nopal";
        case Corpus::kPictures2: return "pictures2";
        case Corpus::kPresentation: return "presentation";
    }
    return "?";
}

uint64_t CorpusFiles::TotalBytes() const {
    uint64_t total = root.size();
    for (const NamedFile &f : siblings) total += f.bytes.size();
    return total;
}

std::vector<uint8_t> MakePoints3(size_t target, bool paletteReference) {
    Random random(1);
    ChartWriter w;
    Header3(w, paletteReference);
    while (w.size() < target) PointGroup(w, random);
    w.endRecord();
    return w.bytes();
}

std::vector<uint8_t> MakeRecords3(size_t target, bool paletteReference) {
    return Records3(target, 2, paletteReference);
}

std::vector<uint8_t> MakePictures2(size_t target) { return Pictures2(target, 3); }

CorpusFiles MakePresentation(size_t target, int charts) {
    CorpusFiles files;
    files.rootName = "SHOW.PRS";
    ChartWriter list;
    list.presentation();
    // A count of zero or less divides by 1 and skips the loop, which leaves an empty list and the
    // palette file.
    const size_t each = target / static_cast<size_t>(charts > 0 ? charts : 1);
    for (int i = 0; i < charts; ++i) {
        char name[32];
        // Even numbers are 3.x charts and odd ones 2.x: CHART000.CH3, CHART001.CH2 and so on.
        const bool three = i % 2 == 0;
        std::snprintf(name, sizeof name, "CHART%03d.%s", i, three ? "CH3" : "CH2");
        // The list and the sibling must carry the same name, or the host could not find the chart.
        // The seed 100 + i makes the charts differ.
        list.chartEntry(name);
        files.siblings.push_back(
            {name, three ? Records3(each, 100u + static_cast<uint32_t>(i), true)
                         : Pictures2(each, 100u + static_cast<uint32_t>(i))});
    }
    list.endRecord();
    files.root = list.bytes();
    files.siblings.push_back({kPaletteName, MakePaletteFile()});
    return files;
}

CorpusFiles MakePalettedChart3(size_t target) {
    // Calls Records3 directly for seed 4, so the drawing differs from that of MakeRecords3.
    return {"PALETTED.CH3", Records3(target, 4, true), {{kPaletteName, MakePaletteFile()}}};
}

std::vector<uint8_t> MakeMultiChart3(size_t target, int charts) {
    Random random(5);
    ChartWriter w;
    w.chart3(true);
    std::vector<std::string> names;
    // The directory goes ahead of the charts and needs one name for each chart the later loop
    // starts.
    for (int i = 0; i < charts; ++i) names.push_back("CHART " + std::to_string(i));
    w.directory(names);
    const size_t each = target / static_cast<size_t>(charts > 0 ? charts : 1);
    int serial = 0;
    for (int i = 0; i < charts; ++i) {
        w.chartStart({0, 0, kWidth, kHeight});
        // Taken after the chart start record, so each bytes of drawing follow it at least. random
        // and serial carry on from chart to chart, so the charts do not repeat one another.
        const size_t end = w.size() + each;
        while (w.size() < end) RecordGroup(w, random, serial);
        w.chartEnd();
    }
    w.endRecord();
    return w.bytes();
}

CorpusFiles MakeCorpus(Corpus corpus, size_t target) {
    switch (corpus) {
        case Corpus::kPoints3:
            return {"POINTS.CH3", MakePoints3(target, true), {{kPaletteName, MakePaletteFile()}}};
        case Corpus::kRecords3:
            return {"RECORDS.CH3", MakeRecords3(target, true), {{kPaletteName, MakePaletteFile()}}};
        case Corpus::kRecords3NoPalette: return {"NOPAL.CH3", MakeRecords3(target), {}};
        case Corpus::kPictures2: return {"PICTURES.CH2", MakePictures2(target), {}};
        case Corpus::kPresentation: return MakePresentation(target);
    }
    return {};
}

}  // namespace hgfbench
