// Presentations: the chart list and the switch from chart to chart.
#include <gtest/gtest.h>

#include <cstring>

#include "harness.h"
#include "hgfwriter/writer.h"
#include "present/presentation.h"
#include "records.h"

namespace {

using hgft::Bytes;

Bytes Chart3(int16_t tag) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, static_cast<int16_t>(100 + tag), 100});
    w.group({tag, 0, static_cast<int16_t>(tag + 1), 1});
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

Bytes Chart2() {
    hgfw::ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    w.endRecord();
    return w.bytes();
}

// A presentation listing `names`, each with `filler` bytes after its name.
Bytes Show(const std::vector<std::string> &names, bool endRecord = true, uint16_t filler = 0) {
    hgfw::ChartWriter w;
    w.presentation();
    for (const std::string &n : names) w.chartEntry(n, filler);
    if (endRecord) w.endRecord();
    return w.bytes();
}

size_t Count(const hgft::Recorder &r, int routine) { return hgft::EventsOf(r, routine).size(); }

struct Opened {
    Opened(const Bytes &show, std::map<std::string, Bytes> folder) : s(show, std::move(folder)) {
        EXPECT_EQ(s.Open(), 0);
    }
    uint16_t Find(int nameIt) { return hgf::FindPresentationChart(nameIt, s.Proc()); }
    hgft::Session s;
};

TEST(Presentation, MissingFirstEntryThenA2xChart) {
    Opened o(Show({"C:\\HG\\GONE.CH2", "C:\\HG\\SECOND.CH2"}), {{"SECOND.CH2", Chart2()}});
    EXPECT_EQ(o.Find(1), hgf::kFileChart2);
    EXPECT_STREQ(o.s.Proc().chartFileName, "C:\\HG\\SECOND.CH2");
    EXPECT_EQ(o.s.Proc().save.chartIndex, 0);
    EXPECT_EQ(o.s.Proc().loadedChartIndex, 0);
    EXPECT_EQ(o.s.Proc().noChartYet, 0u);
    EXPECT_EQ(hgft::SectionNames(o.s.recorder), std::vector<std::string>{"C:\\HG\\SECOND.CH2"});
    EXPECT_EQ(o.s.counts.live, 0);
}

TEST(Presentation, NamingOnlyWithTheFlag) {
    Opened o(Show({"ONE.CH3"}), {{"ONE.CH3", Chart3(1)}});
    EXPECT_EQ(o.Find(0), hgf::kFileChart3);
    EXPECT_TRUE(hgft::SectionNames(o.s.recorder).empty());
}

// Other sub-types are passed over by their length minus the sub-type word;
// other record types by their length; a filler after the name byte by byte.
TEST(Presentation, ListRecordsSkippedByTheirLengths) {
    hgfw::ChartWriter w;
    w.presentation();
    hgfw::ByteWriter decoy;  // a whole chart entry, if misread
    decoy.u16(404).u16(14).u16(20).u16(0).cstr("DECOY.CH3").zeros(1);
    w.reference(7, decoy.bytes());
    w.rec(999, decoy.bytes());
    w.chartEntry("ONE.CH3", 5);
    const uint32_t afterEntry = static_cast<uint32_t>(w.size());
    w.chartEntry("TWO.CH3");
    w.endRecord();
    Opened o(w.bytes(), {{"ONE.CH3", Chart3(1)}, {"DECOY.CH3", Chart3(2)}});
    EXPECT_EQ(o.Find(1), hgf::kFileChart3);
    EXPECT_STREQ(o.s.Proc().chartFileName, "ONE.CH3");
    EXPECT_EQ(o.s.Proc().save.nextListOffset, afterEntry);
}

// A stored record of type 65535 in the list is passed over by its length:
// the chart after it is found.  Only the end of the data ends the walk.
TEST(Presentation, StoredType65535SkippedByItsLength) {
    hgfw::ChartWriter w;
    w.presentation();
    w.rec(0xFFFF, hgfw::Bytes(6, 0x01));
    w.chartEntry("ONE.CH3");
    w.endRecord();
    Opened o(w.bytes(), {{"ONE.CH3", Chart3(1)}});
    EXPECT_EQ(o.Find(1), hgf::kFileChart3);
    EXPECT_STREQ(o.s.Proc().chartFileName, "ONE.CH3");
}

// A 3.x chart of a presentation is read through the block reader from
// offset 4, its header included, and drawn by the 3.x record loop; a 2.x
// chart follows.
TEST(Presentation, ChartsOfBothVersions) {
    hgft::Session s(Show({"A.CH3", "B.CH2"}), {{"A.CH3", Chart3(40)}, {"B.CH2", Chart2()}});
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(20));
    EXPECT_EQ(hgft::SectionNames(s.recorder), (std::vector<std::string>{"A.CH3", "B.CH2"}));
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{3, 2}));
    const auto headers = hgft::EventsOf(s.recorder, HGF_SORTN_SECTION_HEADER);
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(hgft::PayloadAs<SectionHeader>(headers[0].payload).right, 140);
    EXPECT_EQ(hgft::PayloadAs<SectionHeader>(headers[1].payload).right, 13925);
    bool group = false;
    for (const auto &[id, payload] : s.recorder.Items())
        if (id == HGF_ITEM_BEGIN_GROUP) group = hgft::ItemAs<hgfhost::GroupItem>(id, payload).header.left == 40;
    EXPECT_TRUE(group);
    EXPECT_EQ(Count(s.recorder, HGF_SORTN_NO_CHART), 0u);
    EXPECT_EQ(s.counts.live, 0);
}

