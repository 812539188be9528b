// The command loads the drawing writer's module, and with it librevenge,
// libodfgen and libzip, only when it writes a drawing or a call dump:
// every other run maps none of them (the dynamic loader's own account of
// what it loaded, LD_DEBUG=libs).
#include <gtest/gtest.h>

#include <filesystem>

#include "render_support.h"

namespace {

using rtest::quote;

TEST(Module, OnlyDrawingsAndDumpsLoadTheDrawingLibraries) {
    const std::string out = rtest::tempFolder("module");
    const std::string chart = quote(std::string(HGF_EXAMPLES) + "/bars.ch3");
    const std::string cli = quote(HGF_TEST_CLI);
    const struct {
        std::string arguments;
        bool loads;
    } cases[] = {
        {"--version", false},
        {"text " + chart, false},
        {"thumbnail -s 64 " + chart + " " + quote(out + "/t.png"), false},
        {"convert --format svg -o " + quote(out + "/c.svg") + " " + chart, false},
        {"convert --format png -o " + quote(out + "/c.png") + " " + chart, false},
        {"convert --format pdf -o " + quote(out + "/c.pdf") + " " + chart, false},
        {"convert --format odg -o " + quote(out + "/c.odg") + " " + chart, true},
        {"convert --format fodg -o " + quote(out + "/c.fodg") + " " + chart, true},
        {"convert --format raw -o " + quote(out + "/c.raw") + " " + chart, true},
    };
    for (const auto &c : cases) {
        // The loader writes to standard error; the command's own output goes.
        rtest::CommandResult r = rtest::run("LD_DEBUG=libs " + cli + " " + c.arguments + " 2>&1 >/dev/null");
        const bool revenge = r.out.find("calling init: ") != std::string::npos &&
                             r.out.find("librevenge") != std::string::npos;
        const bool odfgen = r.out.find("libodfgen") != std::string::npos;
        EXPECT_EQ(revenge, c.loads) << c.arguments;
        EXPECT_EQ(odfgen, c.loads) << c.arguments;
    }
    for (const char *written : {"c.odg", "c.fodg", "c.raw"})
        EXPECT_GT(std::filesystem::file_size(out + "/" + written), 0u) << written;
    std::filesystem::remove_all(out);
}

}  // namespace
