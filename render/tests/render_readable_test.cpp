// Pictures people can read: in every example, and in charts built to hit
// the cases that went wrong before, each text run stands out from what is
// beneath it, underlines keep the font's own thickness, and hatches keep
// their density at every resolution.
#include <gtest/gtest.h>

#include <filesystem>

#include "render_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtest;

std::vector<std::string> exampleCharts() {
    std::vector<std::string> files;
    for (const auto &entry : fs::directory_iterator(HGF_EXAMPLES)) {
        std::string ext = entry.path().extension().string();
        if (ext == ".ch2" || ext == ".ch3" || ext == ".prs") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(Readable, EveryExampleTextRunStandsOut) {
    int runs = 0;
    for (const std::string &file : exampleCharts()) {
        std::vector<hgfrender::Section> sections = readSections(file);
        ASSERT_FALSE(sections.empty()) << file;
        for (const hgfrender::Section &section : sections) {
            if (section.noChart) continue;
            for (const RunVisibility &v : textVisibility(section, 96)) {
                EXPECT_TRUE(v.visible()) << fs::path(file).filename().string() << " section "
                                         << section.index + 1 << ": \"" << v.text << "\": " << v.clear
                                         << " of " << v.changed << " pixels stand out";
                ++runs;
            }
        }
    }
    EXPECT_GT(runs, 40);
}

TEST(Readable, ExampleTextSitsWhereItsChartPutsIt) {
    // Where the examples' text lands, in chart units: titles centred on
    // the page, labels centred under their bars and ticks, legend labels
    // level with their swatches, right-aligned labels ending at their
    // frame's right.
    enum X { Middle, RightEdge };
    struct Case {
        const char *file, *text;
        double x, middleY;  // the drawn text's middle or right edge; its middle
        double toleranceX, toleranceY;
        X what = Middle;
    } cases[] = {
        {"bars.ch3", "Quarterly sales \xE2\x94\x80 Z\xC3\xBCrich & Gen\xC3\xA8ve", 5000, 7100, 150, 250},
        {"bars.ch3", "Q1", 2150, 720, 60, 200},
        {"bars.ch3", "Q4", 8150, 720, 60, 200},
        {"bars.ch3", "North", 8450, 6375, 600, 80},
        {"bars.ch3", "South", 8450, 5925, 600, 80},
        {"slide.ch3", "Release plan", 5000, 6800, 150, 400},
        {"lines.ch3", "F", 2100, 700, 40, 200},
        {"pie.ch3", "Household spending", 5000, 7050, 150, 250},
        {"pie.ch3", "Housing 35%", 9300, 5050, 60, 200, RightEdge},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.text);
        std::vector<hgfrender::Section> sections = readSections(std::string(HGF_EXAMPLES) + "/" + c.file);
        ASSERT_EQ(sections.size(), 1u);
        int found = 0;
        for (const RunVisibility &v : textVisibility(sections[0], 96)) {
            if (v.text != c.text) continue;
            EXPECT_NEAR(c.what == Middle ? (v.left + v.right) / 2 : v.right, c.x, c.toleranceX);
            EXPECT_NEAR((v.top + v.bottom) / 2, c.middleY, c.toleranceY);
            ++found;
        }
        EXPECT_EQ(found, 1);
    }
}

TEST(Readable, EveryExampleUnderlineIsThin) {
    int measured = 0;
    for (const std::string &file : exampleCharts())
        for (const hgfrender::Section &section : readSections(file))
            for (double dpi : {96.0, 300.0})
                for (const UnderlineMeasure &u : underlines(section, dpi)) {
                    SCOPED_TRACE(fs::path(file).filename().string() + " at " + std::to_string(dpi) + " dpi: " + u.text);
                    EXPECT_GT(u.drawn, 0);
                    EXPECT_LE(u.drawn, 3 * std::max(u.font, 1.0));
                    ++measured;
                }
    EXPECT_GT(measured, 0);
}

TEST(Readable, HatchesKeepTheirDensityAtEveryResolution) {
    int shapes = 0;
    for (const std::string &file : exampleCharts())
        for (const hgfrender::Section &section : readSections(file)) {
            std::vector<int> low = hatchLineCounts(section, 96), high = hatchLineCounts(section, 300);
            ASSERT_EQ(low.size(), high.size());
            for (size_t i = 0; i < low.size(); ++i) {
                SCOPED_TRACE(fs::path(file).filename().string() + " hatched shape " + std::to_string(i));
                EXPECT_GT(low[i], 0);
                EXPECT_NEAR(high[i], low[i], 1);
                ++shapes;
            }
        }
    EXPECT_GT(shapes, 4);
}

}  // namespace
