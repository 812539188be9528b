// readFile: what the report says of whole, damaged and missing files.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "hgfwriter/writer.h"
#include "support/test_support.h"

namespace {

using hgftest::Bytes;

// With ended false the end record is left off, which leaves data that runs out before the end.
Bytes oneChart(bool ended = true) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.group({0, 0, 100, 100});
    w.ellipse(500, 300, 100, 50);
    w.endGroup();
    if (ended) w.endRecord();
    return w.bytes();
}

Bytes twoCharts(bool secondEnded = true, int charts = 2) {
    hgfw::ChartWriter w;
    w.chart3(true);
    for (int i = 0; i < charts; ++i) {
        w.chartStart({0, 0, 1000, 600});
        w.group({0, 0, 100, 100});
        w.ellipse(500, 300, 100, 50);
        w.endGroup();
        if (i == 0 || secondEnded) w.chartEnd();
    }
    if (secondEnded) w.endRecord();
    return w.bytes();
}

// keep must not exceed the size, or resize would add zero bytes instead of cutting.
Bytes cut(Bytes b, size_t keep) {
    b.resize(keep);
    return b;
}

TEST(ReadFile, TheDamageFlagTellsWhetherTheDataRanOutBeforeTheEnd) {
    struct Case {
        const char *what;
        Bytes bytes;
        uint32_t sections;
        bool damaged;
    };
    const Bytes whole = oneChart();
    const Case cases[] = {
        {"a whole chart", whole, 1, false},
        {"no end record", oneChart(false), 1, true},
        {"cut inside the group", cut(whole, whole.size() - 12), 1, true},
        {"the signature alone", Bytes{'H', 'G', 'B', '3'}, 1, true},
        {"two whole charts", twoCharts(), 2, false},
        // Marked as holding several charts, holding one, whole.
        {"one whole chart of a file of several", twoCharts(true, 1), 1, false},
        // The data ends inside the last chart's end, or before the end
        // record a whole file of several charts ends with.
        {"two charts, the last chart's end cut", cut(twoCharts(), twoCharts().size() - 6), 2, true},
        {"two charts, the end record cut", cut(twoCharts(), twoCharts().size() - 2), 2, true},
        {"two charts, the end record gone", cut(twoCharts(), twoCharts().size() - 4), 2, true},
    };
    hgftest::TempDir dir;
    for (const Case &c : cases) {
        std::string path = dir.write("chart.ch3", c.bytes);
        hgfhost::ItemVisitor none;
        hgfhost::FileReport r = hgfhost::readFile(hgftest::filter(), path, {}, none);
        EXPECT_TRUE(r.ok()) << c.what << ": " << hgfhost::reportError(r);
        EXPECT_EQ(r.sections, c.sections) << c.what;
        EXPECT_EQ(r.damaged, c.damaged) << c.what;
        EXPECT_EQ(hgfhost::reportWarnings(r).size(), c.damaged ? 1u : 0u) << c.what;
    }
}

TEST(ReadFile, StopsAfterTheSectionsAskedFor) {
    struct Case {
        const char *what;
        Bytes bytes;
        uint32_t maxSections;
        uint32_t sections;
    };
    const Case cases[] = {
        {"the first of two", twoCharts(), 1, 1},
        {"every one of two", twoCharts(), 0, 2},
        {"more than there are", twoCharts(), 5, 2},
        {"the first of two, the second cut", twoCharts(false), 1, 1},
    };
    hgftest::TempDir dir;
    for (const Case &c : cases) {
        std::string path = dir.write("charts.ch3", c.bytes);
        hgfhost::ReadOptions options;
        options.maxSections = c.maxSections;
        hgfhost::ItemVisitor none;
        hgfhost::FileReport r = hgfhost::readFile(hgftest::filter(), path, options, none);
        EXPECT_TRUE(r.ok()) << c.what << ": " << hgfhost::reportError(r);
        EXPECT_EQ(r.sections, c.sections) << c.what;
        // The sections read were whole: damage past them is not seen.
        EXPECT_FALSE(r.damaged) << c.what;
    }
}

// Counts what a visitor is handed, section by section.
struct Tally final : hgfhost::ItemVisitor {
    std::vector<int> items;  // per section
    void onSectionStart(int32_t) override { items.push_back(0); }
    void onItem(const hgfhost::DecodedItem &, hgfhost::ItemPosition) override {
        if (!items.empty()) ++items.back();
    }
};

