// The hgfilter command: identify, its messages and exit statuses, and the
// dump's ends on bad input.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using hgftest::Bytes;
using hgftest::cliPath;
using hgftest::run;
using hgftest::TempDir;

bool contains(const std::string &text, const std::string &part) {
    return text.find(part) != std::string::npos;
}

// The small whole chart that most tests here start from: a signature, one record 516 with four
// words, and record 1, which ends the data. Tests that need a faulty file cut this one short or
// leave out record 1, so a change here also moves what the truncation and quiet summary tests
// expect.
Bytes chart3() {
    return hgftest::ChartBytes::start("HGB3")
        .record(516, hgftest::words({0, 0, 100, 100}))
        .record(1)
        .bytes;
}

TEST(Identify, NamesTheFormatOfEachFile) {
    TempDir dir;
    std::string a = dir.write("a.ch3", chart3());
    std::string b = dir.write("b.ch2", std::string("Falc\0\0\4\0\0\0\0\0", 12));
    std::string c = dir.write("c.shw", std::string("HGB1\1\0\0\0", 8));
    hgftest::RunResult r = run({cliPath(), "-q", "identify", a, b, c});
    // The 2.x chart ends before its end record: damaged.  The presentation
    // lists no chart: failed.
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, a + ": " HGF_NAME_CHART3 "\n" + b + ": " HGF_NAME_CHART2 ", damaged\n" + c +
                         ": " HGF_NAME_PRESENTATION "\n");
    EXPECT_EQ(r.err, "hgfilter: error: " + c + ": the presentation lists no chart that could be opened\n");
}

TEST(Identify, JsonTellsTypeSectionsNamedFilesAndDamage) {
    struct Case {
        std::string path;
        int status;                      // 4: damaged or partial
        std::vector<std::string> parts;  // each found in the file's line
    };
    TempDir dir;
    const std::string examples = HGF_TEST_EXAMPLES;
    Bytes cutShort = chart3();
    cutShort.resize(cutShort.size() - 4);  // the end record gone
    const Case cases[] = {
        {examples + "/bars.ch3", 0,
         {"\"mimeType\":\"application/x-hgfilter-chart3\",\"sections\":1,",
          "\"files\":[{\"name\":\"OCEAN.PAL\",\"fate\":\"opened\",\"role\":\"palette\",\"path\":\"" + examples +
              "/ocean.pal\"}],\"outcome\":\"clean\",\"reasons\":[]}"}},
        {examples + "/two-charts.ch3", 0,
         {"\"mimeType\":\"application/x-hgfilter-chart3\",\"sections\":2,\"files\":[],\"outcome\":\"clean\""}},
        {examples + "/bullets.ch2", 0, {"\"mimeType\":\"application/x-hgfilter-chart2\",\"sections\":1,"}},
        // Three of its four charts are there, one found in other case;
        // each name once, however often the filter asked for it.  The
        // missing chart makes it partial.
        {examples + "/slides.prs", 4,
         {"\"mimeType\":\"application/x-hgfilter-presentation\",\"sections\":3,",
          "{\"name\":\"C:\\\\HG\\\\CHARTS\\\\BULLETS.CH2\",\"fate\":\"opened\",\"role\":\"chart\",\"path\":\"" + examples +
              "/bullets.ch2\"},{\"name\":\"bars.ch3\",\"fate\":\"opened\"",
          "{\"name\":\"C:\\\\HG\\\\CHARTS\\\\MISSING.CH2\",\"fate\":\"not found\",\"role\":\"chart\",\"reason\":",
          "\"outcome\":\"partial\",\"reasons\":[{\"kind\":\"chart missing\""}},
        {dir.write("none.prs", std::string("HGB1\1\0\0\0", 8)), 1,
         {"\"mimeType\":\"application/x-hgfilter-presentation\",\"sections\":0,",
          "\"outcome\":\"failed\",\"reasons\":[{\"kind\":\"no chart\""}},
        {dir.write("cut.ch3", cutShort), 4,
         {"\"sections\":1,\"files\":[],\"outcome\":\"damaged\",\"reasons\":[{\"kind\":\"data ends early\""}},
    };
    for (const Case &c : cases) {
        hgftest::RunResult r = run({cliPath(), "identify", "--json", c.path});
        EXPECT_EQ(r.status, c.status) << c.path << ": " << r.err;
        for (const std::string &part : c.parts) EXPECT_TRUE(contains(r.out, part)) << part << "\n" << r.out;
        EXPECT_EQ(r.out.find("OCEAN.PAL", r.out.find("OCEAN.PAL") + 1), std::string::npos) << r.out;
    }
}

