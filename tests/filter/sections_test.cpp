// Sections and the top-level record loop of version 3.x charts.
#include <gtest/gtest.h>

#include "harness.h"
#include "records.h"

namespace {

using hgft::Bytes;

// Gives the routine codes in the order the host received them. Palette entries are left out
// because one section sends 64 of them, so a test can state the expected order as a short list.
std::vector<int> Routines(const hgft::Recorder &r) {
    std::vector<int> out;
    for (const hgft::Event &e : r.events)
        if (e.routine != HGF_SORTN_PALETTE_ENTRY) out.push_back(e.routine);
    return out;
}

// Decodes the whole begin group payload, with the transform where one follows the header. GroupOf
// is the short form for tests that need the header only.
hgfhost::GroupItem GroupItemOf(const Bytes &payload) {
    return hgft::ItemAs<hgfhost::GroupItem>(HGF_ITEM_BEGIN_GROUP, payload);
}
HgfGroupHeader GroupOf(const Bytes &payload) { return GroupItemOf(payload).header; }

TEST(Sections, SingleChartSectionAndRead) {
    Bytes f = hgft::Chart3Head();
    // In a file of a single chart a record 600 gives no section name, which the last check of this
    // test confirms. The bytes are letters and not zeros, so they would show if they were taken as
    // a name.
    hgft::Record(f, 600, Bytes(16, 'x'));
    hgft::ChartStart(f, 10, 20, 110, 220);
    hgft::Group(f, 1, 2, 3, 4);
    hgft::Record(f, 1);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    // The section is started and read by separate calls, in the order the filter needs them, so
    // the events of each can be checked apart.
    EXPECT_EQ(VwStreamSection(s.Handle(), s.ProcPtr()), 0);
    const std::vector<int> section = {HGF_SORTN_SECTION_START, HGF_SORTN_PALETTE_START,
                                      HGF_SORTN_PALETTE_END, HGF_SORTN_SECTION_HEADER};
    EXPECT_EQ(Routines(s.recorder), section);
    EXPECT_EQ(s.recorder.events.front().code, 6);
    EXPECT_EQ(hgft::EventsOf(s.recorder, HGF_SORTN_PALETTE_ENTRY).size(), 64u);
    const auto header =
        hgft::PayloadAs<SectionHeader>(s.recorder.events.back().payload);
    EXPECT_EQ(header.left, 10);
    // The start record was written with 10, 20, 110, 220. The header gives the larger y as top and
    // the smaller as bottom, so 220 and 20 change places while left and right stay.
    EXPECT_EQ(header.top, 220);
    EXPECT_EQ(header.right, 110);
    EXPECT_EQ(header.bottom, 20);

    // Drops the events of the section start, so the items and breaks below come from the read call
    // alone.
    s.recorder.events.clear();
    EXPECT_EQ(VwStreamRead(s.Handle(), s.ProcPtr()), 0);
    auto items = s.recorder.Items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].first, HGF_ITEM_BACKGROUND_MODE);
    EXPECT_EQ(hgft::ItemAs<hgfhost::WordItem>(HGF_ITEM_BACKGROUND_MODE, items[0].second).value, 2);
    EXPECT_EQ(items[1].first, HGF_ITEM_PEN);
    EXPECT_EQ(items[1].second.size(), 12u);
    EXPECT_EQ(items[2].first, HGF_ITEM_BEGIN_GROUP);
    // 12 bytes is the header by itself, with no transform after it.
    EXPECT_EQ(items[2].second.size(), 12u);
    EXPECT_EQ(GroupOf(items[2].second).transformCount, 0);
    EXPECT_EQ(items[3].first, HGF_ITEM_END_GROUP);
    // Break 2 ends the data. Break 3 would mean that another section follows, as in the tests with
    // two charts.
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
    EXPECT_TRUE(hgft::SectionNames(s.recorder).empty());
}

TEST(Sections, GroupBoxIsReordered) {
    Bytes f = hgft::Chart3Head();
    hgft::ChartStart(f, 0, 0, 1, 1);
    hgft::Group(f, 10, 20, 110, 220);
    hgft::Record(f, 1);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    // Item 2 is the first group, as the background mode and the pen are sent ahead of it.
    const HgfGroupHeader g = GroupOf(s.recorder.Items()[2].second);
    EXPECT_EQ(g.size, 12);
    EXPECT_EQ(g.left, 10);
    EXPECT_EQ(g.top, 220);
    EXPECT_EQ(g.right, 110);
    EXPECT_EQ(g.bottom, 20);
}

