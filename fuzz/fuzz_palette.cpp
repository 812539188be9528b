// Harness: a palette file.  Input: the control bytes (harness.h), then the
// palette file.  Control byte 5 chooses the file the host opens, each naming
// the palette file FUZZ.PAL:
//   0  a 3.x chart whose objects use palette entries up to 253
//   1  a presentation showing that chart twice (the palette is read while
//      the chart is read through the block reader)
//   2  a 3.x file of two charts, each naming the palette
//   3  a 3.x chart naming the palette without a directory, with filler after
//      the name
#include <cstddef>
#include <cstdint>
#include <memory>

#include "harness.h"
#include "hgfwriter/writer.h"

namespace {

using hgfw::Colour;

void Objects(hgfw::ChartWriter &w) {
    w.group({10, 20, 900, 500});
    w.lineColour(Colour::entry(0));
    w.fillColour(Colour::entry(17));
    w.patternColour(Colour::entry(253));
    w.altFillColour(Colour::entry(64));
    w.ellipse(100, 100, 50, 40, hgfw::kEllipse + 1);
    w.rectangle(0, 0, 10, 10, 200, 200, hgfw::kRectangle + 8);
    w.fillPattern(3);
    w.rectangle(3, 12, 300, 10, 400, 90, hgfw::kRectangle + 2);
    w.endGroup();
}

hgfw::Bytes Chart(std::string_view paletteName, uint16_t filler) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.paletteReference(paletteName, filler);
    Objects(w);
    w.endRecord();
    return w.bytes();
}

hgfw::Bytes TwoCharts() {
    hgfw::ChartWriter w;
    w.chart3(true);
    w.directory({"FIRST", "SECOND"});
    for (int i = 0; i < 2; ++i) {
        w.chartStart({0, 0, 1000, 600});
        w.paletteReference("C:\\PALS\\FUZZ.PAL");
        Objects(w);
        w.chartEnd();
    }
    w.endRecord();
    return w.bytes();
}

hgfw::Bytes Show() {
    hgfw::ChartWriter w;
    w.presentation();
    w.chartEntry("C:\\HG\\CHART.CH3");
    w.chartEntry("CHART.CH3", 3);
    w.endRecord();
    return w.bytes();
}

struct Files {
    hgfw::Bytes chart = Chart("C:\\PALS\\FUZZ.PAL", 0);
    hgfw::Bytes show = Show();
    hgfw::Bytes twoCharts = TwoCharts();
    hgfw::Bytes bare = Chart("FUZZ.PAL", 5);
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const Files files;
    const hgfz::Controls controls = hgfz::TakeControls(data, size);
    auto folder = std::make_shared<hgfhost::MemoryFolder>();
    folder->add("FUZZ.PAL", hgfz::Bytes(data, data + size));
    folder->add("CHART.CH3", files.chart);
    const hgfz::Bytes *base = &files.chart;
    switch (controls.byte[5] % 4) {
        case 1: base = &files.show; break;
        case 2: base = &files.twoCharts; break;
        case 3: base = &files.bare; break;
        default: break;
    }
    auto stream = std::make_unique<hgfhost::MemoryStream>(*base, "BASE", folder);
    hgfz::Drive(std::move(stream), controls,
                {size + base->size() + files.chart.size()});
    return 0;
}
