// Charts the white-box tests build to read across breaks and saved
// positions; the resume oracle reads every one of them too.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "hgfwriter/writer.h"

namespace hgft {

inline hgfw::Text3 Text(std::string chars) {
    hgfw::Text3 t;
    t.p1 = 10;
    t.p2 = 590;
    t.p3 = 990;
    t.p4 = 500;
    t.text = std::move(chars);
    return t;
}

// Two groups holding one object of every family; the widths and the fill
// switch are set in the same call as the objects that use them.
inline Bytes EveryFamily() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.group({0, 0, 500, 600});
    w.lineColour(hgfw::Colour::rgb(200, 0, 0));
    w.fillColour(hgfw::Colour::entry(3));
    w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
    w.arc(100, 200, 30, 40, 1, 0, 900, hgfw::kArc + 1);
    w.band(100, 200, 30, 40, 0, 900, 15, hgfw::kBand + 1);
    w.fillPattern(6);
    w.patternColour(hgfw::Colour::entry(5));
    w.rectangle(5, 10, 10, 5, 50, 20, hgfw::kRectangle + 2);
    w.rectangle(3, 4, 10, 5, 50, 20, hgfw::kRectangle);
    w.polyline(hgfw::PathList::of({{{0, 0}, {10, 10}}, {{20, 20}}}));
    w.fillSwitch(0);
    w.polygon(hgfw::PathList::of({{{0, 0}, {10, 0}, {10, 10}}}), hgfw::kPolygon4 + 8);
    w.fillSwitch(1);
    w.marker({{100, 100}, {200, 150}, {300, 120}}, 20, 11, 1);
    w.text(Text("Title\n"));
    w.text(Text("\xF9"));
    w.endGroup();
    w.groupTransform({1.0f, 0.0f, 0.0f, 1.0f, 50.0f, 0.0f});
    w.group({500, 0, 1000, 600});
    w.objectTransform({2.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f});
    w.rectangle(0, 0, 600, 100, 700, 50, hgfw::kRectangle);
    w.lineWidth(60);
    w.lineColour(hgfw::Colour::black());
    w.polyline(hgfw::PathList::of({{{600, 300}, {900, 300}}}), hgfw::kPolyline3);
    w.lineWidth(20);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

// A title line, a picture of three blocks, a record the loop skips, a text
// line, a bullet style and the end record.  The blocks set the state their
// items use (form fill, font height), so they draw the same wherever they
// are resumed.
inline Bytes ResumeChart(uint16_t *pictureLength = nullptr) {
    hgfw::ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    hgfw::TextLine title;
    title.text = "Title";
    title.justify = 2;
    w.textLine(title);

    hgfw::PictureBlock first;
    first.form = 2;
    first.formOptions = hgfw::PictureBlock::formOptions2(1);
    first.list.shape(1, {{0, 0}, {100, 0}, {50, 80}}).openList({{5, 5}, {9, 9}});
    hgfw::PictureBlock second;
    second.form = 5;
    second.formOptions = hgfw::PictureBlock::formOptions5(0);
    second.tableSize = 2;
    second.list.height(600).align(3).text(100, 200, "two", hgfw::kStyleBold);
    second.list.ellipse(300, 300, 20, 10, 0);
    hgfw::PictureBlock third;
    std::vector<hgfw::Point> curve;
    for (int16_t i = 0; i < 200; ++i) curve.push_back({i, static_cast<int16_t>(i % 7)});
    third.list.roundRect(4, 10, 20, 30, 40, 1).openList24(curve);
    third.list.pending(3).pointList(3, {{1, 1}, {2, 2}, {3, 3}});

    hgfw::Picture picture;
    picture.block(first).block(second).block(third);
    if (pictureLength != nullptr) *pictureLength = picture.countedLength();
    w.picture(picture);
    w.record(77, Bytes(40, 0x11));
    hgfw::TextLine after;
    after.text = "after";
    after.kind = 3;
    w.textLine(after);
    w.bulletStyle(3);
    w.endRecord();
    return w.bytes();
}

// A 3.x file of two charts with a section name directory.
inline Bytes TwoCharts3() {
    hgfw::ChartWriter w;
    w.chart3(true);
    w.directory({"FIRST", "SECOND"});
    for (int16_t i = 0; i < 2; ++i) {
        w.chartStart({0, 0, 1000, 600});
        w.group({i, 0, 500, 600});
        w.lineColour(hgfw::Colour::entry(2));
        w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
        w.rectangle(5, 10, 10, 5, 50, 20, hgfw::kRectangle + 2);
        w.endGroup();
        w.chartEnd();
    }
    w.endRecord();
    return w.bytes();
}

// A 3.x chart of several 1 KB blocks: a presentation reads it through the
// block reader, and a return to a position in a later block loads it again.
inline Bytes ManyBlocks3() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    for (uint16_t i = 0; i < 60; ++i) {
        const auto x = static_cast<int16_t>(i);
        w.group({x, 0, 500, 600});
        w.lineWidth(static_cast<uint16_t>(10 + i));
        w.ellipse(x, 200, 30, 40, hgfw::kEllipse + 1);
        w.lineColour(hgfw::Colour::entry(static_cast<uint8_t>(i % 16)));
        w.rectangle(5, i, 10, 5, 50, 20, hgfw::kRectangle + 2);
        w.endGroup();
    }
    w.endRecord();
    return w.bytes();
}

// A presentation of the charts above, one of its entries missing.
inline Bytes ShowOfThree() {
    hgfw::ChartWriter w;
    w.presentation();
    w.chartEntry("C:\\HG\\EVERY.CH3");
    w.chartEntry("GONE.CH2");
    w.chartEntry("RESUME.CH2", 3);
    w.chartEntry("TWO.CH3");
    w.chartEntry("MANY.CH3");
    w.endRecord();
    return w.bytes();
}

struct BuiltFixture {
    std::string name;
    Bytes file;
    std::map<std::string, Bytes> folder;  // the files it names
};

// Every chart above, by name.
inline std::vector<BuiltFixture> ResumeFixtures() {
    return {{"built/every-family.ch3", EveryFamily(), {}},
            {"built/resume.ch2", ResumeChart(), {}},
            {"built/two-charts.ch3", TwoCharts3(), {}},
            {"built/many-blocks.ch3", ManyBlocks3(), {}},
            {"built/show.prs", ShowOfThree(),
             {{"EVERY.CH3", EveryFamily()}, {"RESUME.CH2", ResumeChart()}, {"TWO.CH3", TwoCharts3()},
              {"MANY.CH3", ManyBlocks3()}}}};
}

}  // namespace hgft
