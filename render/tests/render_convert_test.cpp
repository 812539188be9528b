// hgfilter convert and identify --json, run as a user runs them, on charts
// built with the chart writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "convert_support.h"
#include "hgfwriter/fixtures.h"

namespace {

using namespace rtest;

TEST(Convert, PngShowsTheChartThroughTheFilter) {
    std::string dir = tempFolder("convert-png");
    save(redRectangleChart(), dir + "/in/box.ch3");
    Outcome r = convert(quote(dir + "/in/box.ch3") + " -o " + quote(dir + "/out") + " --format png --width 500");
    ASSERT_EQ(r.status, 0) << r.out;
    Image png = loadPng(dir + "/out/box.png");
    EXPECT_EQ(png.width, 500);
    EXPECT_EQ(png.height, 300);
    EXPECT_EQ(png.at(125, 100), kRed);  // chart (250, 400)
    EXPECT_EQ(png.at(300, 100), kBlack);
    fs::remove_all(dir);
}

TEST(Convert, NamesOneFilePerSectionOrOnePdf) {
    std::string dir = tempFolder("convert-names");
    save(redRectangleChart(), dir + "/one.ch3");
    save(twoCharts(), dir + "/two.ch3");
    std::string files = quote(dir + "/one.ch3") + " " + quote(dir + "/two.ch3");
    ASSERT_EQ(convert(files + " -o " + quote(dir + "/svg")).status, 0);
    EXPECT_EQ(tree(dir + "/svg"), (std::vector<std::string>{"one.svg", "two-1.svg", "two-2.svg"}));
    ASSERT_EQ(convert(files + " -o " + quote(dir + "/pdf") + " --format pdf").status, 0);
    EXPECT_EQ(tree(dir + "/pdf"), (std::vector<std::string>{"one.pdf", "two.pdf"}));
    // Without -o the outputs go beside the input; -o with an extension
    // names the output of one file.
    ASSERT_EQ(convert(quote(dir + "/one.ch3") + " --format png").status, 0);
    EXPECT_TRUE(fs::exists(dir + "/one.png"));
    ASSERT_EQ(convert(quote(dir + "/two.ch3") + " -o " + quote(dir + "/named/chart.pdf")).status, 0);
    EXPECT_EQ(tree(dir + "/named"), (std::vector<std::string>{"chart.pdf"}));

    if (!std::string(HGF_XMLLINT).empty()) {
        for (const char *f : {"one.svg", "two-1.svg", "two-2.svg"})
            EXPECT_EQ(run(std::string(HGF_XMLLINT) + " --noout " + quote(dir + "/svg/" + f)).status, 0) << f;
    }
    if (!std::string(HGF_PDFINFO).empty()) {
        CommandResult info = run(std::string(HGF_PDFINFO) + " " + quote(dir + "/pdf/two.pdf"));
        EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << info.out;
    }
    fs::remove_all(dir);
}

TEST(Convert, FolderTreeIsMirroredAndFailuresAreNamed) {
    std::string dir = tempFolder("convert-tree");
    save(redRectangleChart(), dir + "/in/a.ch3");
    save(twoCharts(), dir + "/in/sub/deeper/b.ch3");
    save({'n', 'o', 't', ' ', 'a', ' ', 'c', 'h', 'a', 'r', 't'}, dir + "/in/sub/notes.txt");
    save({'F', 'a', 'l'}, dir + "/short.ch2");

    // A folder needs -r.
    Outcome noR = convert(quote(dir + "/in") + " -o " + quote(dir + "/out"));
    EXPECT_EQ(noR.status, 1);
    EXPECT_NE(noR.out.find("is a directory; give -r"), std::string::npos) << noR.out;

    Outcome r = convert("-r " + quote(dir + "/in") + " " + quote(dir + "/short.ch2") + " " +
                    quote(dir + "/missing.ch3") + " -o " + quote(dir + "/out") + " -j 3");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(tree(dir + "/out"),
              (std::vector<std::string>{"a.svg", "sub/deeper/b-1.svg", "sub/deeper/b-2.svg"}));
    EXPECT_NE(r.out.find(dir + "/short.ch2: not a chart file the filter reads"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(dir + "/missing.ch3: No such file or directory"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("notes.txt"), std::string::npos) << r.out;  // not a chart: passed over
    EXPECT_NE(r.out.find("converted 2 of 4 files"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

// -r follows a file link inside the tree and skips, with a warning, one
// that leads out of it.
TEST(Convert, FolderTreeFileLinksStayInsideTheTree) {
    std::string dir = tempFolder("convert-links");
    save(redRectangleChart(), dir + "/in/a.ch3");
    save(redRectangleChart(), dir + "/outside/secret.ch3");
    fs::create_symlink(dir + "/outside/secret.ch3", dir + "/in/leak.ch3");
    fs::create_directories(dir + "/in/sub");
    fs::create_symlink("../a.ch3", dir + "/in/sub/alias.ch3");
    Outcome r = convert("-r " + quote(dir + "/in") + " -o " + quote(dir + "/out"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tree(dir + "/out"), (std::vector<std::string>{"a.svg", "sub/alias.svg"}));
    const std::string real = fs::canonical(dir).string();
    EXPECT_NE(r.out.find("warning: " + dir + "/in/leak.ch3 leads to " + real +
                         "/outside/secret.ch3, outside " + dir + "/in: skipped"),
              std::string::npos)
        << r.out;
    fs::remove_all(dir);
}

// A line far too large to lay out is left out with a warning; the rest of
// the chart is drawn, and the output is partial.
TEST(Convert, HugeTextIsLeftOutWithAWarning) {
    std::string dir = tempFolder("convert-huge-text");
    save(hgfw::HugeTextChart(), dir + "/huge.ch3");
    for (const char *format : {"png", "pdf"}) {
        Outcome r = convert(quote(dir + "/huge.ch3") + " -o " + quote(dir + "/out") + " --format " + format);
        EXPECT_EQ(r.status, 4) << r.out;
        EXPECT_NE(r.out.find("huge.ch3: partial (output left out)"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("warning: " + dir + "/huge.ch3: 1 text(s) too large to draw left out of " +
                             dir + "/out/huge." + format),
                  std::string::npos)
            << r.out;
    }
    fs::remove_all(dir);
}

TEST(Convert, ManyFilesInParallel) {
    std::string dir = tempFolder("convert-many");
    hgfw::Bytes chart = redRectangleChart();
    for (int i = 0; i < 40; ++i) save(chart, dir + "/in/c" + std::to_string(i) + ".ch3");
    Outcome r = convert("-r " + quote(dir + "/in") + " -o " + quote(dir + "/out") + " -j 4 --format png --width 64");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(tree(dir + "/out").size(), 40u);
    EXPECT_NE(r.out.find("converted 40 of 40 files: 40 sections, 40 outputs written"), std::string::npos) << r.out;
    fs::remove_all(dir);
}

TEST(Convert, UsageErrors) {
    for (const char *args : {"", "x.ch3 --format gif", "x.ch3 --width 0", "x.ch3 -j x",
                             "x.ch3 --charset NO-SUCH-SET", "x.ch3 --json"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(convert(args).status, 2);
    }
}

TEST(Convert, IdentifyJson) {
    std::string dir = tempFolder("identify");
    save(redRectangleChart(), dir + "/a.ch3");
    save({'x'}, dir + "/b.bin");
    CommandResult r = run(quote(cli()) + " identify --json " + quote(dir + "/a.ch3") + " " + quote(dir + "/b.bin"));
    EXPECT_EQ(r.status, 1);
    std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_EQ(first, "{\"path\":\"" + dir + "/a.ch3\",\"format\":\"" HGF_NAME_CHART3
                     "\",\"formatId\":1523,\"kind\":\"chart3\","
                     "\"mimeType\":\"application/x-hgfilter-chart3\",\"sections\":1,\"files\":[],"
                     "\"outcome\":\"clean\",\"reasons\":[]}");
    EXPECT_NE(r.out.find("\"path\":\"" + dir + "/b.bin\",\"format\":null,\"formatId\":null,\"kind\":null,"
                         "\"mimeType\":null,\"outcome\":\"not a chart\",\"reasons\":[{\"kind\":\"not a chart\","
                         "\"detail\":\"not a chart file the filter reads\"}],\"error\":\"not a chart file the filter reads\"}"),
              std::string::npos)
        << r.out;
    fs::remove_all(dir);
}

}  // namespace

namespace {

// A presentation becomes one PDF with a page per chart that could be had;
// the entry whose chart is missing is named in a warning.
// A page per chart of the list, in its place: the missing one's names it.
TEST(Convert, PresentationPdfHasAPagePerChartOfItsList) {
    if (std::string(HGF_PDFINFO).empty()) GTEST_SKIP() << "pdfinfo not installed";
    std::string dir = tempFolder("convert-show");
    Outcome r = convert(quote(std::string(HGF_EXAMPLES) + "/slides.prs") + " -o " +
                        quote(dir + "/slides.pdf") + " --format pdf");
    ASSERT_EQ(r.status, 4) << r.out;  // partial: one chart is missing
    EXPECT_NE(r.out.find("names \"C:\\\\HG\\\\CHARTS\\\\MISSING.CH2\": not found"), std::string::npos)
        << r.out;
    CommandResult info = run(std::string(HGF_PDFINFO) + " " + quote(dir + "/slides.pdf"));
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Pages:           4"), std::string::npos) << info.out;
    if (!std::string(HGF_PDFTOTEXT).empty()) {
        CommandResult page = run(std::string(HGF_PDFTOTEXT) + " -f 4 -l 4 " + quote(dir + "/slides.pdf") + " -");
        EXPECT_NE(page.out.find("chart \"C:\\HG\\CHARTS\\MISSING.CH2\": not found"), std::string::npos) << page.out;
    }
    fs::remove_all(dir);
}

// Many files in parallel under a low limit on open files: a descriptor kept
// open per file (a chart, a sibling, an output) would exhaust the limit
// long before the end.  HGF_CONVERT_COPIES sets the copies (default 60, of
// every example: 600 files).
TEST(Convert, ManyCopiesOfTheExamplesLeakNoFiles) {
    int copies = 60;
    if (const char *n = std::getenv("HGF_CONVERT_COPIES")) copies = std::max(1, std::atoi(n));
    std::string dir = tempFolder("convert-copies");
    int charts = 0;
    for (const auto &e : fs::directory_iterator(HGF_EXAMPLES)) {
        if (!e.is_regular_file() || e.path().extension() == ".md") continue;
        const bool chart = e.path().extension() != ".pal";
        for (int i = 0; i < copies; ++i) {
            fs::path folder = fs::path(dir) / "in" / ("copy" + std::to_string(i));
            fs::create_directories(folder);
            fs::copy_file(e.path(), folder / e.path().filename());
        }
        if (chart) charts += copies;
    }
    CommandResult r = run("ulimit -n 64 && " + quote(cli()) + " convert -r " + quote(dir + "/in") +
                          " -o " + quote(dir + "/out") + " -j 4 --format png --width 64 2>&1");
    // Status 4: every copy of slides.prs names a missing chart.
    EXPECT_EQ(r.status, 4) << r.out.substr(0, 2000);
    const std::string done = "converted " + std::to_string(charts) + " of " + std::to_string(charts) + " files";
    EXPECT_NE(r.out.find(done), std::string::npos) << r.out.substr(r.out.size() > 2000 ? r.out.size() - 2000 : 0);
    fs::remove_all(dir);
}

}  // namespace