// The description serves twice: as the file's name, with .bin added, and as the label of a failed
// check.
struct BadFile {
    const char *description;
    Bytes bytes;
};

// Each bad file is named after a good one, which shows that one refusal sets the exit status to 1
// for the whole run while the good file is still listed.
TEST(Identify, SaysWhichFilesItDoesNotReadAndExitsOne) {
    TempDir dir;
    std::string good = dir.write("good.ch3", chart3());
    // The cases sit just outside what is accepted: no bytes at all, a signature one byte short,
    // and the right letters in the wrong case, since the signature is matched exactly.
    for (const BadFile &f : {BadFile{"empty", {}}, BadFile{"three bytes", {'H', 'G', 'B'}},
                             BadFile{"lower case", {'h', 'g', 'b', '3', 0, 0, 0, 0}}}) {
        std::string path = dir.write(std::string(f.description) + ".bin", f.bytes);
        hgftest::RunResult r = run({cliPath(), "identify", good, path});
        EXPECT_EQ(r.status, 1) << f.description;
        EXPECT_TRUE(contains(r.out, path + ": not a chart file the filter reads\n"))
            << f.description << ": " << r.out;
        EXPECT_TRUE(contains(r.out, good + ": " HGF_NAME_CHART3)) << f.description;
    }
}

// Two failing arguments in one run: the message about the second shows that the command goes on
// after the first. Failures to open go to standard error only, unlike an unknown format, which is
// reported on standard output.
TEST(Identify, ExplainsFilesItCannotOpen) {
    TempDir dir;
    std::string folder = dir.mkdir("folder.ch3");
    std::string missing = dir.path() + "/missing.ch3";
    hgftest::RunResult r = run({cliPath(), "identify", folder, missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(contains(r.err, folder + ": is a directory")) << r.err;
    EXPECT_TRUE(contains(r.err, missing + ": No such file or directory")) << r.err;
}

TEST(Identify, RefusesAFileTooLargeToAddress) {
    // Offsets are 32-bit: a file one byte longer than the last offset names
    // cannot be read whole, and is refused at once (sparse, so no disk).
    TempDir dir;
    std::string huge = dir.write("huge.ch3", chart3());
    // The shift is done in off_t because shifting a plain int by 32 is undefined. It gives
    // 4294967296 bytes, one more than the largest 32-bit value, 4294967295. If the file could not
    // be extended it would stay a readable chart, so the test stops here.
    ASSERT_EQ(::truncate(huge.c_str(), (off_t{1} << 32)), 0);
    hgftest::RunResult r = run({cliPath(), "identify", huge});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, huge + ": too large to read")) << r.err;
}

TEST(Identify, RefusesAFifoAtOnce) {
    // Opening a FIFO for reading waits for a writer; the command must not.
    // The run is bounded, so a command that waited fails here, not hangs.
    TempDir dir;
    const std::string fifo = dir.path() + "/pipe.ch3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // When the time runs out, timeout exits with 124, so the check for status 1 tells a refusal
    // from a command that was still waiting.
    hgftest::RunResult r = run({"/usr/bin/timeout", "10", cliPath(), "identify", fifo});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, fifo + ": not a regular file")) << r.err;
}