// A group transform goes with the next group only; an identity transform
// after another one, with no group between, keeps the count at 1.
TEST(Sections, GroupTransformGoesWithTheNextGroup) {
    struct Case {
        const char *what;
        std::vector<std::vector<float>> transforms;
        // The flags and offsets expected in the transform sent with the first group.
        uint16_t flags;
        int16_t x, y;
    } cases[] = {
        {"not the identity", {{2, 0, 0, 0.5f, 10, -20}}, 0x3C, 10, -20},
        {"identity alone", {{1, 0, 0, 1, 0, 0}}, 0, 0, 0},
        {"identity after another", {{2, 0, 0, 0.5f, 10, -20}, {1, 0, 0, 1, 0, 0}}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Bytes f = hgft::Chart3Head();
        hgft::ChartStart(f, 0, 0, 1, 1);
        // All the transforms are written before the first group, so in the third case the identity
        // meets one that is still waiting for its group.
        for (const auto &t : c.transforms) {
            Bytes body;
            for (float v : t) hgft::PutFloat(body, v);
            hgft::Record(f, 616, body);
        }
        hgft::Group(f, 1, 1, 2, 2);
        hgft::Group(f, 3, 3, 4, 4);
        hgft::Record(f, 1);
        hgft::Session s(f);
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll());
        std::vector<Bytes> groups;
        for (const auto &[id, payload] : s.recorder.Items())
            if (id == HGF_ITEM_BEGIN_GROUP) groups.push_back(payload);
        ASSERT_EQ(groups.size(), 2u);
        // The flags alone can't decide this: they are 0 both for a lone identity, which sends no
        // transform, and for an identity after another transform, which still sends one. A carried
        // transform adds 32 bytes to the header's 12, making 44.
        const bool carried = c.transforms.size() > 1 || c.flags != 0;
        ASSERT_EQ(groups[0].size(), carried ? 44u : 12u);
        EXPECT_EQ(GroupOf(groups[0]).transformCount, carried ? 1 : 0);
        if (carried) {
            const auto t = GroupItemOf(groups[0]).transform.value();
            EXPECT_EQ(t.flags, c.flags);
            EXPECT_EQ(t.xOffset, c.x);
            EXPECT_EQ(t.yOffset, c.y);
            // The high half over the low half gives the scale: 0x0100 / 0x0080 is 2, and 0x0040 /
            // 0x0080 is 0.5. In the third case these stay as the first record left them, while the
            // identity has set the flags and offsets to 0.
            EXPECT_EQ(t.m11, 0x01000080u);  // written by the first record
            EXPECT_EQ(t.m22, 0x00400080u);
        }
        // The first group used up the transform, so the second is back to the bare header.
        EXPECT_EQ(groups[1].size(), 12u);
        EXPECT_EQ(GroupOf(groups[1]).transformCount, 0);
    }
}

// A file of two charts, with or without the directory that names them.
Bytes TwoCharts(bool directory, const std::string &first = "FIRST",
                const std::string &second = "SECOND") {
    Bytes f = hgft::Chart3Head(true);
    if (directory) {
        // Two entries of 16 bytes, zero filled so that a shorter name is terminated. Neither name
        // may be longer than 16 characters: the first would run into the second entry, and the
        // second past the end of the buffer.
        Bytes names(32, 0);
        std::copy(first.begin(), first.end(), names.begin());
        std::copy(second.begin(), second.end(), names.begin() + 16);
        hgft::Record(f, 600, names);
    }
    hgft::ChartStart(f, 0, 0, 100, 100);
    hgft::Group(f, 1, 1, 2, 2);
    hgft::Record(f, 517);
    // Lies between the two charts and has to be passed over for the second section to be found.
    hgft::Record(f, 999, Bytes(3, 0));
    hgft::ChartStart(f, 0, 0, 200, 200);
    hgft::Group(f, 5, 5, 6, 6);
    hgft::Record(f, 517);
    // The file gives two breaks in all: 3 after the first chart, then a single 2 for the second
    // chart's end and this record together.
    hgft::Record(f, 1);
    return f;
}

TEST(Sections, SeveralChartsWithADirectory) {
    hgft::Session s(TwoCharts(true));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_EQ(s.Proc().fileKind, hgf::kFileChart3Multi);
    ASSERT_TRUE(s.ReadAll());
    EXPECT_EQ(hgft::SectionNames(s.recorder), (std::vector<std::string>{"FIRST", "SECOND"}));
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{3, 2}));
    // The index counts from 0, so 1 is the second chart.
    EXPECT_EQ(s.Proc().save.sectionIndex, 1);
    const auto headers = hgft::EventsOf(s.recorder, HGF_SORTN_SECTION_HEADER);
    ASSERT_EQ(headers.size(), 2u);
    // The charts differ in size, 100 and 200, so this shows that the second header comes from the
    // second chart.
    EXPECT_EQ(hgft::PayloadAs<SectionHeader>(headers[1].payload).right, 200);
    // Each section has its name before its header, and the break 3 between.
    std::vector<int> order;
    for (const hgft::Event &e : s.recorder.events)
        if (e.routine == HGF_SORTN_SECTION_NAME || e.routine == HGF_SORTN_SECTION_HEADER ||
            e.routine == HGF_SORTN_BREAK)
            order.push_back(e.routine);
    EXPECT_EQ(order, (std::vector<int>{HGF_SORTN_SECTION_NAME, HGF_SORTN_SECTION_HEADER,
                                       HGF_SORTN_BREAK, HGF_SORTN_SECTION_NAME,
                                       HGF_SORTN_SECTION_HEADER, HGF_SORTN_BREAK}));
}