// After the last chart the search finds nothing, sends no SoRtn 29 and
// leaves nextListOffset at the last chart's; the data stays ended even for
// a host that answers 0 to every break.
TEST(Presentation, AfterTheLastChart) {
    const Bytes show = Show({"A.CH3", "B.CH3"});
    hgft::Session s(show, {{"A.CH3", Chart3(1)}, {"B.CH3", Chart3(2)}});
    s.recorder.breakAnswer = [](int32_t) { return 0; };
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll(20));
    EXPECT_EQ(s.Proc().save.nextListOffset, show.size() - 4);
    EXPECT_EQ(s.Proc().save.chartIndex, 1);
    EXPECT_EQ(s.Proc().chartKind, hgf::kFileChart3);
    EXPECT_EQ(Count(s.recorder, HGF_SORTN_NO_CHART), 0u);
    const size_t items = s.recorder.Items().size();
    VwStreamRead(s.Handle(), s.ProcPtr());
    EXPECT_EQ(s.recorder.Items().size(), items + 1);  // the background mode alone
    EXPECT_EQ(s.recorder.Breaks().back(), 2);
}

size_t RequestsFor(const hgft::Session &s, const std::string &name) {
    size_t n = 0;
    for (const auto &[code, requested] : s.counts.requests) n += requested == name;
    return n;
}

// No usable chart: SoRtn 29 for each search that reaches the end, and a
// section of the defaults alone. The last candidate looked like a chart's
// records; none of its bytes may be read as the header.  The read of that
// section searches the list once more from its start (the candidate is
// tried again, the signature is never read as a record) and then sends
// break 2.  A name the end of the data cuts short is never opened.
TEST(Presentation, NoUsableChart) {
    struct Case {
        const char *what;
        Bytes show;
    } cases[] = {
        {"end record", Show({"NOTACHART.CH3", "GONE.CH3"})},
        {"no end record", Show({"NOTACHART.CH3", "GONE.CH3"}, false)},
        {"list ends inside a name", [] {
             Bytes b = Show({"NOTACHART.CH3"}, false);
             hgft::Append(b, hgft::Words({404, 40, 20, 0}));
             b.push_back('X');
             return b;
         }()},
    };
    hgfw::ChartWriter fake;
    fake.raw(std::string_view("XXXX"));
    fake.chartStart({5, 6, 7, 8});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        hgft::Session s(c.show, {{"NOTACHART.CH3", fake.bytes()}});
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll(5));
        EXPECT_EQ(Count(s.recorder, HGF_SORTN_NO_CHART), 2u);
        EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
        EXPECT_EQ(RequestsFor(s, "NOTACHART.CH3"), 2u);
        EXPECT_EQ(RequestsFor(s, "X"), 0u);
        EXPECT_EQ(s.Proc().save.listOffset, 4u);
        const auto headers = hgft::EventsOf(s.recorder, HGF_SORTN_SECTION_HEADER);
        ASSERT_EQ(headers.size(), 1u);
        const auto header = hgft::PayloadAs<SectionHeader>(headers[0].payload);
        EXPECT_EQ(header.left + header.top + header.right + header.bottom, 0);
        EXPECT_EQ(Count(s.recorder, HGF_SORTN_PALETTE_ENTRY), 64u);
        EXPECT_EQ(s.Proc().chartKind, hgf::kChartNone);
        // No position can have been saved in a chart: a return answers -1
        // at once, with no search.
        const size_t requests = s.counts.requests.size();
        EXPECT_EQ(VwStreamSeek(s.Handle(), s.ProcPtr()), -1);
        EXPECT_EQ(s.counts.requests.size(), requests);
        EXPECT_EQ(Count(s.recorder, HGF_SORTN_NO_CHART), 2u);
        // A second section searches again and reports again.
        VwStreamSection(s.Handle(), s.ProcPtr());
        EXPECT_EQ(Count(s.recorder, HGF_SORTN_NO_CHART), 3u);
        EXPECT_EQ(s.counts.live, 0);
    }
}