// Read a section at a time, a file gives the visitor what readFile gives
// it, and the same report at the end; reading on past the end, or a file
// that cannot be opened, reads nothing.
TEST(SectionReader, ReadsOnWhereItStoppedAndEndsAsReadFile) {
    hgftest::TempDir dir;
    for (bool secondEnded : {true, false}) {
        SCOPED_TRACE(secondEnded ? "whole" : "second chart cut");
        std::string path = dir.write("charts.ch3", twoCharts(secondEnded));
        Tally whole, inSteps;
        hgfhost::FileReport all = hgfhost::readFile(hgftest::filter(), path, {}, whole);
        hgfhost::SectionReader reader(hgftest::filter(), path, {}, inSteps);
        EXPECT_TRUE(reader.readUntil(1));
        EXPECT_EQ(reader.sections(), 1u);
        EXPECT_EQ(inSteps.items.size(), 1u);
        EXPECT_FALSE(reader.readUntil(5));
        EXPECT_FALSE(reader.readUntil(6));
        EXPECT_EQ(inSteps.items, whole.items);
        EXPECT_EQ(reader.report().sections, all.sections);
        EXPECT_EQ(reader.report().damaged, all.damaged);
        EXPECT_EQ(reader.report().readCalls, all.readCalls);
        EXPECT_TRUE(reader.report().ok());
    }
    Tally none;
    hgfhost::SectionReader missing(hgftest::filter(), dir.path() + "/none.ch3", {}, none);
    EXPECT_FALSE(missing.readUntil(1));
    EXPECT_EQ(missing.report().outcome, hgfhost::ReadOutcome::CannotOpen);
}

TEST(ReadFile, ReportsFailuresInTheWordsOfEveryCommand) {
    hgftest::TempDir dir;
    std::string text = dir.write("notes.txt", std::string("not a chart"));
    std::string missing = dir.path() + "/missing.ch3";
    hgfhost::ItemVisitor none;
    // A file that opens but holds no chart has a different outcome from one that cannot be opened.
    hgfhost::FileReport r = hgfhost::readFile(hgftest::filter(), text, {}, none);
    EXPECT_EQ(r.outcome, hgfhost::ReadOutcome::NotRecognised);
    EXPECT_EQ(hgfhost::reportError(r), "error: " + text + ": not a chart file the filter reads");
    r = hgfhost::readFile(hgftest::filter(), missing, {}, none);
    EXPECT_EQ(r.outcome, hgfhost::ReadOutcome::CannotOpen);
    EXPECT_EQ(hgfhost::reportError(r),
              "error: cannot open " + missing + ": No such file or directory");
    // Answering the check break with 1 interrupts the read, and with one call allowed there is no
    // second one to go on to the end, so the outcome is GaveUp.
    hgfhost::ReadOptions bounded;
    bounded.maxReadCalls = 1;
    bounded.breakAnswer = [](int32_t code) { return code == HGF_BREAK_CHECK ? 1 : 0; };
    r = hgfhost::readFile(hgftest::filter(), dir.write("c.ch3", oneChart()), bounded, none);
    EXPECT_EQ(r.outcome, hgfhost::ReadOutcome::GaveUp);
    EXPECT_EQ(hgfhost::failureReason(r),
              "damaged: gave up after 1 read calls without reaching the end of the data");
}

TEST(ReadFile, NamesTheFilesAChartNamesAndWhatBecameOfThem) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.paletteReference("C:\\HG\\NOPE.PAL");
    w.endRecord();
    hgftest::TempDir dir;
    std::string path = dir.write("chart.ch3", w.bytes());
    hgfhost::ItemVisitor none;
    hgfhost::FileReport r = hgfhost::readFile(hgftest::filter(), path, {}, none);
    ASSERT_TRUE(r.ok());
    ASSERT_FALSE(r.namedFiles.empty());
    EXPECT_EQ(r.namedFiles.front().outcome, hgfhost::SiblingOutcome::NotFound);
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files.front().role, hgfhost::NamedRole::Palette);
    EXPECT_EQ(hgfhost::reportWarnings(r).front(),
              "warning: " + path + " names \"NOPE.PAL\": not found: no such file in " + dir.path());
}