// Names reach the terminal in printable form: control characters (C0, DEL,
// C1) and bytes that are not UTF-8 as \xNN, in listings and in messages.
TEST(Identify, NamesAreShownPrintable) {
    TempDir dir;
    // The literal is split before the c because a hex escape takes every hex digit that follows:
    // \x9bc would be read as one escape. The name holds ESC, a C1 control in its two-byte UTF-8
    // form, DEL, a lone \xff, which is never valid UTF-8, and a valid two-byte letter that must
    // come through unchanged.
    const std::string raw = "a\x1b[2Jb\xc2\x9b" "c\x7f\xff\xc3\xa9.ch3";
    const std::string shown = "a\\x1b[2Jb\\xc2\\x9b" "c\\x7f\\xff\xc3\xa9.ch3";
    std::string chart = dir.write(raw, chart3());
    // The newline must come out as \x0a, or a single file name could spread its message over two
    // lines.
    std::string missing = dir.path() + "/gone\n" + raw;
    hgftest::RunResult r = run({cliPath(), "identify", chart, missing});
    EXPECT_EQ(r.out, dir.path() + "/" + shown + ": " HGF_NAME_CHART3 "\n");
    EXPECT_TRUE(contains(r.err, dir.path() + "/gone\\x0a" + shown + ": No such file")) << r.err;
    // The cast matters where char is signed: the bytes of the accented letter would be negative
    // there and count as below 0x20. Newline is exempt because it ends the output lines.
    for (const std::string &text : {r.out, r.err})
        for (char c : text) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n') << text;
}

// A line break in a file's name cannot forge a line of `text` or `dump`:
// every name they print is in printable form.
TEST(Command, NamesWithALineBreakStayOnTheirLine) {
    TempDir dir;
    const std::string forged = dir.write("a.ch3\nb.ch3, section 1:", chart3());
    const std::string other = dir.write("c.ch3", chart3());
    const std::string shown = dir.path() + "/a.ch3\\x0ab.ch3, section 1:";
    const struct {
        std::vector<std::string> args;
        std::string line;  // the line that names the file
    } cases[] = {
        {{"text", forged}, shown + ", section 1:"},
        {{"dump", "--quiet", forged}, "file: " + shown},
        {{"dump", forged, other}, "file " + shown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> argv{cliPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        hgftest::RunResult r = run(argv);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(contains("\n" + r.out, "\n" + c.line + "\n")) << r.out;
        EXPECT_FALSE(contains("\n" + r.out, "\nb.ch3")) << r.out;
    }
}

TEST(Identify, ExplainsAFileItMayNotRead) {
    // Root reads any file whatever its mode, so as root the command is run
    // as the user nobody (65534); when that is not possible the case is
    // skipped rather than passed.
    TempDir dir;
    std::string locked = dir.write("locked.ch3", chart3());
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    int asUser = ::geteuid() == 0 ? 65534 : -1;
    hgftest::RunResult r = run({cliPath(), "--filter", hgftest::filterPath(), "identify", locked}, asUser);
    // Status 3 is the command's own answer when the filter cannot be loaded; 126 and 127 are the
    // usual codes for a program that cannot be run or found. They lead to a skip only after a
    // change of user; for an ordinary user they fail the test below.
    if (asUser >= 0 && (r.status == 126 || r.status == 127 || r.status == 3))
        GTEST_SKIP() << "running as root and the command cannot run as nobody: " << r.err;
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(contains(r.err, locked + ": Permission denied")) << r.err;
}

TEST(Command, EveryWalkFailsAChartItMayNotRead) {
    // A chart found under -r that cannot be read fails the run in every
    // command, beside one that reads; as in the case above, as root the
    // command is run as nobody, or the case is skipped.
    TempDir dir;
    const std::string tree = dir.path() + "/tree";
    ASSERT_EQ(::mkdir(tree.c_str(), 0777), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    dir.write("tree/good.ch3", chart3());
    std::string locked = dir.write("tree/locked.ch3", chart3());
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const std::string out = dir.path() + "/out";
    ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
    int asUser = ::geteuid() == 0 ? 65534 : -1;
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"identify", "-r", tree}, {"text", "-r", tree}, {"dump", "-q", "-r", tree},
          {"convert", "-r", tree, "-o", out}}) {
        std::vector<std::string> argv = {cliPath(), "--filter", hgftest::filterPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        hgftest::RunResult r = run(argv, asUser);
        if (asUser >= 0 && (r.status == 126 || r.status == 127 || r.status == 3))
            GTEST_SKIP() << "running as root and the command cannot run as nobody: " << r.err;
        EXPECT_EQ(r.status, 1) << args[0] << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "Permission denied")) << args[0] << ": " << r.err;
    }
}

