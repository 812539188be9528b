// Ellipses, arcs, elliptic bands and rectangles: whole item sequences of a
// group holding one shape record.
#include <gtest/gtest.h>

#include "hg3_fixture.h"

namespace {

using hgfw::ChartWriter;
using hgfw::kArc;
using hgfw::kBand;
using hgfw::kEllipse;
using hgfw::kRectangle;

// Checks the coordinates worked out for ellipses, arcs, bands and rectangles, including results
// that leave the 16-bit range. Each case writes one shape through its lambda, hg3t::DrawGroup
// returns the events as text, and the whole line is compared. Rect builds the rectangle cases,
// which differ only in numbers.
struct ShapeCase {
    const char *what;
    hg3t::Build objects;
    const char *expected;  // from after the begin group item to end group
};

// The chart header leaves the brush solid and black; variant 1 keeps it
// solid, so each shape is preceded by 107(1) brush(0,0,0).
#define FILL "107(1) brush(0,0,0) "

// Uses variant 1 for every rectangle, so each expected text starts with FILL.
ShapeCase Rect(const char *what, uint16_t kind, uint16_t size, int16_t x1, int16_t y1,
               int16_t x2, int16_t y2, const char *expected) {
    // Captures by value because the lambda runs after this function has returned; references to
    // its parameters would dangle.
    return {what,
            [=](ChartWriter &w) { w.rectangle(kind, size, x1, y1, x2, y2, kRectangle + 1); },
            expected};
}

TEST(Hg3Shapes, ItemSequences) {
    // Box kinds 5 to 8 draw the front, then two four-point sides shifted by the depth. For kind 5
    // with depth 3, corner 50,5 moves to 53,2. The front puts the larger y first but leaves the x
    // order alone. A band's second arc is the first lowered by the thickness, 240 - 15 = 225, with
    // its angles swapped to run back. Sums wrap at 16 bits: 32765 + 10 = 32775 becomes -32761, and
    // -32765 - 10 becomes 32761.
    const ShapeCase cases[] = {
        {"ellipse box from centre and radii",
         [](ChartWriter &w) { w.ellipse(100, 200, 30, 40, kEllipse + 1); },
         FILL "303(70,240,130,160) B10 30f"},
        {"open arc", [](ChartWriter &w) { w.arc(100, 200, 30, 40, 0, 10, 20, kArc + 1); },
         FILL "314(70,240,130,160,10,20) B10 30f"},
        {"closed arc", [](ChartWriter &w) { w.arc(100, 200, 30, 40, 1, 10, 20, kArc + 1); },
         FILL "316(70,240,130,160,10,20) B10 30f"},
        {"elliptic band as one filled path",
         [](ChartWriter &w) { w.band(100, 200, 30, 40, 10, 20, 15, kBand + 1); },
         FILL "30a(12,70,200,130,145,0) 314(70,240,130,160,10,20) "
              "320(70,225,130,145,20,10) 30b 30d(3) B10 30f"},
        Rect("rectangle kind 0 as read", 0, 0, 10, 20, 50, 5,
             FILL "309(10,20,50,5) B10 30f"),
        Rect("rectangle kind 4 as read", 4, 7, 10, 20, 50, 5,
             FILL "309(10,20,50,5) B10 30f"),
        Rect("rectangle kind 9 as read", 9, 7, 10, 20, 50, 5,
             FILL "309(10,20,50,5) B10 30f"),
        Rect("rounded rectangle", 3, 4, 10, 20, 50, 5, FILL "310(10,20,50,5,4,4) B10 30f"),
        Rect("box kind 5 right and down", 5, 3, 10, 5, 50, 20,
             FILL "309(10,20,50,5) 307(2,4) 313(50,20,50,5,53,2,53,17) 308 "
                  "307(2,4) 313(10,5,50,5,53,2,13,2) 308 B10 30f"),
        Rect("box kind 6 right and up", 6, 3, 10, 5, 50, 20,
             FILL "309(10,20,50,5) 307(2,4) 313(50,20,50,5,53,8,53,23) 308 "
                  "307(2,4) 313(10,20,50,20,53,23,13,23) 308 B10 30f"),
        Rect("box kind 7 left and up", 7, 3, 10, 5, 50, 20,
             FILL "309(10,20,50,5) 307(2,4) 313(10,20,10,5,7,8,7,23) 308 "
                  "307(2,4) 313(10,20,50,20,47,23,7,23) 308 B10 30f"),
        Rect("box kind 8 left and down", 8, 3, 10, 5, 50, 20,
             FILL "309(10,20,50,5) 307(2,4) 313(10,20,10,5,7,2,7,17) 308 "
                  "307(2,4) 313(50,5,10,5,7,2,47,2) 308 B10 30f"),
        Rect("box keeps x1 greater than x2", 5, 3, 50, 20, 10, 5,
             FILL "309(50,20,10,5) 307(2,4) 313(10,20,10,5,13,2,13,17) 308 "
                  "307(2,4) 313(50,5,10,5,13,2,53,2) 308 B10 30f"),
        Rect("box depth wraps at 16 bits", 6, 10, 0, 32760, 32765, 0,
             FILL "309(0,32760,32765,0) 307(2,4) 313(32765,32760,32765,0,-32761,10,-32761,-32766) "
                  "308 307(2,4) 313(0,32760,32765,32760,-32761,-32766,10,-32766) 308 B10 30f"),
        {"ellipse box wraps at 16 bits",
         [](ChartWriter &w) { w.ellipse(32760, -32760, 20, 20, kEllipse + 1); },
         FILL "303(32740,-32740,-32756,32756) B10 30f"},
        {"band lowered past -32768 wraps",
         [](ChartWriter &w) { w.band(0, -32760, 10, 5, 1, 2, 10, kBand + 1); },
         FILL "30a(12,-10,-32760,10,32761,0) 314(-10,-32755,10,-32765,1,2) "
              "320(-10,-32765,10,32761,2,1) 30b 30d(3) B10 30f"},
    };
    for (const ShapeCase &c : cases) {
        // Names the failing case, since all of them share the one comparison below.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hg3t::DrawGroup(c.objects), c.expected);
    }
}

}  // namespace
