// Damaged and partial files: convert, text and dump warn naming the file
// and what was missing, count them, and exit with status 4; identify --json
// carries the flag; a clean batch exits 0.
#include <gtest/gtest.h>

#include "convert_support.h"

namespace {

using namespace rtest;

// One bad input for the test: its bytes are saved under the name, beside a clean a.ch3, and the
// warning text must then appear in the output of convert, text and dump.
struct DamagedFile {
    const char *what;
    std::string name;
    hgfw::Bytes bytes;
    const char *warning;  // part of the warning
};

// The presentation relies on the test having saved a.ch3 in the same folder, so GONE.CH3 is its
// only missing chart.
std::vector<DamagedFile> damagedFiles() {
    hgfw::Bytes whole = redRectangleChart();
    // Only the tail is cut: the start stays intact, so the file is still taken for a chart that
    // ends early.
    hgfw::Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() - 6));
    hgfw::ChartWriter show;
    show.presentation();
    show.chartEntry("a.ch3");
    show.chartEntry("GONE.CH3");
    show.endRecord();
    return {
        {"a truncated chart", "cut.ch3", cut, "ends before"},
        {"a file holding only the signature", "four.ch3", {'H', 'G', 'B', '3'}, "ends before"},
        {"a presentation with a missing chart", "show.prs", show.bytes(), "\"GONE.CH3\": not found"},
    };
}

// Each bad file shares its command line with the clean chart, so status 4 shows that one bad input
// decides the result of the whole run.
TEST(Damage, WarnedCountedAndExitFour) {
    std::string dir = tempFolder("damage");
    save(redRectangleChart(), dir + "/a.ch3");
    std::string clean = quote(dir + "/a.ch3");
    for (const DamagedFile &f : damagedFiles()) {
        SCOPED_TRACE(f.what);
        std::string path = dir + "/" + f.name;
        save(f.bytes, path);
        std::string files = clean + " " + quote(path);
        for (const std::string &command :
             {"convert " + files + " -o " + quote(dir + "/out"), "text " + files, "dump --quiet " + files}) {
            SCOPED_TRACE(command);
            CommandResult r = run(quote(cli()) + " " + command + " 2>&1");
            EXPECT_EQ(r.status, 4) << r.out;
            EXPECT_NE(r.out.find("warning: " + path), std::string::npos) << r.out;
            EXPECT_NE(r.out.find(f.warning), std::string::npos) << r.out;
        }
        // Standard error is not merged here: -q must leave standard output empty while the status
        // still reports the damage.
        CommandResult summary = run(quote(cli()) + " convert -q " + files + " -o " + quote(dir + "/out"));
        EXPECT_EQ(summary.status, 4);
        EXPECT_EQ(summary.out, "");
        // With standard error dropped, the count has to come from standard output. It is 1 for two
        // inputs, as the clean chart is not counted.
        CommandResult counted = run(quote(cli()) + " convert " + files + " -o " + quote(dir + "/out") + " 2>/dev/null");
        EXPECT_NE(counted.out.find("; 1 damaged or partial"), std::string::npos) << counted.out;
        CommandResult json = run(quote(cli()) + " identify --json " + files);
        EXPECT_EQ(json.status, 4);
        EXPECT_NE(json.out.find("\"outcome\":\"clean\""), std::string::npos) << json.out;
        // Either word passes, since the cases differ in kind: cut bytes in two, a missing chart in
        // the third.
        EXPECT_TRUE(json.out.find("\"outcome\":\"damaged\"") != std::string::npos ||
                    json.out.find("\"outcome\":\"partial\"") != std::string::npos)
            << json.out;
        fs::remove(path);
    }
    // A clean batch: 0, and no word of damage.
    for (const std::string &command : {"convert " + clean + " -o " + quote(dir + "/out"), "text " + clean,
                                       "dump --quiet " + clean, "identify --json " + clean}) {
        // Both streams are merged, so the phrase on either one fails the check.
        CommandResult r = run(quote(cli()) + " " + command + " 2>&1");
        EXPECT_EQ(r.status, 0) << command << ": " << r.out;
        EXPECT_EQ(r.out.find("damaged or partial"), std::string::npos) << r.out;
    }
    fs::remove_all(dir);
}

}  // namespace
