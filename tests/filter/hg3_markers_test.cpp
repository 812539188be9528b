// Marker shapes: the items of each of the 13 shapes around one point, then
// one break check.
#include <gtest/gtest.h>

#include "draw/symbols.h"
#include "hg3_fixture.h"

namespace {

// Calls DrawMarker directly, without opening a chart, on a point the test has put in slot 10 of a
// new session's point buffer. Sent then joins every recorded event in order, so one string checks
// the items, their coordinates and the place of the break call. An empty string means that not
// even a break was sent.
struct MarkerCase {
    const char *what;
    uint16_t shape;
    uint16_t size;
    int16_t x, y;
    const char *expected;
};

std::string Sent(const hgft::Recorder &r) {
    std::string s;
    for (const hgft::Event &e : r.events) {
        if (!s.empty()) s += " ";
        s += hg3t::Describe(e);
    }
    return s;
}

TEST(Hg3Markers, Shapes) {
    // Offsets are the size halved in whole numbers, so 21 gives 10 as 20 does. The small square,
    // the star and the two bars also use a quarter: size 20 at x 100 gives 95 to 105. Rectangles
    // are written left, y plus offset, right, y minus offset: 90,60,110,40 for the square at
    // 100,50.
    const MarkerCase cases[] = {
        {"small square", 1, 20, 100, 50, "309(95,55,105,45) B10"},
        {"plus, odd size", 2, 21, 0, 0, "305(-10,0,10,0) 305(0,10,0,-10) B10"},
        {"asterisk", 3, 20, 0, 0,
         "305(-10,0,10,0) 305(0,10,0,-10) 305(-10,-10,10,10) 305(-10,10,10,-10) B10"},
        {"square", 4, 20, 100, 50, "309(90,60,110,40) B10"},
        {"cross", 5, 20, 0, 0, "305(-10,-10,10,10) 305(-10,10,10,-10) B10"},
        {"diamond", 6, 20, 0, 0,
         "305(0,-10,10,0) 305(0,10,10,0) 305(0,10,-10,0) 305(0,-10,-10,0) B10"},
        {"triangle up", 7, 20, 0, 0,
         "305(0,10,10,-10) 305(-10,-10,10,-10) 305(-10,-10,0,10) B10"},
        {"hourglass", 8, 20, 0, 0,
         "305(-10,-10,10,10) 305(-10,10,10,10) 305(-10,10,10,-10) 305(-10,-10,10,-10) B10"},
        {"circle, lower corner first", 9, 20, 0, 0, "303(-10,-10,10,10) B10"},
        {"triangle down", 10, 20, 0, 0,
         "305(0,-10,10,10) 305(-10,10,10,10) 305(-10,10,0,-10) B10"},
        {"star", 11, 40, 0, 0,
         "305(0,20,10,-20) 305(-20,10,10,-20) 305(-20,10,20,10) 305(-10,-20,20,10) "
         "305(-10,-20,0,20) B10"},
        {"square with diagonals", 12, 20, 0, 0,
         "309(-10,10,10,-10) 305(-10,10,10,-10) 305(-10,-10,10,10) B10"},
        {"two bars", 13, 20, 0, 0, "309(-5,10,5,-10) 309(-10,5,10,-5) B10"},
        {"size 0 degenerates to the point", 5, 0, 7, 8,
         "305(7,8,7,8) 305(7,8,7,8) B10"},
        {"right edge wraps at 16 bits", 4, 20, 32760, 0, "309(32750,10,-32766,-10) B10"},
        {"shape 0 draws nothing, no break", 0, 20, 0, 0, ""},
        {"shape 14 draws nothing, no break", 14, 20, 0, 0, ""},
    };
    for (const MarkerCase &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s({});
        s.Proc().points[10] = {c.x, c.y};
        hgf::DrawMarker(c.size, c.shape, 10, s.Proc());
        EXPECT_EQ(Sent(s.recorder), c.expected);
        // The marker's own slot is never used for its payloads.
        EXPECT_EQ(s.Proc().points[10].x, c.x);
        EXPECT_EQ(s.Proc().points[10].y, c.y);
    }
}

TEST(Hg3Markers, ReturnsTheBreakAnswerAfterAllItems) {
    hgft::Session s({});
    // 7 is neither of the usual answers 0 and 1, so the test shows that the host's answer is
    // passed on unchanged.
    s.recorder.breakAnswer = [](int32_t) { return 7; };
    s.Proc().points[10] = {0, 0};
    EXPECT_EQ(hgf::DrawMarker(20, 3, 10, s.Proc()), 7);
    EXPECT_EQ(Sent(s.recorder),
              "305(-10,0,10,0) 305(0,10,0,-10) 305(-10,-10,10,10) 305(-10,10,10,-10) B10");
    // Shape 0 makes no break call, so the result is 0 although the host would still answer 7.
    EXPECT_EQ(hgf::DrawMarker(20, 0, 10, s.Proc()), 0);
}

// Slots 0 and 1 carry the payloads and slots past the buffer do not exist:
// a marker there is refused rather than drawn from overwritten or foreign
// memory.
TEST(Hg3Markers, SlotOutsideTheMarkerSlotsDrawsNothing) {
    hgft::Session s({});
    for (int slot : {0, 1, 128, 65535}) {
        EXPECT_EQ(hgf::DrawMarker(20, 4, static_cast<uint16_t>(slot), s.Proc()), 0);
    }
    // The four calls share one session, so this single check covers them all: no item and no break
    // from any slot.
    EXPECT_EQ(Sent(s.recorder), "");
}

}  // namespace