// A presentation reads its chart a block at a time, opening the file again
// for each: the report holds one entry per kind of request, with its count,
// however many blocks there are.
TEST(ReadFile, RequestsAlikeAreOneNamedFileWithACount) {
    hgfw::ChartWriter chart;
    chart.chart3();
    chart.chartStart({0, 0, 1000, 600});
    for (int16_t i = 100; i < 500; ++i) chart.ellipse(500, 300, i, 50);
    chart.endRecord();
    ASSERT_GT(chart.size(), 4096u);
    hgfw::ChartWriter show;
    show.presentation();
    show.chartEntry("BIG.CH3").chartEntry("C:\\HG\\GONE.CH3").chartEntry("BIG.CH3");
    show.endRecord();
    hgftest::TempDir dir;
    dir.write("BIG.CH3", chart.bytes());
    hgfhost::ItemVisitor none;
    hgfhost::FileReport r = hgfhost::readFile(hgftest::filter(), dir.write("show.prs", show.bytes()), {}, none);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.sections, 2u);  // the missing chart makes no section
    std::vector<std::pair<std::string, hgfhost::SiblingOutcome>> kinds;
    uint32_t bigOpens = 0;
    for (const hgfhost::SiblingEvent &e : r.namedFiles) {
        kinds.emplace_back(std::to_string(e.code) + " " + e.name, e.outcome);
        if (e.name == "BIG.CH3") bigOpens += e.count;
    }
    using O = hgfhost::SiblingOutcome;
    EXPECT_EQ(kinds, (decltype(kinds){{"1 BIG.CH3", O::Opened},
                                      {"1 C:\\HG\\GONE.CH3", O::NotFound},
                                      {"9 GONE.CH3", O::NotFound}}));
    // Every block of both readings of the chart.
    EXPECT_GE(bigOpens, 2 * chart.size() / 1024);
    EXPECT_EQ(hgfhost::reportWarnings(r).size(), 1u);
}

}  // namespace

namespace {

// The MIME types data/hgfilter.xml registers, in its order, with the glob
// patterns of each.
std::vector<std::string> registeredTypes() {
    std::ifstream in(std::string(HGF_TEST_EXAMPLES) + "/../data/hgfilter.xml");
    std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> types;
    const std::string tag = "<mime-type type=\"";
    for (size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        const size_t from = at + tag.size();
        types.push_back(xml.substr(from, xml.find('"', from) - from));
    }
    return types;
}

}  // namespace

// Every tool takes a format's kind and MIME type from the host's one table:
// it names every format the filter reports, and the MIME types the desktop
// registers are the table's.
TEST(Formats, TheTableNamesEveryFormatAndTheRegisteredTypes) {
    std::vector<std::string> types;
    for (const hgfhost::FormatFacts &f : hgfhost::allFormats()) {
        EXPECT_EQ(hgfhost::formatFacts(f.name), &f);
        EXPECT_EQ(std::string(f.mimeType), "application/x-hgfilter-" + std::string(f.kind));
        types.push_back(f.mimeType);
    }
    EXPECT_EQ(types, registeredTypes());
    EXPECT_EQ(hgfhost::formatFacts("no such format"), nullptr);
    for (const char *name : {HGF_NAME_CHART3, HGF_NAME_CHART2, HGF_NAME_PRESENTATION})
        EXPECT_NE(hgfhost::formatFacts(name), nullptr) << name;
}

// The one pairing of a stored name with its bare name's retry: one fate
// per stored name, the stored name's refusal kept whatever the retry found.
TEST(MissingFiles, PairsEachStoredNameWithItsRetryOnce) {
    using hgfhost::SiblingOutcome;
    auto ask = [](uint32_t code, const char *name, SiblingOutcome o) {
        hgfhost::SiblingEvent e;
        e.code = code;
        e.name = name;
        e.outcome = o;
        if (o == SiblingOutcome::Opened) e.path = std::string("/d/") + name;
        else e.reason = "why";
        return e;
    };
    struct Case {
        std::vector<hgfhost::SiblingEvent> requests;
        SiblingOutcome fate;
        const char *path;
    };
    const Case cases[] = {
        {{ask(1, "A.PAL", SiblingOutcome::Opened)}, SiblingOutcome::Opened, "/d/A.PAL"},
        {{ask(1, "C:\\A.PAL", SiblingOutcome::NotFound), ask(9, "A.PAL", SiblingOutcome::Opened)},
         SiblingOutcome::Opened, "/d/A.PAL"},
        {{ask(1, "/etc/A.PAL", SiblingOutcome::Refused), ask(9, "A.PAL", SiblingOutcome::Opened)},
         SiblingOutcome::Refused, ""},
        {{ask(1, "C:\\A.PAL", SiblingOutcome::NotFound), ask(9, "A.PAL", SiblingOutcome::NotFound)},
         SiblingOutcome::NotFound, ""},
        // Asked again at a later search: still one file.
        {{ask(1, "C:\\A.PAL", SiblingOutcome::NotFound), ask(9, "A.PAL", SiblingOutcome::NotFound),
          ask(1, "C:\\A.PAL", SiblingOutcome::NotFound), ask(9, "A.PAL", SiblingOutcome::NotFound)},
         SiblingOutcome::NotFound, ""},
    };
    for (const Case &c : cases) {
        hgfhost::MissingFiles m;
        for (const hgfhost::SiblingEvent &e : c.requests) m.sibling(e);
        ASSERT_EQ(m.files().size(), 1u) << c.requests.front().name;
        EXPECT_EQ(m.files().front().name, c.requests.front().name);
        EXPECT_EQ(m.files().front().fate, c.fate) << c.requests.front().name;
        EXPECT_EQ(m.files().front().path, c.path);
    }
}
