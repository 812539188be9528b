// The bundled examples, read whole through the command and the dlopen path:
// each one ends its data with the sections it holds and nothing missing
// but what the presentation deliberately names.
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

struct Example {
    const char *file;
    int sections;
    const char *warning;  // a warning the example is meant to give, or null
};

TEST(Examples, EveryExampleReadsToTheEnd) {
    const Example examples[] = {
        {"bars.ch3", 1, nullptr},      {"two-charts.ch3", 2, nullptr},
        {"pie.ch3", 1, nullptr},       {"lines.ch3", 1, nullptr},
        {"slide.ch3", 1, nullptr},     {"bullets.ch2", 1, nullptr},
        {"picture.ch2", 1, nullptr},
        {"slides.prs", 3, "names \"C:\\\\HG\\\\CHARTS\\\\MISSING.CH2\": not found"},
    };
    for (const Example &e : examples) {
        SCOPED_TRACE(e.file);
        const std::string path = std::string(HGF_TEST_EXAMPLES) + "/" + e.file;
        hgftest::RunResult r = hgftest::run({hgftest::cliPath(), "dump", "--quiet", path});
        // The presentation that names a missing chart is partial: status 4.
        EXPECT_EQ(r.status, e.warning != nullptr ? 4 : 0) << r.err;
        EXPECT_NE(r.out.find("sections: " + std::to_string(e.sections) + "\n"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find(e.warning != nullptr ? "result: partial" : "result: complete"), std::string::npos)
            << r.out;
        if (e.warning != nullptr)
            EXPECT_NE(r.err.find(e.warning), std::string::npos) << r.err;
        else
            EXPECT_EQ(r.err, "");
    }
}

}  // namespace
