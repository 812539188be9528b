// Fill variants: the background mode, background colour and brush a filled
// shape is preceded by.
#include <gtest/gtest.h>

#include "hg3/fill.h"
#include "hg3_fixture.h"

namespace {

struct FillCase {
    const char *what;
    uint16_t style;      // brush style before
    uint16_t variant;
    const char *expected;
    uint32_t colourAfter;
};

std::string Sent(const hgft::Recorder &r) {
    std::string s;
    for (const hgft::Event &e : r.events) {
        if (!s.empty()) s += " ";
        s += hg3t::Describe(e);
    }
    return s;
}

TEST(Hg3Fill, Variants) {
    // Fill colour 0x020000ff, pattern colour 0x01000002, alternate 0x01000003,
    // hatch index 4 throughout.
    const FillCase cases[] = {
        {"hollow over solid", HGF_BRUSH_SOLID, 0, "107(1) brush(1,20000ff,4)", 0x020000FF},
        {"solid over hollow", HGF_BRUSH_HOLLOW, 1, "107(1) brush(0,20000ff,4)", 0x020000FF},
        {"alternate colour", HGF_BRUSH_SOLID, 8, "107(1) brush(0,1000003,4)", 0x01000003},
        {"alternate over hatched: solid, no background colour", HGF_BRUSH_HATCHED, 8,
         "107(1) brush(0,1000003,4)", 0x01000003},
        {"pattern style kept, hatched", HGF_BRUSH_HATCHED, 2,
         "107(2) 108(20000ff) brush(2,1000002,4)", 0x01000002},
        {"pattern style kept, hollow", HGF_BRUSH_HOLLOW, 7, "107(1) brush(1,20000ff,4)",
         0x020000FF},
        {"variant 9 leaves a hatched brush", HGF_BRUSH_HATCHED, 9,
         "107(2) 108(20000ff) brush(2,1000002,4)", 0x01000002},
        {"variant 15 leaves a solid brush", HGF_BRUSH_SOLID, 15, "107(1) brush(0,20000ff,4)",
         0x020000FF},
    };
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s({});
        hgf::FilterProc &proc = s.Proc();
        proc.brush.style = c.style;
        proc.brush.colour = 0x020000FF;
        proc.brush.hatch = 4;
        proc.patternColour = 0x01000002;
        proc.altFillColour = 0x01000003;
        hgf::ApplyFillVariant(c.variant, proc);
        EXPECT_EQ(Sent(s.recorder), c.expected);
        EXPECT_EQ(proc.brush.colour, c.colourAfter);
    }
}

// After a hatched shape the brush holds the pattern colour, so a second
// hatched shape without a fill colour record gets it as background too.
TEST(Hg3Fill, SecondHatchedShapeTakesPatternColourAsBackground) {
    hgft::Session s({});
    hgf::FilterProc &proc = s.Proc();
    proc.brush.style = HGF_BRUSH_HATCHED;
    proc.brush.colour = 0x020000FF;
    proc.patternColour = 0x01000002;
    hgf::ApplyFillVariant(2, proc);
    hgf::ApplyFillVariant(2, proc);
    EXPECT_EQ(Sent(s.recorder),
              "107(2) 108(20000ff) brush(2,1000002,0) "
              "107(2) 108(1000002) brush(2,1000002,0)");
}

}  // namespace