// Names of 64 bytes or more never write past the 64-byte field (the bytes
// after it stay untouched), their entry is passed over, and the walk goes
// on.
TEST(Presentation, LongChartNames) {
    const std::string name(100, 'N');
    Opened o(Show({name, "ONE.CH3"}), {{name, Chart3(1)}, {"ONE.CH3", Chart3(2)}});
    o.s.Proc().bulletCode = 0x5A;
    EXPECT_EQ(o.Find(1), hgf::kFileChart3);
    EXPECT_STREQ(o.s.Proc().chartFileName, "ONE.CH3");
    EXPECT_EQ(o.s.Proc().bulletCode, 0x5A);
    // The entry whose name does not fit is passed over unopened: its name
    // cut to fit could open another file.
    ASSERT_FALSE(o.s.counts.requests.empty());
    EXPECT_EQ(o.s.counts.requests.at(0).second, "ONE.CH3");
}

// A chart entry whose name the end of the presentation's data cuts short is
// not opened, even when a file of the part read exists; the walk ends there.
TEST(Presentation, NameCutByTheEndOfTheData) {
    struct Case {
        const char *what;
        Bytes show;
    } cases[] = {
        {"only entry", [] {
             Bytes b = Show({}, false);
             hgft::Append(b, hgft::Words({404, 40, 20, 0}));
             for (char c : std::string("ONE.CH3")) b.push_back(static_cast<uint8_t>(c));
             return b;
         }()},
        {"after a missing chart", [] {
             Bytes b = Show({"GONE.CH3"}, false);
             hgft::Append(b, hgft::Words({404, 40, 20, 0}));
             for (char c : std::string("ONE.CH3")) b.push_back(static_cast<uint8_t>(c));
             return b;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(c.show, {{"ONE.CH3", Chart3(1)}});
        EXPECT_EQ(o.Find(1), hgf::kChartNone);
        EXPECT_EQ(RequestsFor(o.s, "ONE.CH3"), 0u);
        EXPECT_EQ(Count(o.s.recorder, HGF_SORTN_NO_CHART), 1u);
        EXPECT_EQ(o.s.counts.live, 0);
    }
}

// After the palette search of a chart (here to its end record, as it names
// no palette), the chart's first block is loaded again only when the block
// buffer no longer holds it.
TEST(Presentation, ChartBlockReloadedOnlyWhenNoLongerHeld) {
    auto chartOf = [](int groups) {
        hgfw::ChartWriter w;
        w.chart3();
        w.chartStart({0, 0, 100, 100});
        for (int i = 0; i < groups; ++i) {
            w.group({1, 2, 3, 4});
            w.endGroup();
        }
        w.endRecord();
        return w.bytes();
    };
    struct Case {
        int groups;
        size_t opens;  // the signature test, blocks past the first, reload
    } cases[] = {{1, 1}, {200, 1 + 4 + 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groups);
        const Bytes chart = chartOf(c.groups);
        ASSERT_EQ(chart.size() / 1024, c.opens == 1 ? 0u : 4u);
        hgft::Session s(Show({"A.CH3"}), {{"A.CH3", chart}});
        ASSERT_EQ(s.Open(), 0);
        VwStreamSection(s.Handle(), s.ProcPtr());
        EXPECT_EQ(s.counts.openedNames.size(), c.opens);
        EXPECT_EQ(s.Proc().loadedBlock, 0);
        EXPECT_EQ(s.counts.live, 0);
    }
}

// A chart file shorter than its signature is no chart, whatever the block
// buffer held before the read.
TEST(Presentation, ChartFileShorterThanFourBytes) {
    for (const Bytes &tiny : {Bytes{}, Bytes{'H'}, Bytes{'H', 'G', 'B'}}) {
        SCOPED_TRACE(tiny.size());
        Opened o(Show({"TINY.CH3"}), {{"TINY.CH3", tiny}});
        std::memcpy(o.s.Proc().blockBuffer, "HGB3", 4);
        EXPECT_EQ(o.Find(1), hgf::kChartNone);
        EXPECT_EQ(Count(o.s.recorder, HGF_SORTN_NO_CHART), 1u);
    }
}

// Every chart costs a bounded number of host opens: the opens of 200 charts
// are about twice those of 100, and none is left open.
TEST(Presentation, ManyChartsOpenLinearly) {
    auto opensFor = [](int charts) {
        std::vector<std::string> names;
        std::map<std::string, Bytes> folder;
        for (int i = 0; i < charts; ++i) {
            names.push_back("C" + std::to_string(i) + ".CH3");
            folder[names.back()] = Chart3(static_cast<int16_t>(i));
        }
        hgft::Session s(Show(names), folder);
        EXPECT_EQ(s.Open(), 0);
        EXPECT_TRUE(s.ReadAll(2 * charts + 5));
        EXPECT_EQ(hgft::SectionNames(s.recorder).size(), static_cast<size_t>(charts));
        EXPECT_EQ(s.counts.live, 0);
        EXPECT_EQ(s.counts.opens - s.counts.openFailures, s.counts.closes);
        return s.counts.opens;
    };
    const int hundred = opensFor(100);
    const int twoHundred = opensFor(200);
    EXPECT_LE(twoHundred, 2 * hundred + 10);
    EXPECT_LE(twoHundred, 200 * 8);
}

}  // namespace
