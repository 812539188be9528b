// Text metrics: what is measured once per face and kept gives the same
// sizes as laying out every run afresh, for any order of faces and sizes
// and for characters the face's font does not have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hgfrender/text_metrics.h"

namespace {

using hgfrender::TextMetrics;
using hgfrender::TextRun;

TextRun runOf(const std::string &text, double height, bool cell, int weight = 400, bool italic = false) {
    TextRun run;
    run.utf8 = text;
    run.height = height;
    run.heightIsCell = cell;
    run.family = "DejaVu Sans";
    run.weight = weight;
    run.italic = italic;
    return run;
}

// The line box kept for a face and size must be the one a full layout of
// each run gives: characters outside the face's font (a fallback font may
// make the line taller), line breaks and controls must not take it.
TEST(TextMetrics, KeptLineBoxesEqualFullLayouts) {
    const char *texts[] = {
        "x",
        "Item 12 of the series",
        "\xC3\xA9t\xC3\xA9 \xE2\x80\xA2 \xE2\x94\x80",  // été • ─
        "\xE6\xBC\xA2\xE5\xAD\x97",                       // CJK, not in the face
        "\xF0\x9F\x98\x80 smile",                         // emoji
        "two\nlines",
        "tab\there",
        "\xE2\x80\xA8separator",
    };
    const struct {
        double height;
        bool cell;
        int weight;
        bool italic;
    } faces[] = {{12, true, 400, false}, {12, true, 700, false}, {37.5, true, 400, true},
                 {250, false, 400, false}, {0.3, true, 700, true}};
    std::unique_ptr<TextMetrics> metrics = hgfrender::newTextMetrics();
    for (const auto &f : faces) {
        // "x" first, so that every later run could be answered from what
        // is kept for the face and size.
        for (const char *text : texts) {
            TextRun run = runOf(text, f.height, f.cell, f.weight, f.italic);
            TextMetrics::Extents kept = metrics->lineBox(run);
            TextMetrics::Extents full = metrics->extents(run);
            EXPECT_EQ(kept.height, full.height) << text << " at " << f.height;
            EXPECT_EQ(kept.baseline, full.baseline) << text << " at " << f.height;
            EXPECT_GT(full.height, 0) << text;
        }
    }
}

// Line boxes are measured once per face and scaled to each size: at every
// size, whole, fractional, tiny or huge, they must be what a layout at
// that size gives, to the pango unit, as must the line height of an em.
TEST(TextMetrics, LineBoxesAtEverySizeEqualLayoutsAtThatSize) {
    std::unique_ptr<TextMetrics> metrics = hgfrender::newTextMetrics();
    std::vector<double> sizes = {0.01, 0.125, 1, 7.3, 12, 96.0078125, 1000, 1313, 7997.91129, 29520.75};
    for (double s = 0.02; s < 30000; s *= 1.37) sizes.push_back(s);
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "No Such Face"}) {
        for (int weight : {400, 700}) {
            for (double size : sizes) {
                TextRun run = runOf("Hello, 123", size, size > 100, weight, weight == 700);
                run.family = family;
                TextMetrics::Extents box = metrics->lineBox(run);
                TextMetrics::Extents full = metrics->extents(run);
                EXPECT_EQ(box.height, full.height) << family << " " << weight << " at " << size;
                EXPECT_EQ(box.baseline, full.baseline) << family << " " << weight << " at " << size;
                run.heightIsCell = false;
                EXPECT_EQ(metrics->lineHeight(run), metrics->extents(run).height) << family << " at " << size;
            }
        }
    }
}

// Sizes kept for one face or size never answer for another: one object
// asked in a mixed order agrees with a fresh object per question.
TEST(TextMetrics, KeptSizesAgreeWithFreshMeasurement) {
    std::unique_ptr<TextMetrics> kept = hgfrender::newTextMetrics();
    const struct {
        double height;
        bool cell;
        int weight;
        bool italic;
    } order[] = {{10, true, 400, false}, {10, true, 700, false}, {10, false, 400, false},
                 {20, false, 400, false}, {20, true, 400, true}, {10, true, 400, false},
                 {10, false, 700, false}, {20, false, 400, false}, {10, true, 400, true}};
    for (const auto &q : order) {
        TextRun run = runOf("Sample", q.height, q.cell, q.weight, q.italic);
        std::unique_ptr<TextMetrics> fresh = hgfrender::newTextMetrics();
        EXPECT_EQ(kept->emSize(run), fresh->emSize(run)) << q.height << " " << q.weight;
        EXPECT_EQ(kept->lineHeight(run), fresh->lineHeight(run)) << q.height << " " << q.weight;
        EXPECT_EQ(kept->lineBox(run).baseline, fresh->extents(run).baseline) << q.height;
    }
    // A cell height gives the em that makes ascent plus descent that height.
    TextRun cell = runOf("Sample", 30, true);
    TextRun em = runOf("Sample", kept->emSize(cell), false);
    EXPECT_NEAR(kept->lineHeight(em), 30, 1e-3);
}

}  // namespace
