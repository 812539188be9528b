// hgfilter convert's outputs: names planned for the whole run, -o, standard
// input and output, and what full disks, signals and closed outputs leave.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <thread>

#include "convert_support.h"

namespace {

using namespace rtest;

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The number in "N outputs written".
int outputsWritten(const std::string &out) {
    std::smatch m;
    if (!std::regex_search(out, m, std::regex("(\\d+) outputs written"))) return -1;
    return std::stoi(m[1]);
}

struct NamingCase {
    const char *what;
    std::vector<std::pair<std::string, bool>> files;  // path, two sections (else one)
    std::string args;                                 // $D is the folder
    std::string folder;                               // what is looked at, below $D
    std::vector<std::string> expected;                // the new files there
};

std::string expand(std::string s, const std::string &dir) {
    for (size_t at; (at = s.find("$D")) != std::string::npos;) s.replace(at, 2, quote(dir));
    return s;
}

// Every case writes as many files as it reports, none over another, and the
// same names on a second run.
TEST(ConvertOutputs, CollidingNamesGetDistinctOnes) {
    const NamingCase cases[] = {
        {"same name from two folders, and another extension",
         {{"a/chart.ch3", false}, {"b/chart.ch3", false}, {"b/chart.ch2", false}},
         "$D/a/chart.ch3 $D/b/chart.ch3 $D/b/chart.ch2 -o $D/out", "out",
         {"a/chart.svg", "b/chart.svg", "chart.svg"}},
        {"two stems in one folder", {{"x/a.ch3", false}, {"x/a.ch2", false}}, "$D/x/a.ch3 $D/x/a.ch2", "x",
         {"a.ch2.svg", "a.ch3.svg"}},
        {"a file of sections beside one named like a section",
         {{"x/two.ch3", true}, {"x/two-1.ch3", false}}, "$D/x/two.ch3 $D/x/two-1.ch3", "x",
         {"two-1.ch3.svg", "two.ch3-1.svg", "two.ch3-2.svg"}},
        {"-r over two trees", {{"t1/x.ch3", false}, {"t2/x.ch3", false}, {"t2/y.ch3", true}},
         "-r $D/t1 $D/t2 -o $D/out", "out", {"t1/x.svg", "t2/x.svg", "y-1.svg", "y-2.svg"}},
        {"-r keeps subfolders apart", {{"in/a.ch3", false}, {"in/sub/a.ch3", false}}, "-r $D/in -o $D/out",
         "out", {"a.svg", "sub/a.svg"}},
        {"PDF: sections need no suffix", {{"x/two.ch3", true}, {"x/two-1.ch3", false}},
         "--format pdf $D/x/two.ch3 $D/x/two-1.ch3", "x", {"two-1.pdf", "two.pdf"}},
    };
    for (const NamingCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = tempFolder("names");
        for (const auto &[path, two] : c.files) save(two ? twoCharts() : redRectangleChart(), dir + "/" + path);
        std::vector<std::string> before = fs::exists(dir + "/" + c.folder) ? tree(dir + "/" + c.folder)
                                                                            : std::vector<std::string>{};
        std::vector<std::string> expected = c.expected;
        expected.insert(expected.end(), before.begin(), before.end());
        std::sort(expected.begin(), expected.end());
        for (int round = 0; round < 2; ++round) {
            Outcome r = convert(expand(c.args, dir));
            EXPECT_EQ(r.status, 0) << r.out;
            EXPECT_EQ(tree(dir + "/" + c.folder), expected) << r.out;
            EXPECT_EQ(outputsWritten(r.out), static_cast<int>(c.expected.size())) << r.out;
        }
        fs::remove_all(dir);
    }
}

TEST(ConvertOutputs, AnInputIsNeverReplaced) {
    std::string dir = tempFolder("input");
    save(redRectangleChart(), dir + "/chart.svg");
    std::string original = slurp(dir + "/chart.svg");
    for (const std::string &args : {quote(dir + "/chart.svg"), quote(dir + "/chart.svg") + " -o " + quote(dir + "/chart.svg"),
                                    quote(dir + "/chart.svg") + " -o " + quote(dir)}) {
        SCOPED_TRACE(args);
        Outcome r = convert(args);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find("chart.svg"), std::string::npos) << r.out;
        EXPECT_EQ(slurp(dir + "/chart.svg"), original);
        EXPECT_EQ(tree(dir), std::vector<std::string>{"chart.svg"});
    }
    fs::remove_all(dir);
}