TEST(Sections, SeveralChartsWithoutADirectorySendNoNames) {
    hgft::Session s(TwoCharts(false));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    EXPECT_TRUE(hgft::SectionNames(s.recorder).empty());
    // The same breaks as with a directory: its absence takes away the names and nothing else.
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{3, 2}));
}

// Directory entries are 16 bytes; a name that fills its entry has no zero
// of its own and still reaches the host terminated, at 16 characters.
TEST(Sections, DirectoryNamesAtMostSixteenCharacters) {
    hgft::Session s(TwoCharts(true, "ABCDEFGHIJKLMNOP", "Q"));
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    EXPECT_EQ(hgft::SectionNames(s.recorder),
              (std::vector<std::string>{"ABCDEFGHIJKLMNOP", "Q"}));
    // The buffer holds the last name read, "Q". A zero at index 1 shows that nothing of the 16
    // characters read before it is left to run on.
    EXPECT_EQ(s.Proc().chartFileName[1], '\0');
}

// A directory that ends the data: the entry read past it is 0xFF filler,
// and still at most 16 characters, terminated.
TEST(Sections, DirectoryEntryPastTheData) {
    Bytes f = hgft::Chart3Head(true);
    hgft::ChartStart(f, 0, 0, 1, 1);
    hgft::Record(f, 517);
    hgft::ChartStart(f, 0, 0, 1, 1);
    hgft::Record(f, 1);
    hgft::RecordHead(f, 600, 0);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    // Set before the read, which takes the names from here. With 10 bytes left in the file, the
    // second entry, 16 bytes further on, starts past the end and is filler throughout.
    s.Proc().directoryOffset = static_cast<uint32_t>(f.size()) - 10;
    ASSERT_TRUE(s.ReadAll());
    const auto names = hgft::SectionNames(s.recorder);
    ASSERT_EQ(names.size(), 2u);
    // Filler has no zero byte in it, so only the limit of 16 ends this name.
    EXPECT_EQ(names[1].size(), 16u);
}

TEST(Sections, ChartEndInASingleChartIsIgnored) {
    Bytes f = hgft::Chart3Head();
    hgft::ChartStart(f, 0, 0, 1, 1);
    hgft::Record(f, 517, Bytes(6, 0));  // its length is not used either
    hgft::Group(f, 1, 1, 2, 2);
    hgft::Record(f, 1);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    ASSERT_TRUE(s.ReadAll());
    // The one break comes from the end record. Had the chart end counted, a 3 would stand before
    // it.
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
}

// A host that answers 0 to break 2 at an end record reads on after it, to
// the end of the data, within the same read call.
TEST(Sections, HostGoingOnAfterTheEndRecord) {
    Bytes f = hgft::Chart3Head();
    hgft::ChartStart(f, 0, 0, 1, 1);
    hgft::Record(f, 1, Bytes(2, 0));
    hgft::Group(f, 1, 1, 2, 2);
    hgft::Session s(f);
    // Must be in place before the read, as the answer decides whether reading goes on after the
    // end record.
    s.recorder.breakAnswer = [](int32_t) { return 0; };
    ASSERT_EQ(s.Open(), 0);
    VwStreamSection(s.Handle(), s.ProcPtr());
    VwStreamRead(s.Handle(), s.ProcPtr());
    // The first 2 is for the end record, the second for the end of the data.
    EXPECT_EQ(s.recorder.Breaks(), (std::vector<int32_t>{2, 2}));
    // Background mode, pen, begin and end of group: the group written after the end record was
    // drawn.
    EXPECT_EQ(s.recorder.Items().size(), 4u);
}

// A group whose data ends before its end record: the read returns, and the
// next one ends the data.
TEST(Sections, DataEndingInsideAGroup) {
    Bytes f = hgft::Chart3Head();
    hgft::ChartStart(f, 0, 0, 1, 1);
    Bytes body = hgft::Words({1, 1, 2, 2});
    // The four words of the box take 8 bytes, and this adds 4 zero bytes to fill the group record.
    // No end record follows it.
    body.resize(12);
    hgft::Record(f, 612, body);
    hgft::Session s(f);
    ASSERT_EQ(s.Open(), 0);
    // The small limit makes the test fail if the reads go on without reaching the end of the data.
    ASSERT_TRUE(s.ReadAll(3));
    EXPECT_EQ(s.recorder.Breaks(), std::vector<int32_t>{2});
}

}  // namespace
