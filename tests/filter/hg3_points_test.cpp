// Polylines, polygon sets and marker sets: batches of at most 128 points,
// closing points, paths, and records larger than the working tables.
#include <gtest/gtest.h>

#include "hg3_fixture.h"

namespace {

using hgfw::ChartWriter;
using hgfw::PathList;
using hgfw::Point;

// Builds small charts in memory with ChartWriter, has them read, and compares the described events
// with an expected line of text, so a missing, extra or reordered item fails the test. The table
// test takes short records through hg3t::DrawGroup, while two of the later tests open a Session
// themselves to reach raw payloads or a chart left open. Three of the tests for oversized records
// put an ellipse after the record: its box 303(70,240,130,160) appears only if the reader passed
// over exactly the points it did not draw.
struct PointCase {
    const char *what;
    hg3t::Build objects;
    // Described events separated by single spaces, up to and including the closing 30f.
    std::string expected;
};

// The x values run upward from x0, so every point differs as long as x0 + n - 1 fits in 16 bits.
// Points(128) starts at 0,0 and ends at 127,1; being open, it makes the polygon case append
// 313(0,0). A lost or swapped point shows in x.
std::vector<Point> Points(int n, int16_t x0 = 0) {
    std::vector<Point> pts;
    for (int i = 0; i < n; ++i)
        pts.push_back({static_cast<int16_t>(x0 + i), static_cast<int16_t>(i % 7)});
    return pts;
}

// Pieces are joined with nothing between them, so the caller's string has to bring its own
// trailing space. A count of 0 gives an empty string.
std::string Repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// The six coordinates are the digits 1 to 6, so an expected item such as 313(1,2,3,4,1,2) reads
// directly as A, B, A.
const Point A{1, 2}, B{3, 4}, C{5, 6};
// Markers: a solid pen, the brush, the markers, the pen as it was.
#define MARKER_PENS "pen(0,20,20,ffffff) brush(0,0,0) "

TEST(Hg3Points, ItemSequences) {
    // A long batch is written by its length, 313[128], and a short one by its coordinates. 300
    // points split into 128 + 128 + 44. For polygons the 307 item keeps the count from the record
    // even when a closing point is added: the triangle gives 307(2,3) but four points in 313. A
    // polygon of one point is its own closing point and gets no second one.
    const PointCase cases[] = {
        {"polyline of 300 points in batches of 128",
         [](ChartWriter &w) { w.polyline(PathList::of({Points(300)})); },
         "307(1,300) 313[128] 313[128] 313[44] 308 B10 30f"},
        {"polyline of exactly 128 points: no empty batch",
         [](ChartWriter &w) { w.polyline(PathList::of({Points(128)})); },
         "307(1,128) 313[128] 308 B10 30f"},
        {"polyline counts 2 and 0: a break check per sub-path",
         [](ChartWriter &w) { w.polyline(PathList::of({{A, B}, {}})); },
         "307(1,2) 313(1,2,3,4) 308 B10 307(1,0) 308 B10 30f"},
        {"second polyline family is kind 3",
         [](ChartWriter &w) { w.polyline(PathList::of({{A, B}}), hgfw::kPolyline3); },
         "307(3,2) 313(1,2,3,4) 308 B10 30f"},
        {"polyline naming no sub-path sends nothing",
         [](ChartWriter &w) { w.polyline(PathList::of({})); }, "30f"},
        {"triangle of distinct points gets its first point again",
         [](ChartWriter &w) { w.polygon(PathList::of({{A, B, C}}), hgfw::kPolygon2 + 1); },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(2,3) 313(1,2,3,4,5,6,1,2) 308 30c "
         "30b 30d(3) B10 30f"},
        {"polygon already closed: nothing appended",
         [](ChartWriter &w) { w.polygon(PathList::of({{A, B, C, A}}), hgfw::kPolygon2 + 1); },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(2,4) 313(1,2,3,4,5,6,1,2) 308 30c "
         "30b 30d(3) B10 30f"},
        {"polygon of 128 points: the closing point in a batch of its own",
         [](ChartWriter &w) { w.polygon(PathList::of({Points(128)}), hgfw::kPolygon2 + 1); },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(2,128) 313[128] 313(0,0) 308 30c "
         "30b 30d(3) B10 30f"},
        {"polygon of count 0 still reads and sends one point",
         [](ChartWriter &w) {
             // The list is filled member by member because its count and its points disagree:
             // count 0 beside one stored point. The expected text shows both, 307(2,0) followed by
             // B as 313(3,4).
             w.polygon(PathList{0, {0}, {B}}, hgfw::kPolygon2 + 1);
         },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(2,0) 313(3,4) 308 30c "
         "30b 30d(3) B10 30f"},
        {"two polygons, one path, one break check",
         [](ChartWriter &w) { w.polygon(PathList::of({{A, B}, {C}}), hgfw::kPolygon4 + 1); },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(4,2) 313(1,2,3,4,1,2) 308 30c "
         "307(4,1) 313(5,6) 308 30c 30b 30d(3) B10 30f"},
        {"polygon naming no polygon still sends its path",
         [](ChartWriter &w) { w.polygon(PathList::of({}), hgfw::kPolygon2 + 1); },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 30b 30d(3) B10 30f"},
        {"fill switch off: the path is not filled",
         [](ChartWriter &w) {
             // The switch has to precede the polygon to affect it. Brush and path items are still
             // expected; only the last path item changes, from 30d(3) to 30d(2).
             w.fillSwitch(0);
             w.polygon(PathList::of({{A}}), hgfw::kPolygon2 + 1);
         },
         "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) 307(2,1) 313(1,2) 308 30c "
         "30b 30d(2) B10 30f"},
        {"markers with a solid pen, the pen style put back after",
         [](ChartWriter &w) {
             // Gives the pen a style other than the initial one, so that putting it back is
             // visible: pen(2,...) stands before and after the markers, where the cases without a
             // style record end in pen(5,...). Size 4 reaches 2 to each side, so A at 1,2 becomes
             // 309(-1,4,3,0).
             w.lineStyle(1);
             w.marker({A, B}, 4, 4, 0);
         },
         "pen(2,20,20,ffffff) " MARKER_PENS
         "309(-1,4,3,0) B10 309(1,6,5,2) B10 pen(2,20,20,ffffff) 30f"},
        {"marker shape 12 leaves the brush hollow",
         [](ChartWriter &w) {
             w.marker({A}, 0, 12, 0, hgfw::kMarker + 1);
             // Added only to make the brush visible: its own brush item repeats the hollow
             // brush(1,0,0) that the marker left behind.
             w.ellipse(0, 0, 1, 1, hgfw::kEllipse + 2);
         },
         "pen(0,20,20,ffffff) brush(1,0,0) 309(1,2,1,2) 305(1,2,1,2) 305(1,2,1,2) B10 "
         "pen(5,20,20,ffffff) 107(1) brush(1,0,0) 303(-1,1,1,-1) B10 30f"},
        {"markers joined by a line",
         [](ChartWriter &w) { w.marker({A, B, C}, 2, 9, 1); },
         MARKER_PENS "303(0,1,2,3) B10 303(2,3,4,5) B10 303(4,5,6,7) B10 pen(5,20,20,ffffff) "
                     "307(1,3) 313(1,2,3,4,5,6) 308 B10 30f"},
        {"joined marker set without points: an empty points item",
         [](ChartWriter &w) { w.marker({}, 2, 9, 1); },
         MARKER_PENS "pen(5,20,20,ffffff) 307(1,0) 313 308 B10 30f"},
        {"marker shape outside 1 to 13 draws no marker and no break",
         [](ChartWriter &w) { w.marker({A, B}, 2, 14, 0); },
         MARKER_PENS "pen(5,20,20,ffffff) 30f"},
    };
    for (const PointCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hg3t::DrawGroup(c.objects), c.expected);
    }
}

// The points of one sub-path reach the host complete and in order, however
// they are split into batches.
TEST(Hg3Points, BatchesCarryEveryPointInOrder) {
    // x runs from -150 to 149, so negative coordinates pass through the batches as well.
    const std::vector<Point> pts = Points(300, -150);
    hgft::Session s(hg3t::Chart([&](ChartWriter &w) { w.polyline(PathList::of({pts})); }));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    std::vector<HgfPoint> got;
    for (const auto &[id, payload] : s.recorder.Items()) {
        // Other items have payloads of a different layout and must not be decoded as points.
        if (id != HGF_ITEM_POINTS) continue;
        // 128 points of two 16-bit coordinates make 512 bytes.
        EXPECT_LE(payload.size(), 512u);
        for (const HgfPoint &p : hgft::ItemAs<hgfhost::PointsItem>(id, payload).points)
            got.push_back(p);
    }
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(got.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_EQ(got[i].x, pts[i].x);
        EXPECT_EQ(got[i].y, pts[i].y);
    }
}

// More sub-paths than the count table holds: the first 51 are drawn, the
// rest are read past, and the next record is read where it stands.
TEST(Hg3Points, PolylineBeyond51SubPathsDrawsWhatFits) {
    std::vector<std::vector<Point>> paths;
    // Each path's x is its own index, so the output shows which paths were drawn: 0 to 50 appear,
    // 51 to 53 must not.
    for (int i = 0; i < 54; ++i) paths.push_back({{static_cast<int16_t>(i), 0}});
    paths.push_back(Points(300));  // dropped too: its points are passed over
    const std::string got = hg3t::DrawGroup([&](ChartWriter &w) {
        w.polyline(PathList::of(paths));
        w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
    });
    std::string expected;
    for (int i = 0; i < 51; ++i) expected += "307(1,1) 313(" + std::to_string(i) + ",0) 308 B10 ";
    expected += "107(1) brush(0,0,0) 303(70,240,130,160) B10 30f";
    EXPECT_EQ(got, expected);
}

TEST(Hg3Points, PolygonBeyond51SubPathsDrawsWhatFits) {
    // 51 one-point polygons, then two that are dropped: one of count 0,
    // which still holds one point in the file, and one of count 2.
    PathList list;
    for (int i = 0; i < 51; ++i) {
        list.counts.push_back(1);
        list.points.push_back({static_cast<int16_t>(i), 9});
    }
    // Together the two dropped polygons leave three points to pass over. Taking count 0 as no
    // points would leave the reader one point short, and the ellipse after it would be misread.
    // The values 77, 88 and 99 must not turn up in the output.
    list.counts.push_back(0);
    list.points.push_back({77, 77});
    list.counts.push_back(2);
    list.points.push_back({88, 88});
    list.points.push_back({99, 99});
    const std::string got = hg3t::DrawGroup([&](ChartWriter &w) {
        w.polygon(list, hgfw::kPolygon2 + 1);
        w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
    });
    std::string expected = "107(1) brush(0,0,0) 30a(12,0,600,1000,0,0) ";
    for (int i = 0; i < 51; ++i) expected += "307(2,1) 313(" + std::to_string(i) + ",9) 308 30c ";
    // The path is closed, filled and followed by a break check once for the whole set, unlike the
    // polylines above, which have a B10 after each sub-path.
    expected += "30b 30d(3) B10 107(1) brush(0,0,0) 303(70,240,130,160) B10 30f";
    EXPECT_EQ(got, expected);
}

// More marker points than fit from slot 10 of the point buffer: the first
// 118 are drawn and joined, the rest read past.
TEST(Hg3Points, MarkerSetBeyond118PointsDrawsWhatFits) {
    const std::vector<Point> pts = Points(121, 1000);
    const std::string got = hg3t::DrawGroup([&](ChartWriter &w) {
        w.marker(pts, 0, 9, 1);
        w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
    });
    std::string expected = MARKER_PENS;
    for (int i = 0; i < 118; ++i) {
        // Marker size 0 shrinks the box to the point itself, so both corners are the same: i = 8
        // gives 303(1008,1,1008,1).
        const std::string p = std::to_string(1000 + i) + "," + std::to_string(i % 7);
        expected += "303(" + p + "," + p + ") B10 ";
    }
    // The joining line counts the 118 points kept, not the 121 in the record, and fits in one
    // batch.
    expected += "pen(5,20,20,ffffff) 307(1,118) 313[118] 308 B10 "
                "107(1) brush(0,0,0) 303(70,240,130,160) B10 30f";
    EXPECT_EQ(got, expected);
}

// A truncated record that claims billions of points: the sub-paths beyond
// the table are passed over only up to the end of the data, and the chart
// still ends.
TEST(Hg3Points, HugeTruncatedSubPathListEndsAtTheEndOfTheData) {
    PathList list;
    for (int i = 0; i < 51; ++i) list.counts.push_back(0);
    // These counts claim 65,535,000 points, and the list holds none. The 51 zero counts before
    // them fill the table without needing any point data.
    for (int i = 0; i < 1000; ++i) list.counts.push_back(65535);
    hgft::Session s(hg3t::Chart([&](ChartWriter &w) { w.polyline(list); },
                                {0, 0, 1000, 600}, /*open=*/true));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(10));
    EXPECT_EQ(hg3t::GroupEvents(s.recorder), Repeat("307(1,0) 308 B10 ", 51) + "30f");
}

}  // namespace
