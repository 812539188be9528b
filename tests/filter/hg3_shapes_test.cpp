// Ellipses, arcs, elliptic bands and rectangles: whole item sequences of a
// group holding one shape record.
#include <gtest/gtest.h>

#include "hg3_fixture.h"

namespace {

using hg3t::Objects;

struct ShapeCase {
    const char *what;
    Objects objects;
    const char *expected;  // from after the begin group item to end group
};

// The chart header leaves the brush solid and black; variant 1 keeps it
// solid, so each shape is preceded by 107(1) brush(0,0,0).
#define FILL "107(1) brush(0,0,0) "

TEST(Hg3Shapes, ItemSequences) {
    const ShapeCase cases[] = {
        {"ellipse box from centre and radii",
         Objects().Ellipse(1, 100, 200, 30, 40),
         FILL "303(70,240,130,160) B10 30f"},
        {"open arc", Objects().Arc(1, 100, 200, 30, 40, 0, 10, 20),
         FILL "314(70,240,130,160,10,20) B10 30f"},
        {"closed arc", Objects().Arc(1, 100, 200, 30, 40, 1, 10, 20),
         FILL "316(70,240,130,160,10,20) B10 30f"},
        {"elliptic band as one filled path",
         Objects().Band(1, 100, 200, 30, 40, 10, 20, 15),
         FILL "30a(12,70,200,130,145,0) 314(70,240,130,160,10,20) "
              "320(70,225,130,145,20,10) 30b 30d(3) B10 30f"},
        {"rectangle kind 0 as read", Objects().Rect(1, 0, 0, 10, 20, 50, 5),
         FILL "309(10,20,50,5) B10 30f"},
        {"rectangle kind 4 as read", Objects().Rect(1, 4, 7, 10, 20, 50, 5),
         FILL "309(10,20,50,5) B10 30f"},
        {"rectangle kind 9 as read", Objects().Rect(1, 9, 7, 10, 20, 50, 5),
         FILL "309(10,20,50,5) B10 30f"},
        {"rounded rectangle", Objects().Rect(1, 3, 4, 10, 20, 50, 5),
         FILL "310(10,20,50,5,4,4) B10 30f"},
        {"box kind 5 right and down", Objects().Rect(1, 5, 3, 10, 5, 50, 20),
         FILL "309(10,20,50,5) 307(2,4) 313(50,20,50,5,53,2,53,17) 308 "
              "307(2,4) 313(10,5,50,5,53,2,13,2) 308 B10 30f"},
        {"box kind 6 right and up", Objects().Rect(1, 6, 3, 10, 5, 50, 20),
         FILL "309(10,20,50,5) 307(2,4) 313(50,20,50,5,53,8,53,23) 308 "
              "307(2,4) 313(10,20,50,20,53,23,13,23) 308 B10 30f"},
        {"box kind 7 left and up", Objects().Rect(1, 7, 3, 10, 5, 50, 20),
         FILL "309(10,20,50,5) 307(2,4) 313(10,20,10,5,7,8,7,23) 308 "
              "307(2,4) 313(10,20,50,20,47,23,7,23) 308 B10 30f"},
        {"box kind 8 left and down", Objects().Rect(1, 8, 3, 10, 5, 50, 20),
         FILL "309(10,20,50,5) 307(2,4) 313(10,20,10,5,7,2,7,17) 308 "
              "307(2,4) 313(50,5,10,5,7,2,47,2) 308 B10 30f"},
        {"box keeps x1 greater than x2", Objects().Rect(1, 5, 3, 50, 20, 10, 5),
         FILL "309(50,20,10,5) 307(2,4) 313(10,20,10,5,13,2,13,17) 308 "
              "307(2,4) 313(50,5,10,5,13,2,53,2) 308 B10 30f"},
        {"ellipse box wraps at 16 bits",
         Objects().Ellipse(1, 32760, -32760, 20, 20),
         FILL "303(32740,-32740,-32756,32756) B10 30f"},
        {"band lowered past -32768 wraps",
         Objects().Band(1, 0, -32760, 10, 5, 1, 2, 10),
         FILL "30a(12,-10,-32760,10,32761,0) 314(-10,-32755,10,-32765,1,2) "
              "320(-10,-32765,10,32761,2,1) 30b 30d(3) B10 30f"},
    };
    for (const ShapeCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hg3t::DrawGroup(c.objects), c.expected);
    }
}

}  // namespace
