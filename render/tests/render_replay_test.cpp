// Sections drawn from a second read of their file (items not kept) give
// the same outputs as sections drawn from kept items, and a file that no
// longer gives the same items fails the output instead of being drawn.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "hgfhost/read.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "hgfrender/text_content.h"
#include "hgfwriter/writer.h"
#include "render_support.h"
#include "text_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtest;

// Loaded on the first call and kept for the rest of the process, so the library outlives every
// section these tests hold, including the ones whose replays were attached with it.
const hgfhost::FilterLibrary &library() {
    static const hgfhost::FilterLibrary lib = hgfhost::FilterLibrary::loadFrom(HGF_TEST_FILTER);
    return lib;
}

// Truncation matters to the changed-file test, which saves a second chart over the first at the
// same path. The stream closes on return, so the bytes are out before a read starts.
void save(const hgfw::Bytes &bytes, const std::string &path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Two charts with text and shapes; `extents` false gives the second chart
// extents that enclose no area (its page comes from what it draws).
hgfw::Bytes charts(bool extents, int16_t shift = 0) {
    hgfw::ChartWriter w;
    w.chart3(true);
    w.directory({"first", "second"});
    for (int i = 0; i < 2; ++i) {
        bool framed = extents || i == 0;
        // Only the second chart can lose its frame. Its group below still spans 1000 by 600, so
        // there is drawing to take a page from.
        w.chartStart(framed ? hgfw::Box{0, 0, 1000, 600} : hgfw::Box{0, 0, 0, 0});
        w.group({0, 0, 1000, 600});
        w.fillColour(hgfw::Colour::rgb(200, 30, 30));
        // The shift reaches both charts and moves just this one value: 30 turns 100 into 130. The
        // calls and the text stay as they were, so the changed file still reads as two similar
        // charts.
        w.rectangle(0, 0, static_cast<int16_t>(100 + shift), 500, 400, 300,
                    static_cast<uint16_t>(hgfw::kRectangle + 1));
        w.ellipse(700, 300, 120, 80);
        hgfw::Text3 t;
        t.text = i == 0 ? "Sales by region" : "Second chart";
        w.text(t);
        w.endGroup();
        w.chartEnd();
    }
    w.endRecord();
    return w.bytes();
}

// Reads the chart with items kept or dropped. When they are dropped, the sections still depend on
// the file at this path, so it has to stay in place until they are drawn.
std::vector<hgfrender::Section> read(const std::string &path, bool keep) {
    hgfrender::RenderSink sink(keep);
    hgfhost::ReadOptions options;
    EXPECT_TRUE(hgfhost::readFile(library(), path, options, sink).ok());
    sink.finish();
    if (!keep) hgfrender::attachReplays(sink.sections, library(), path, options);
    return std::move(sink.sections);
}

TEST(ReplayedSections, DrawAsKeptOnes) {
    for (bool extents : {true, false}) {
        SCOPED_TRACE(extents ? "both framed" : "second without extents");
        std::string dir = tempFolder("replay");
        std::string chart = dir + "/c.ch3";
        save(charts(extents), chart);
        std::vector<hgfrender::Section> kept = read(chart, true);
        std::vector<hgfrender::Section> replayed = read(chart, false);
        // The size checks stop the test before the indexing below could run past the end.
        ASSERT_EQ(kept.size(), 2u);
        ASSERT_EQ(replayed.size(), 2u);
        // Framed sections keep nothing; the unframed one keeps its items.
        EXPECT_FALSE(replayed[0].itemsKept);
        EXPECT_TRUE(replayed[0].items.empty());
        // With both charts framed this expects false; with the second one unframed it expects
        // true, because its page is worked out from the items.
        EXPECT_EQ(replayed[1].itemsKept, !extents);
        hgfrender::Charset charset;
        for (size_t i = 0; i < 2; ++i) {
            hgfrender::OutputOptions options;
            options.width = 300;
            std::string a = dir + "/a" + std::to_string(i), b = dir + "/b" + std::to_string(i);
            hgfrender::writeSvg(kept[i], a + ".svg", options, charset);
            hgfrender::writeSvg(replayed[i], b + ".svg", options, charset);
            // SVG output is compared as whole file contents, PNG output as decoded pixels.
            EXPECT_EQ(readFile(a + ".svg"), readFile(b + ".svg")) << "section " << i;
            hgfrender::writePng(kept[i], a + ".png", options, charset);
            hgfrender::writePng(replayed[i], b + ".png", options, charset);
            EXPECT_EQ(loadPng(a + ".png").pixels, loadPng(b + ".png").pixels) << "section " << i;
            std::vector<hgfrender::TextEntry> ta = hgfrender::sectionText(kept[i], charset);
            std::vector<hgfrender::TextEntry> tb = hgfrender::sectionText(replayed[i], charset);
            ASSERT_EQ(ta.size(), tb.size());
            // Without this, two empty lists would agree and the loop would check nothing.
            ASSERT_FALSE(ta.empty());
            for (size_t k = 0; k < ta.size(); ++k) {
                EXPECT_EQ(ta[k].utf8, tb[k].utf8);
                EXPECT_EQ(ta[k].x, tb[k].x);
                EXPECT_EQ(ta[k].y, tb[k].y);
            }
        }
        fs::remove_all(dir);
    }
}

TEST(ReplayedSections, AFileChangedSinceTheReadWritesNothing) {
    const struct {
        const char *what;
        bool remove;
        int16_t shift;
    } cases[] = {{"other drawing", false, 30}, {"removed", true, 0}};
    for (const auto &c : cases) {
        std::string dir = tempFolder("replay-changed");
        std::string chart = dir + "/c.ch3";
        save(charts(true), chart);
        // The sections are read before the file is touched, so each drawing below meets a file
        // that differs from the one they came from.
        std::vector<hgfrender::Section> sections = read(chart, false);
        if (c.remove)
            fs::remove(chart);
        else
            save(charts(true, c.shift), chart);
        hgfrender::Charset charset;
        EXPECT_THROW(hgfrender::writeSvg(sections[1], dir + "/out.svg", {}, charset), std::exception)
            << c.what;
        EXPECT_THROW(hgfrender::writePng(sections[1], dir + "/out.png", {}, charset), std::exception)
            << c.what;
        EXPECT_THROW(hgfrender::sectionText(sections[1], charset), std::exception) << c.what;
        // Only the chart (when it is still there): no output, no temporary.
        size_t files = 0;
        // One file is left in the changed case and none in the removed case. A stray output or
        // temporary would raise the count by one.
        for (const auto &entry : fs::directory_iterator(dir)) files += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, c.remove ? 0u : 1u) << c.what;
        fs::remove_all(dir);
    }
}

}  // namespace
