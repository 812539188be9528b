// hgf-write-fixture NAME PATH: writes one small chart that tests outside
// C++ (the Python package's) need and the bundled examples do not hold.
//
//   huge-text      a 3.x chart whose one line of text is far too large to
//                  lay out: drawing it as PNG or PDF leaves the text out,
//                  with a warning
//   many-texts     a 3.x chart of 60,000 short texts in a grid
//   many-missing   a presentation naming 80,000 charts that are not there
//   many-sections  a 3.x file of 3000 charts, each with one text
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "hgfwriter/fixtures.h"

namespace {

hgfw::Bytes ManyTexts() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 3000, 2000});
    w.group({0, 0, 3000, 2000});
    for (int i = 0; i < 60000; ++i) {
        hgfw::Text3 t;
        const auto x = static_cast<int16_t>(i % 300 * 10), y = static_cast<int16_t>(i / 300 * 10);
        t.p1 = x, t.p2 = y, t.p3 = static_cast<int16_t>(x + 10), t.p4 = static_cast<int16_t>(y + 10);
        t.text = "t" + std::to_string(i);
        t.size = 0.3f;
        t.colour = hgfw::Colour::rgb(255, 255, 255);
        w.text(t);
    }
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

hgfw::Bytes ManyMissing() {
    hgfw::ChartWriter w;
    w.presentation();
    for (int i = 0; i < 80000; ++i) w.chartEntry("GONE" + std::to_string(i) + ".CH3");
    w.endRecord();
    return w.bytes();
}

hgfw::Bytes ManySections() {
    hgfw::ChartWriter w;
    w.chart3(true);
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back("CHART " + std::to_string(i + 1));
    w.directory(names);
    for (int i = 0; i < 3000; ++i) {
        w.chartStart({0, 0, 400, 300});
        w.group({0, 0, 400, 300});
        hgfw::Text3 t;
        t.p1 = 50, t.p2 = 100, t.p3 = 350, t.p4 = 200;
        t.text = "Chart " + std::to_string(i + 1);
        t.colour = hgfw::Colour::rgb(255, 255, 255);
        w.text(t);
        w.endGroup();
        w.chartEnd();
    }
    w.endRecord();
    return w.bytes();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hgf-write-fixture NAME PATH\n  NAME: huge-text, many-texts, many-missing, many-sections\n");
        return 2;
    }
    const std::string name = argv[1];
    std::vector<uint8_t> bytes;
    if (name == "huge-text") {
        bytes = hgfw::HugeTextChart();
    } else if (name == "many-texts") {
        bytes = ManyTexts();
    } else if (name == "many-missing") {
        bytes = ManyMissing();
    } else if (name == "many-sections") {
        bytes = ManySections();
    } else {
        std::fprintf(stderr, "hgf-write-fixture: unknown fixture %s\n", argv[1]);
        return 2;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "hgf-write-fixture: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
