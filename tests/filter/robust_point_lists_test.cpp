// Point lists whose counts run past the end of the data: the points still
// due read as (-1, -1) without asking for their bytes, the sub-path being
// read is completed to its count and no further sub-path is drawn, so the
// byte requests stay near the file's size.
#include <gtest/gtest.h>

#include <string>

#include "hg3_fixture.h"

namespace {

using hgfw::ChartWriter;
using hgfw::PathList;

// Counts every request of the filter's byte getter of one session.
hgf::ByteGetter gGetter = nullptr;
uint64_t gRequests = 0;
uint16_t Counting(hgf::FilterProc &proc) {
    ++gRequests;
    return gGetter(proc);
}

struct Counted {
    uint64_t requests = 0;
    size_t fileSize = 0;
    std::vector<std::pair<int, hgft::Bytes>> items;
};

Counted ReadCounted(const hgft::Bytes &file) {
    hgft::Session s(file);
    EXPECT_EQ(s.Open(), 0);
    gGetter = s.Proc().source.next;
    gRequests = 0;
    s.Proc().source.next = &Counting;
    EXPECT_TRUE(s.ReadAll(100));
    return {gRequests, file.size(), s.recorder.Items()};
}

// How many begin poly items, and the points all point items carry.
std::pair<int, size_t> PolyAndPoints(const Counted &c) {
    int polys = 0;
    size_t points = 0;
    for (const auto &[id, payload] : c.items) {
        if (id == HGF_ITEM_BEGIN_POLY) ++polys;
        if (id == HGF_ITEM_POINTS) points += payload.size() / 4;
    }
    return {polys, points};
}

PathList Huge(int subPaths) {
    PathList list;
    for (int i = 0; i < subPaths; ++i) list.counts.push_back(65535);
    list.points = {{1, 2}, {3, 4}};
    return list;
}

struct Case {
    const char *name;
    hg3t::Build objects;
    int polys;          // begin poly items sent
    size_t points;      // points sent in all
};

TEST(RobustPointLists, CountsPastTheEndCostNoMoreThanTheData) {
    const Case cases[] = {
        // The first sub-path takes the two points written and (-1, -1) for
        // the rest of its 65535; the other 50 are not drawn.
        {"polyline", [](ChartWriter &w) { w.polyline(Huge(51)); }, 1, 65535},
        {"polyline kind 3", [](ChartWriter &w) { w.polyline(Huge(51), hgfw::kPolyline3); },
         1, 65535},
        // 65535 sub-paths stated, the data ending after their number: the
        // first count reads as 65535 and the others are not read.
        {"sub-path counts", [](ChartWriter &w) { w.rec(hgfw::kPolyline1, {0, 0, 0xFF, 0xFF}); },
         1, 65535},
        // A polygon's outline is closed with its first point as well.
        {"polygon", [](ChartWriter &w) { w.polygon(Huge(51)); }, 1, 65536},
        // A marker set of 65535 points draws the 118 that fit; its join
        // word, past the end, is not 0, so they are joined by a line too.
        {"marker", [](ChartWriter &w) { w.marker({{5, 5}}, 20, 4, 0, hgfw::kMarker, 65535); },
         1, 118},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Counted counted = ReadCounted(hg3t::Chart(c.objects, {0, 0, 1000, 600}, true));
        // The data, read a few times over (header, palette search, records),
        // and a few words past its end.
        EXPECT_LT(counted.requests, 4 * counted.fileSize + 64);
        const auto [polys, points] = PolyAndPoints(counted);
        EXPECT_EQ(polys, c.polys);
        EXPECT_EQ(points, c.points);
    }
}

// The points read before the data ends are sent as they are, the rest as
// (-1, -1), the value every point past the end has.
TEST(RobustPointLists, PointsPastTheEndAreMinusOne) {
    PathList list{0, {4, 9}, {{1, 2}, {3, 4}}};
    const Counted c = ReadCounted(
        hg3t::Chart([&](ChartWriter &w) { w.polyline(list); }, {0, 0, 1000, 600}, true));
    std::string got;
    for (const auto &[id, payload] : c.items) {
        if (id == HGF_ITEM_POINTS) got += hg3t::WordList(payload) + ";";
        if (id == HGF_ITEM_BEGIN_POLY) got += "poly;";
    }
    EXPECT_EQ(got, "poly;1,2,3,4,-1,-1,-1,-1;");
}

}  // namespace
