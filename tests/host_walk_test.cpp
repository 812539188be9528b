// The host's one input walk and output plan: files of a walk opened beneath
// their tree whatever is swapped in after the listing, and output names
// decided in n log n.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hgfhost/inputs.h"
#include "hgfhost/plan.h"
#include "support/test_support.h"

namespace {

using hgftest::TempDir;

std::string contents(hgfhost::Stream &stream) {
    char buffer[64];
    uint32_t got = 0;
    if (stream.read(buffer, sizeof buffer, &got) != 0) return {};
    return std::string(buffer, got);
}

// What opening the input gives: its bytes, "skipped" for a link found to
// lead outside, or "" when it cannot be opened (it changed on the way).
std::string openedBytes(const hgfhost::Input &input) {
    try {
        auto stream = hgfhost::openInput(input, {});
        return contents(*stream);
    } catch (const hgfhost::OutsideTree &) {
        return "skipped";
    } catch (const hgfhost::HostError &) {
        return "";
    }
}

// A listed file, and a listed file's folder, swapped over and over with a
// link to a file or folder outside (renameat2 RENAME_EXCHANGE) after the
// walk listed them: no open reads outside.  Bounded in time.
TEST(InputWalk, ASwapAfterTheListingOpensNothingOutside) {
    struct Case {
        const char *what;
        const char *swapped;  // below the tree
        const char *link;     // the link's target, from the tree
    } cases[] = {
        {"a listed file", "chart.ch3", "../outside/secret.ch3"},
        {"a subfolder", "sub", "../outside"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.write("tree/chart.ch3", std::string("inside"));
        dir.write("tree/sub/chart.ch3", std::string("inside"));
        dir.write("outside/secret.ch3", std::string("secret"));
        dir.write("outside/chart.ch3", std::string("secret"));
        const std::string tree = dir.path() + "/tree";
        hgfhost::InputList list = hgfhost::expandInputs({tree}, true);
        ASSERT_EQ(list.inputs.size(), 2u);
        const std::string real = tree + "/" + c.swapped;
        const std::string swap = tree + "/swap";
        ASSERT_EQ(::symlink(c.link, swap.c_str()), 0);

        std::atomic<bool> stop{false};
        std::atomic<int> swaps{0};
        std::thread swapper([&] {
            while (!stop)
                if (::renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        });
        int inside = 0, outside = 0, skipped = 0, tries = 0;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1000);
        while (tries < 20000 && std::chrono::steady_clock::now() < until) {
            for (const hgfhost::Input &input : list.inputs) {
                ++tries;
                const std::string got = openedBytes(input);
                inside += got == "inside";
                outside += got == "secret";
                skipped += got == "skipped";
            }
        }
        stop = true;
        swapper.join();
        if (swaps == 0) GTEST_SKIP() << "renameat2(RENAME_EXCHANGE) is not available here";
        EXPECT_EQ(outside, 0) << "of " << tries << " opens, " << swaps << " swaps";
        EXPECT_GT(inside, 0);
        EXPECT_GT(skipped, 0) << "the swapped link was never met";
    }
}

TEST(InputWalk, LinksInsideAreFollowedLinksOutsideAndFolderLinksAreNot) {
    TempDir dir;
    dir.write("tree/b.ch3", std::string("b"));
    dir.write("tree/a/x.ch3", std::string("x"));
    dir.write("outside.ch3", std::string("o"));
    const std::string tree = dir.path() + "/tree";
    ASSERT_EQ(::symlink("a/x.ch3", (tree + "/in.ch3").c_str()), 0);
    ASSERT_EQ(::symlink("../outside.ch3", (tree + "/out.ch3").c_str()), 0);
    ASSERT_EQ(::symlink("a", (tree + "/folder").c_str()), 0);
    hgfhost::InputList list = hgfhost::expandInputs({tree + "/"}, true);
    std::vector<std::string> paths;
    for (const hgfhost::Input &input : list.inputs) paths.push_back(input.path);
    EXPECT_EQ(paths, (std::vector<std::string>{tree + "/a/x.ch3", tree + "/b.ch3", tree + "/in.ch3"}));
    ASSERT_EQ(list.warnings.size(), 1u);
    EXPECT_NE(list.warnings[0].find(tree + "/out.ch3 leads to"), std::string::npos) << list.warnings[0];
    EXPECT_EQ(openedBytes(list.inputs[2]), "x");
}

// The names of a table of inputs, one folder each case.
TEST(OutputPlan, NamesKeepTheirRules) {
    struct Case {
        std::vector<std::string> files;
        bool sectionFiles;
        std::vector<std::string> stems;
    } cases[] = {
        {{"a.ch3", "b.ch3"}, true, {"a", "b"}},
        {{"a.ch3", "a.ch2"}, true, {"a.ch3", "a.ch2"}},
        {{"a.ch3", "a-2.ch3", "a-x.ch3"}, true, {"a.ch3", "a-2.ch3", "a-x"}},
        {{"a.ch3", "a-2.ch3"}, false, {"a", "a-2"}},
        {{"a-1-2.ch3", "a-1.ch3", "a.ch3"}, true, {"a-1-2.ch3", "a-1.ch3", "a.ch3"}},
    };
    for (const Case &c : cases) {
        std::vector<hgfhost::Input> inputs;
        for (const std::string &f : c.files) inputs.push_back({"/nowhere/" + f, "", "", true, false});
        hgfhost::OutputNaming naming;
        // SVG writes a file per section, PDF one file of pages.
        naming.extensions = {c.sectionFiles ? "svg" : "pdf"};
        hgfhost::Plan plan = hgfhost::planOutputs(inputs, naming);
        std::vector<std::string> stems;
        for (const hgfhost::PlannedInput &p : plan.inputs) stems.push_back(p.stem);
        EXPECT_EQ(stems, c.stems) << testing::PrintToString(c.files);
        EXPECT_TRUE(plan.errors.empty());
    }
}

}  // namespace