struct TargetCase {
    std::string args;  // $D is the folder; a.ch3 has one section, two.ch3 two
    int status;
    std::vector<std::string> files;  // what $D/out then holds
};

TEST(ConvertOutputs, OutputOptionMeansAFolderAFileOrAnError) {
    const TargetCase cases[] = {
        {"$D/a.ch3 -o $D/out/x.jpg", 2, {}},
        {"$D/a.ch3 $D/two.ch3 -o $D/out/x.svg", 2, {}},
        {"$D/a.ch3 $D/two.ch3 -o $D/out/x.png --format=png", 2, {}},
        {"$D/two.ch3 -o $D/out/x.svg", 1, {}},
        {"$D/two.ch3 -o $D/out/x.svg --section 2", 0, {"x.svg"}},
        {"$D/a.ch3 -o $D/out/x.svg --format png", 2, {}},  // the name says another format
        {"$D/a.ch3 -o $D/out/x.png --format svg", 2, {}},
        {"$D/a.ch3 -o $D/out/x.pdf --format pdf", 0, {"x.pdf"}},
        {"$D/a.ch3 -o $D/out/x.PNG", 0, {"x.PNG"}},
        {"$D/a.ch3 $D/two.ch3 -o $D/out/all.pdf", 0, {"all.pdf"}},
        {"$D/a.ch3 -o $D/out/", 0, {"a.svg"}},
        {"$D/two.ch3 --section=2- -o $D/out", 0, {"two-2.svg"}},
        {"$D/a.ch3 --format pdf --dpi 300 -o $D/out", 2, {}},
        {"$D/a.ch3 --width 10 --dpi 300 -o $D/out", 2, {}},
    };
    std::string dir = tempFolder("target");
    save(redRectangleChart(), dir + "/a.ch3");
    save(twoCharts(), dir + "/two.ch3");
    for (const TargetCase &c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(dir + "/out");
        Outcome r = convert(expand(c.args, dir));
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_EQ(fs::exists(dir + "/out") ? tree(dir + "/out") : std::vector<std::string>{}, c.files) << r.out;
        if (c.status == 0) {
            EXPECT_EQ(outputsWritten(r.out), static_cast<int>(c.files.size())) << r.out;
        }
    }
    fs::remove_all(dir);
}

// One PDF of several inputs: a page per section in input order, the title,
// and a bookmark per file and per section.
TEST(ConvertOutputs, OnePdfOfSeveralInputsHasTitleAndBookmarks) {
    if (std::string(HGF_PDFINFO).empty()) GTEST_SKIP() << "pdfinfo not installed";
    std::string dir = tempFolder("pdf");
    save(twoCharts(), dir + "/two.ch3");
    save(redRectangleChart(), dir + "/a.ch3");
    ASSERT_EQ(convert(quote(dir + "/two.ch3") + " " + quote(dir + "/a.ch3") + " -o " + quote(dir + "/book.pdf")).status, 0);
    CommandResult info = run(std::string(HGF_PDFINFO) + " " + quote(dir + "/book.pdf"));
    EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Title:           book"), std::string::npos) << info.out;
    // cairo writes the outline uncompressed: one entry per file (its base
    // name: no path of the machine goes into the document), one per section.
    std::string pdf = slurp(dir + "/book.pdf");
    for (const char *label : {"two.ch3", "Section 1: first", "Section 2: second", "a.ch3"})
        EXPECT_NE(pdf.find("/Title (" + std::string(label) + ")"), std::string::npos) << label;
    EXPECT_EQ(pdf.find(dir), std::string::npos);
    fs::remove_all(dir);
}