TEST(Identify, ReportsAReadErrorAsSuch) {
    // /proc/self/mem opens as a regular file, but reading its offset 0 fails.
    hgftest::RunResult r = run({cliPath(), "identify", "/proc/self/mem"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "/proc/self/mem: read failed")) << r.err;
}

TEST(Command, UsageErrorsExitTwo) {
    // The first element is spelled out as a vector because the list's element type is deduced from
    // it; nested braces alone have no type. The cases cover missing and unknown words, options
    // that belong to another command, values out of range (sections count from 1, and 2-1 runs
    // backwards), an option without its value, and standard input named twice. The test creates
    // none of the files, so status 2 rather than 1 shows that the arguments are judged first.
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{}, {"identify"}, {"frobnicate", "x"}, {"identify", "--bogus", "x"},
          {"dump"}, {"dump", "a", "--width", "5"}, {"dump", "a", "--max-reads", "0"},
          {"identify", "--search-dir", "d", "x"}, {"identify", "x", "--section", "0"},
          {"text", "x", "--section=2-1"}, {"convert", "x", "--format"}, {"dump", "-", "-"}}) {
        std::vector<std::string> argv = {cliPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        hgftest::RunResult r = run(argv);
        EXPECT_EQ(r.status, 2) << (args.empty() ? "(none)" : args[0]);
        EXPECT_TRUE(contains(r.err, "Usage:")) << r.err;
    }
}

