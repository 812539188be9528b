// A payload that breaks its item's size rule is reported by every command
// in the same words, and the rest of the drawing is kept.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

TEST(Malformed, EveryCommandReportsAShortPayloadAlike) {
    hgftest::TempDir dir;
    std::string chart = dir.write("short.ch3", std::string("HGB3 any bytes"));
    const std::string warning =
        "hgfilter: warning: " + chart +
        ": malformed item left out: section 1, item 1 (pen): size 4, expected 12\n";
    const std::string filter = HGF_TEST_SHORT_ITEM_FILTER;
    struct Case {
        std::vector<std::string> args;
        const char *out;  // part of the output
    };
    const Case cases[] = {
        {{"dump", chart}, "pen style=solid width=10 width2=0 colour=#000000 malformed=\"size 4, "
                          "expected 12\" bytes=00000a00"},
        {{"dump", "--json", chart}, "\"malformed\":\"size 4, expected 12\""},
        {{"text", chart}, "section 1:"},
        {{"convert", chart, "-o", dir.path() + "/out"}, "1 outputs written"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {hgftest::cliPath(), "--filter", filter};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        hgftest::RunResult r = hgftest::run(argv);
        EXPECT_EQ(r.status, 0) << c.args[0] << r.err;
        EXPECT_TRUE(contains(r.out, c.out)) << c.args[0] << ": " << r.out;
        EXPECT_EQ(r.err, warning) << c.args[0];
    }
    // The rectangle after the pen is still drawn.
    hgftest::RunResult svg = hgftest::run({"/bin/cat", dir.path() + "/out/short.svg"});
    EXPECT_TRUE(contains(svg.out, "<path")) << svg.out;
}

}  // namespace