TEST(ConvertOutputs, StandardInputAndOutput) {
    std::string dir = tempFolder("stdio");
    save(redRectangleChart(), dir + "/a.ch3");
    save(twoCharts(), dir + "/two.ch3");
    std::string c = quote(cli());
    std::string a = quote(dir + "/a.ch3");
    if (!std::string(HGF_XMLLINT).empty()) {
        EXPECT_EQ(run("cat " + a + " | " + c + " convert - -o - --format svg | " + HGF_XMLLINT + " --noout -").status, 0);
        EXPECT_EQ(run("cat " + a + " | " + c + " convert - | " + HGF_XMLLINT + " --noout -").status, 0);
    }
    // A pipe named /dev/stdin, and standard input into a folder.
    EXPECT_EQ(run("cat " + a + " | " + c + " convert /dev/stdin -o " + quote(dir + "/out/p.png")).status, 0);
    EXPECT_EQ(loadPng(dir + "/out/p.png").width, 960);
    EXPECT_EQ(run("cat " + a + " | " + c + " convert - -o " + quote(dir + "/out")).status, 0);
    EXPECT_TRUE(fs::exists(dir + "/out/stdin.svg"));
    // One section only as SVG or PNG on standard output; PDF takes all.
    EXPECT_EQ(run(c + " convert " + quote(dir + "/two.ch3") + " -o - >/dev/null 2>&1").status, 1);
    CommandResult pdf = run(c + " convert " + quote(dir + "/two.ch3") + " " + a + " -o - --format pdf 2>/dev/null");
    EXPECT_EQ(pdf.status, 0);
    EXPECT_EQ(pdf.out.rfind("%PDF-", 0), 0u);
    // The files a chart on standard input names are looked for only under
    // --search-dir (bars.ch3 names its palette, OCEAN.PAL).
    std::string bars = quote(std::string(HGF_EXAMPLES) + "/bars.ch3");
    CommandResult alone = run("cat " + bars + " | " + c + " text - 2>&1 >/dev/null");
    EXPECT_NE(alone.out.find("standard input names \"OCEAN.PAL\": not found"), std::string::npos) << alone.out;
    CommandResult searched = run("cat " + bars + " | " + c + " text - --search-dir " + quote(HGF_EXAMPLES) + " 2>&1 >/dev/null");
    EXPECT_EQ(searched.out, "");
    // text, dump and identify read standard input too.
    EXPECT_EQ(run("cat " + a + " | " + c + " identify -").out, "standard input: " HGF_NAME_CHART3 "\n");
    EXPECT_EQ(run("cat " + a + " | " + c + " dump --quiet - | grep result").out, "result: complete\n");
    fs::remove_all(dir);
}

// Output sizes and the page colour, through the options.
TEST(ConvertOutputs, HeightAndBackground) {
    std::string dir = tempFolder("page");
    save(redRectangleChart(), dir + "/a.ch3");
    std::string a = quote(dir + "/a.ch3");
    ASSERT_EQ(convert(a + " --format=png --height=60 -o " + quote(dir + "/h.png")).status, 0);
    Image h = loadPng(dir + "/h.png");
    EXPECT_EQ(h.width, 100);
    EXPECT_EQ(h.height, 60);
    ASSERT_EQ(convert(a + " --width 200 --height 200 --background white -o " + quote(dir + "/box.png")).status, 0);
    Image box = loadPng(dir + "/box.png");
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 200);
    EXPECT_EQ(box.at(100, 10), kWhite);  // above the centred chart
    // Transparent: PNG colour type 6 (with alpha), SVG without a page rectangle.
    ASSERT_EQ(convert(a + " --background transparent -o " + quote(dir + "/t.png")).status, 0);
    EXPECT_EQ(static_cast<int>(slurp(dir + "/t.png").at(25)), 6);
    ASSERT_EQ(convert(a + " --background transparent -o " + quote(dir + "/t.svg")).status, 0);
    ASSERT_EQ(convert(a + " --background '#00f' -o " + quote(dir + "/b.svg")).status, 0);
    EXPECT_EQ(slurp(dir + "/t.svg").find("<rect"), std::string::npos);
    EXPECT_NE(slurp(dir + "/b.svg").find("<rect width=\"960\" height=\"576\" fill=\"#0000ff\""), std::string::npos);
    EXPECT_EQ(convert(a + " --background nocolour").status, 2);
    fs::remove_all(dir);
}