TEST(Command, HelpAndVersion) {
    hgftest::RunResult help = run({cliPath(), "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(contains(help.out, "identify FILE..."));
    hgftest::RunResult version = run({cliPath(), "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_TRUE(contains(version.out, "hgfilter " HGF_TEST_VERSION)) << version.out;
}

TEST(Command, SaysWhenTheFilterCannotBeLoaded) {
    hgftest::RunResult r = run({cliPath(), "--filter", "/nonexistent/libhgfilter.so", "identify", "x"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(contains(r.err, "/nonexistent/libhgfilter.so")) << r.err;
}

TEST(Dump, EndsGarbageAndTruncatedFilesWithAClearMessage) {
    TempDir dir;
    std::string garbage = dir.write("garbage.ch3", Bytes{0x13, 0x37, 0x00, 0xFF, 0x42});
    hgftest::RunResult g = run({cliPath(), "dump", garbage});
    EXPECT_EQ(g.status, 1);
    EXPECT_TRUE(contains(g.err, garbage + ": not a chart file the filter reads")) << g.err;

    Bytes truncated = chart3();
    truncated.resize(15);
    std::string cut = dir.write("cut.ch3", truncated);
    hgftest::RunResult t = run({cliPath(), "dump", cut});
    // Read as far as it goes, and said to be damaged (status 4).
    EXPECT_EQ(t.status, 4) << t.err;
    EXPECT_TRUE(contains(t.out, "section-start type=6\n"));
    // The section is still closed with the break 2 that a whole chart gets; the result word and
    // the exit status carry the difference.
    EXPECT_TRUE(contains(t.out, "break 2\nend sections=1 read-calls=1 result=damaged\n")) << t.out;
    EXPECT_TRUE(contains(t.err, "warning: " + cut + ": damaged: the data ends before")) << t.err;
}

TEST(Dump, HittingTheReadCallBoundIsAnError) {
    TempDir dir;
    // The data ends inside a group: a second read call is needed.
    std::string open = dir.write("open.ch3", hgftest::ChartBytes::start("HGB3")
                                                 .record(516, hgftest::words({0, 0, 100, 100}))
                                                 .record(612, hgftest::words({10, 20, 110, 220, 0, 0, 0, 0}))
                                                 .bytes);
    hgftest::RunResult r = run({cliPath(), "dump", open, "--max-reads", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "gave up after 1 read calls")) << r.err;
    // Without the bound it reads to the end of the data, which ends
    // before the end record: damaged.
    hgftest::RunResult ok = run({cliPath(), "dump", open});
    EXPECT_EQ(ok.status, 4) << ok.err;
}

TEST(Dump, JsonLinesAndQuietSummary) {
    TempDir dir;
    std::string path = dir.write("a.ch3", chart3());
    hgftest::RunResult json = run({cliPath(), "dump", "--json", path});
    EXPECT_EQ(json.status, 0);
    size_t lines = 0;
    for (size_t at = 0; at < json.out.size();) {
        size_t end = json.out.find('\n', at);
        // This has to stop the test: with no newline found, end + 1 would wrap to 0 and the loop
        // would start over without end.
        ASSERT_NE(end, std::string::npos);
        std::string line = json.out.substr(at, end - at);
        EXPECT_EQ(line.front(), '{');
        EXPECT_EQ(line.back(), '}');
        at = end + 1;
        ++lines;
    }
    // The quiet summary below counts 64 palette entries for the same chart, so the full dump must
    // hold more lines than that.
    EXPECT_GT(lines, 64u);
    EXPECT_TRUE(contains(json.out, "{\"seq\":1,\"call\":\"section-start\",\"routine\":26,\"sectionType\":6}\n"));

    hgftest::RunResult quiet = run({cliPath(), "dump", "--quiet", path});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_TRUE(contains(quiet.out, "sections: 1\n")) << quiet.out;
    EXPECT_TRUE(contains(quiet.out, "palette entries: 64\n")) << quiet.out;
    EXPECT_TRUE(contains(quiet.out, "breaks: 2 x1\n")) << quiet.out;
    EXPECT_TRUE(contains(quiet.out, "result: complete")) << quiet.out;
}

TEST(Dump, ShowsSiblingRequestsAndWarnsAboutRefusedNames) {
    TempDir dir;
    Bytes body = hgftest::words({2, 0});
    std::string name = "..\\..\\secret.pal";
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    std::string chart = dir.write("c.ch3", hgftest::ChartBytes::start("HGB3")
                                               .record(516, hgftest::words({0, 0, 100, 100}))
                                               .record(404, body)
                                               .record(1)
                                               .bytes);
    hgftest::RunResult r = run({cliPath(), "dump", chart});
    // The built-in palette was drawn for the one named: partial.
    EXPECT_EQ(r.status, 4) << r.err;
    EXPECT_TRUE(contains(r.out, "sibling code=9 name=\"secret.pal\": not found")) << r.out;
    // A palette name loses its directory part before it is asked for, so
    // the warning names the bare name, once.
    const std::string warning = "warning: " + chart + " names \"secret.pal\": not found";
    EXPECT_TRUE(contains(r.err, warning)) << r.err;
    EXPECT_EQ(r.err.find("warning", r.err.find(warning) + 1), std::string::npos) << r.err;
}

// Builds a presentation with one record 404 for each name, in the order given, and the end record
// last.
Bytes presentation(std::initializer_list<std::string> names) {
    hgftest::ChartBytes p = hgftest::ChartBytes::start("HGB1");
    for (const std::string &name : names) {
        Bytes body = hgftest::words({20, 0});
        body.insert(body.end(), name.begin(), name.end());
        body.push_back(0);
        p.record(404, body);
    }
    return p.record(1).bytes;
}

TEST(Dump, PresentationWarnsAboutEachMissingChartByItsEntry) {
    TempDir dir;
    dir.write("here.ch3", chart3());
    // The entry HERE.CH3 has to find here.ch3 beside the presentation, so the lookup cannot depend
    // on case.
    std::string show = dir.write("show.shw", presentation({"C:\\CHARTS\\GONE.CH3", "HERE.CH3"}));
    hgftest::RunResult r = run({cliPath(), "dump", "--quiet", show});
    EXPECT_EQ(r.status, 4) << r.err;  // partial
    EXPECT_TRUE(contains(r.out, "result: partial")) << r.out;
    // The message doubles each backslash, and the literal doubles it again, hence four here for
    // one in the entry. Unlike a palette name, a chart entry is reported with its directory part.
    EXPECT_TRUE(contains(r.err, "warning: " + show + " names \"C:\\\\CHARTS\\\\GONE.CH3\": not found"))
        << r.err;
    EXPECT_FALSE(contains(r.err, "HERE.CH3")) << r.err;
}

TEST(Dump, PresentationWithoutAnyChartIsAnError) {
    TempDir dir;
    std::string show = dir.write("show.shw", presentation({"GONE.CH3", "ALSO.CH2"}));
    hgftest::RunResult r = run({cliPath(), "dump", "--quiet", show});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(contains(r.err, "error: " + show + ": the presentation lists no chart that could be opened"))
        << r.err;
    // The list is searched twice; each missing name is one warning.
    auto times = [&](const std::string &what) {
        size_t n = 0;
        for (size_t at = r.err.find(what); at != std::string::npos; at = r.err.find(what, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(times("names \"GONE.CH3\": not found"), 1u) << r.err;
    EXPECT_EQ(times("names \"ALSO.CH2\": not found"), 1u) << r.err;
}

TEST(Dump, SectionsAreNumberedByTheirPlaceInThePresentationsList) {
    TempDir dir;
    dir.write("A.CH3", chart3());
    dir.write("B.CH3", chart3());
    std::string show = dir.write("show.shw", presentation({"GONE.CH3", "A.CH3", "NOPE.CH3", "B.CH3"}));
    struct Case {
        const char *sections;
        bool a, b;
    };
    for (const Case &c : {Case{"2", true, false}, Case{"4", false, true}, Case{"2,4", true, true},
                          Case{"1", false, false}, Case{"3", false, false}}) {
        hgftest::RunResult r = run({cliPath(), "dump", show, "--section", c.sections});
        // A gap is no section (AGapInThePresentationsNumbersIsNoSection).
        EXPECT_EQ(r.status, c.a || c.b ? 4 : 1) << c.sections << ": " << r.err;
        EXPECT_EQ(contains(r.out, "section-name \"A.CH3\""), c.a) << c.sections << ":\n" << r.out;
        EXPECT_EQ(contains(r.out, "section-name \"B.CH3\""), c.b) << c.sections << ":\n" << r.out;
        // A section's search for its chart is its own.
        EXPECT_EQ(contains(r.out, "name=\"GONE.CH3\""), c.a) << c.sections << ":\n" << r.out;
        EXPECT_EQ(contains(r.out, "section-header"), c.a || c.b) << c.sections << ":\n" << r.out;
    }
}

// A section that is a gap in a presentation's numbers is not there: every
// command says so, counting the numbers the presentation has.
TEST(Command, AGapInThePresentationsNumbersIsNoSection) {
    TempDir dir;
    dir.write("A.CH3", chart3());
    std::string show = dir.write("show.shw", presentation({"GONE.CH3", "A.CH3", "NOPE.CH3", "A.CH3"}));
    for (const std::string command : {"identify", "text", "convert", "dump"}) {
        std::vector<std::string> argv = {cliPath(), command, show, "--section", "3"};
        if (command == "convert") argv.insert(argv.end(), {"-o", dir.path() + "/out"});
        hgftest::RunResult r = run(argv);
        EXPECT_EQ(r.status, 1) << command << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "no section 3")) << command << ": " << r.err;
        EXPECT_TRUE(contains(r.err, "(it has 4)")) << command << ": " << r.err;
    }
}

}  // namespace
