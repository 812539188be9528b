// hgfilter thumbnail: the first chart as a PNG whose longer side is the
// size asked for, and what it does with bad command lines and bad inputs.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "hgfwriter/writer.h"
#include "support/test_support.h"

namespace {

using hgftest::cliPath;
using hgftest::run;
using hgftest::TempDir;

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG's IHDR chunk; (0, 0) when it is no PNG.
std::pair<int, int> pngSize(const std::string &path) {
    std::string b = readAll(path);
    if (b.size() < 24 || b.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto be32 = [&](size_t at) {
        return (static_cast<unsigned char>(b[at]) << 24) | (static_cast<unsigned char>(b[at + 1]) << 16) |
               (static_cast<unsigned char>(b[at + 2]) << 8) | static_cast<unsigned char>(b[at + 3]);
    };
    return {be32(16), be32(20)};
}

// A 3.x chart of one filled rectangle over the given extents.
hgftest::Bytes chart(int16_t right, int16_t top) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, right, top});
    w.group({0, 0, right, top});
    w.fillColour(hgfw::Colour::entry(4));
    w.rectangle(0, 0, 10, 10, static_cast<int16_t>(right - 10), static_cast<int16_t>(top - 10));
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

TEST(Thumbnail, TheLongerSideIsTheSizeAskedFor) {
    // The shorter side follows the page's aspect (the chart and the margin
    // the renderer keeps around it).
    struct Case {
        const char *what;
        int16_t right, top;
        int size;
    } cases[] = {
        {"landscape", 4000, 3000, 128},
        {"portrait", 3000, 6000, 200},
        {"square", 500, 500, 1},
        {"enlarged", 40, 30, 1024},
    };
    TempDir dir;
    for (const Case &c : cases) {
        std::string input = dir.write(std::string(c.what) + ".ch3", chart(c.right, c.top));
        std::string output = dir.path() + "/" + c.what + ".png";
        hgftest::RunResult r = run({cliPath(), "thumbnail", "-s", std::to_string(c.size), input, output});
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        auto [width, height] = pngSize(output);
        EXPECT_EQ(std::max(width, height), c.size) << c.what;
        EXPECT_EQ(width > height, c.right > c.top) << c.what << ": " << width << "x" << height;
        EXPECT_EQ(width < height, c.right < c.top) << c.what << ": " << width << "x" << height;
    }
}

TEST(Thumbnail, OneFileForAFileOfSeveralCharts) {
    TempDir dir;
    std::string both = dir.write("two.ch3", readAll(HGF_TEST_EXAMPLES "/two-charts.ch3"));
    std::string output = dir.path() + "/two.png";
    hgftest::RunResult r = run({cliPath(), "thumbnail", "--size", "64", both, output});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(pngSize(output).first, 64);
    // One file, no numbered outputs and no temporary left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(Thumbnail, ADamagedChartIsDrawnButNotCalledClean) {
    TempDir dir;
    hgftest::Bytes bytes = chart(400, 300);
    bytes.resize(bytes.size() - 4);  // the end record gone
    std::string input = dir.write("cut.ch3", bytes);
    std::string output = dir.path() + "/cut.png";
    hgftest::RunResult r = run({cliPath(), "thumbnail", "-s", "64", input, output});
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_NE(r.err.find("damaged"), std::string::npos) << r.err;
    EXPECT_EQ(pngSize(output).first, 64);
}

// A thumbnail draws within a budget of the renderer's cost units (a text
// costs about 500): a chart of 1000 texts is drawn whole, one of 1250 up to
// the budget, written, and called partial (exit 4).  From standard input
// it is drawn as from the file.
TEST(Thumbnail, DrawsWithinABudgetAndCallsTheRestPartial) {
    TempDir dir;
    for (const int texts : {1000, 1250}) {
        hgfw::ChartWriter w;
        w.chart3();
        w.chartStart({0, 0, 1000, 600});
        w.group({0, 0, 100, 100});
        for (int i = 0; i < texts; ++i) {
            hgfw::Text3 text;
            text.p1 = 100;
            text.p2 = static_cast<int16_t>(i % 500);
            text.p3 = 900;
            text.p4 = static_cast<int16_t>(i % 500 + 20);
            text.text = "Hi";
            w.text(text);
        }
        w.endGroup();
        w.endRecord();
        const std::string name = std::to_string(texts);
        std::string input = dir.write(name + ".ch3", w.bytes());
        std::string output = dir.path() + "/" + name + ".png";
        hgftest::RunResult r = run({cliPath(), "thumbnail", "-s", "64", input, output});
        EXPECT_EQ(pngSize(output).first, 64) << texts;
        hgftest::RunResult piped =
            run({"/bin/sh", "-c", "exec '" + cliPath() + "' thumbnail -s 64 - - < '" + input + "'"});
        EXPECT_EQ(piped.status, r.status) << piped.err;
        EXPECT_TRUE(piped.out == readAll(output)) << texts;
        if (texts == 1000) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_EQ(r.status, 4) << r.err;
            EXPECT_NE(r.err.find("the thumbnail is partial: "), std::string::npos) << r.err;
        }
    }
}

TEST(Thumbnail, BadInputsFailAndLeaveTheOutputAlone) {
    TempDir dir;
    const std::string kept = "an earlier thumbnail";
    struct Case {
        const char *what;
        std::string input;
        const char *message;
    } cases[] = {
        {"not a chart", dir.write("notes.ch3", std::string("just text\n")), "not a chart file the filter reads"},
        {"missing", dir.path() + "/gone.ch3", "cannot open"},
        {"a presentation without charts", dir.write("empty.prs", std::string("HGB1\1\0\0\0", 8)),
         "no chart to draw"},
    };
    for (const Case &c : cases) {
        std::string output = dir.write("out.png", kept);
        hgftest::RunResult r = run({cliPath(), "thumbnail", "-s", "128", c.input, output});
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(readAll(output), kept) << c.what;
    }
}

TEST(Thumbnail, UsageErrorsExitTwo) {
    TempDir dir;
    std::string input = dir.write("a.ch3", chart(400, 300));
    const std::vector<std::vector<std::string>> lines = {
        {input, "out.png"},                   // no size
        {"-s", "0", input, "out.png"},        // not a size
        {"-s", "12x", input, "out.png"},
        {"-s", "99999", input, "out.png"},    // beyond the largest picture
        {"-s", "128", input},                 // no output
        {"-s", "128", input, "a.png", "b.png"},
        {"-s"},
        {"-s", "128", "--bogus", input, "out.png"},
        {"-s", "128", "-r", input, "out.png"},  // one file, never a folder
        {"--size=64", "--json", input, "out.png"},
    };
    for (const std::vector<std::string> &args : lines) {
        std::vector<std::string> argv = {cliPath(), "thumbnail"};
        argv.insert(argv.end(), args.begin(), args.end());
        hgftest::RunResult r = run(argv);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("thumbnail -s SIZE INPUT OUTPUT"), std::string::npos) << r.err;
    }
}

}  // namespace