// Files beside the outputs that are not finished outputs: temporaries.
std::vector<std::string> hidden(const std::string &folder) {
    std::vector<std::string> found;
    for (const std::string &f : tree(folder))
        if (fs::path(f).filename().string()[0] == '.') found.push_back(f);
    return found;
}

// A file system that fills up part way (a file-size limit in the child,
// whose signal is ignored so that writes fail with EFBIG): never a success,
// never a partial file under the final name, never a temporary left, and
// the error names the file.
TEST(ConvertOutputs, FullDiskLeavesNoPartialOutput) {
    std::string dir = tempFolder("full");
    std::string in = std::string(HGF_EXAMPLES) + "/bars.ch3";
    // Limits in 512-byte blocks, around and below each format's full size
    // (the PDF is about 17 KB).
    for (const char *format : {"svg", "png", "pdf"}) {
        for (int blocks : {0, 1, 4, 8, 16, 24, 32}) {
            std::string out = dir + "/out";
            fs::remove_all(out);
            fs::create_directories(out);
            std::string name = out + "/two." + format;
            CommandResult r = run("trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; " + quote(cli()) +
                                  " convert " + quote(in) + " --format " + format + " -o " +
                                  quote(name) + " 2>&1");
            SCOPED_TRACE(std::string(format) + " " + std::to_string(blocks) + " blocks: " + r.out);
            if (r.status == 0) {
                // It fitted: then it is whole.
                std::string bytes = slurp(name);
                const std::string end = std::string(format) == "svg" ? "</svg>\n"
                                        : std::string(format) == "pdf" ? "%%EOF\n"
                                                                       : std::string("IEND\xAE\x42\x60\x82", 8);
                EXPECT_TRUE(bytes.size() >= end.size() && bytes.compare(bytes.size() - end.size(), end.size(), end) == 0);
                continue;
            }
            EXPECT_EQ(r.status, 1);
            EXPECT_FALSE(fs::exists(name));
            EXPECT_TRUE(hidden(out).empty());
            EXPECT_NE(r.out.find(name), std::string::npos);
        }
    }
    fs::remove_all(dir);
}

TEST(ConvertOutputs, WriteErrorsOnStandardOutputFail) {
    std::string dir = tempFolder("devfull");
    save(redRectangleChart(), dir + "/a.ch3");
    std::string a = quote(dir + "/a.ch3");
    for (const std::string &command : {"text " + a, "dump " + a, "dump --quiet --json " + a, "identify " + a,
                                       "convert " + a + " -o -", "convert " + a + " -o - --format pdf",
                                       std::string("--version"), std::string("--help")}) {
        SCOPED_TRACE(command);
        CommandResult r = run(quote(cli()) + " " + command + " 2>&1 >/dev/full");
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.out.find("cannot write to standard output"), std::string::npos) << r.out;
    }
    fs::remove_all(dir);
}

// A conversion stopped by a signal in mid-run leaves finished outputs and
// nothing else: no temporary, no partial file.
TEST(ConvertOutputs, SignalsLeaveNoTemporaries) {
    std::string dir = tempFolder("signal");
    for (int i = 0; i < 40; ++i) save(twoCharts(), dir + "/in/c" + std::to_string(i) + ".ch3");
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal);
        std::string out = dir + "/out";
        fs::remove_all(out);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string c = cli(), in = dir + "/in";
            // SIGINT reaches a shell's background child ignored; restore it.
            ::signal(SIGINT, SIG_DFL);
            ::execl(c.c_str(), c.c_str(), "convert", "-q", "-r", in.c_str(), "-o", out.c_str(), "--format", "png",
                    "--width", "3000", "-j", "2", static_cast<char *>(nullptr));
            _exit(127);
        }
        // Wait for the first output, then stop the run in the middle.
        for (int tries = 0; tries < 2000 && !(fs::exists(out) && !tree(out).empty()); ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ::kill(child, signal);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended before the signal";
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(hidden(out).empty());
        std::vector<std::string> written = tree(out);
        EXPECT_LT(written.size(), 80u);
        for (const std::string &f : written) EXPECT_EQ(loadPng(out + "/" + f).width, 3000) << f;
    }
    fs::remove_all(dir);
}

}  // namespace
