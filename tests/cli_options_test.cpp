// The command line: GNU option syntax, options on every command, and the
// man page and shell completion that describe them.
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using hgftest::cliPath;
using hgftest::run;
using hgftest::TempDir;

hgftest::Bytes chart3() {
    return hgftest::ChartBytes::start("HGB3").record(516, hgftest::words({0, 0, 100, 100})).record(1).bytes;
}

std::string slurp(const std::string &path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The same request spelled in the ways GNU tools accept.
TEST(Options, GnuSpellingsMeanTheSame) {
    TempDir dir;
    std::string a = dir.write("a.ch3", chart3());
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"identify", a, "--json"}, 0},
        {{"--json", "identify", a}, 0},
        {{"identify", "-q", "-r", a}, 0},
        {{"identify", "--", "--json"}, 1},  // a file named --json: not found
        {{"identify", "--json"}, 2},        // no file
        {{"dump", "--max-reads=5", "-q", a}, 0},
        {{"dump", "--max-reads", "5", a, "-v"}, 0},
        {{"text", "--section=1", a, "--search-dir=" + dir.path()}, 0},
        {{"text", "--section", "1-", "-rv", a}, 0},
        {{"identify", a, "--json", "--", "-q"}, 1},  // after --, -q is a file name
    };
    for (const Case &c : cases) {
        std::vector<std::string> argv = {cliPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        hgftest::RunResult r = run(argv);
        std::string shown;
        for (const std::string &s : c.args) shown += s + " ";
        EXPECT_EQ(r.status, c.status) << shown << r.err;
    }
}

// -r and --section go with every command; a folder found below gives only
// its charts.
TEST(Options, RecursiveAndSectionsOnEveryCommand) {
    TempDir dir;
    dir.write("tree/a.ch3", chart3());
    dir.write("tree/sub/b.ch3", chart3());
    dir.write("tree/notes.txt", std::string("not a chart"));
    hgftest::RunResult identify = run({cliPath(), "identify", "-r", dir.path() + "/tree"});
    EXPECT_EQ(identify.status, 0) << identify.err;
    EXPECT_EQ(identify.out, dir.path() + "/tree/a.ch3: " HGF_NAME_CHART3 "\n" + dir.path() +
                                "/tree/sub/b.ch3: " HGF_NAME_CHART3 "\n");
    hgftest::RunResult dump = run({cliPath(), "dump", "-q", "-r", dir.path() + "/tree"});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find("file: " + dir.path() + "/tree/sub/b.ch3"), std::string::npos) << dump.out;
    EXPECT_EQ(dump.out.find("notes.txt"), std::string::npos);
    hgftest::RunResult none = run({cliPath(), "text", "--section", "2", dir.path() + "/tree/a.ch3"});
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.status, 1);
    hgftest::RunResult noSection = run({cliPath(), "identify", "--section=2,4-", dir.path() + "/tree/a.ch3"});
    EXPECT_EQ(noSection.status, 1);
    EXPECT_NE(noSection.err.find("a.ch3: no section 2,4- (it has 1)"), std::string::npos) << noSection.err;
    hgftest::RunResult first = run({cliPath(), "text", "--section", "1", dir.path() + "/tree/a.ch3"});
    EXPECT_EQ(first.out, dir.path() + "/tree/a.ch3, section 1:\n");
}

// Every long option of --help is in the man page and the bash completion,
// and both are installed.
TEST(Options, ManPageAndCompletionKnowEveryOption) {
    hgftest::RunResult help = run({cliPath(), "--help"});
    ASSERT_EQ(help.status, 0);
    std::set<std::string> options;
    std::regex longOption("--[a-z][a-z-]+");
    for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), longOption); it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    EXPECT_GE(options.size(), 18u);
    std::string man = slurp(std::string(HGF_TEST_CLI_DATA) + "/hgfilter.1");
    std::string completion = slurp(std::string(HGF_TEST_CLI_DATA) + "/hgfilter.bash-completion");
    // roff writes a hyphen in an option as \-.
    for (const std::string &option : options) {
        std::string roff = std::regex_replace(option, std::regex("-"), "\\-");
        EXPECT_NE(man.find(roff), std::string::npos) << option << " missing from the man page";
        EXPECT_NE(completion.find(option), std::string::npos) << option << " missing from the completion";
    }
    for (const char *status : {".B 0", ".B 1", ".B 2", ".B 3", ".B 4"})
        EXPECT_NE(man.find(status), std::string::npos) << status;
    EXPECT_EQ(run({"/bin/bash", "-n", std::string(HGF_TEST_CLI_DATA) + "/hgfilter.bash-completion"}).status, 0);
}

}  // namespace
