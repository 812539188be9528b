// What an output's name holds decides how the command writes it: a regular
// file is replaced whole, a device or a FIFO is written into and left what
// it was, a link is kept and its target written, a folder is refused; and
// no output ever replaces an input (the chart, or a file it names).
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <cstring>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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

bool isPng(const std::string &bytes) { return bytes.rfind("\x89PNG", 0) == 0; }

std::string text(const hgftest::Bytes &bytes) { return {bytes.begin(), bytes.end()}; }

// A 3.x chart of one rectangle, naming `palette` when given.
hgftest::Bytes chart(const std::string &palette = "") {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 400, 300});
    if (!palette.empty()) w.paletteReference(palette);
    w.group({0, 0, 400, 300});
    w.fillColour(hgfw::Colour::entry(4));
    w.rectangle(0, 0, 10, 10, 390, 290);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

hgftest::Bytes palette() {
    hgfw::ChartWriter w;
    w.paletteFile();
    for (int i = 0; i < 16; ++i) w.paletteEntry(static_cast<uint8_t>(i * 16), 0, 0);
    w.paletteEnd();
    return w.bytes();
}

// The commands that write one named output, with OUT for its name.
const std::vector<std::vector<std::string>> kWriters = {
    {"convert", "IN", "-o", "OUT", "--format", "png"},
    {"thumbnail", "-s", "32", "IN", "OUT"},
};

std::vector<std::string> command(const std::vector<std::string> &shape, const std::string &in,
                                 const std::string &out, bool verbose = false) {
    std::vector<std::string> argv = {cliPath()};
    if (verbose) argv.push_back("-v");
    for (const std::string &a : shape) argv.push_back(a == "IN" ? in : a == "OUT" ? out : a);
    return argv;
}

TEST(Outputs, ADeviceOrAFifoIsWrittenIntoAndStaysWhatItWas) {
    for (const auto &shape : kWriters) {
        SCOPED_TRACE(shape.front());
        TempDir dir;
        const std::string in = dir.write("a.ch3", chart());
        // A FIFO: the picture goes through it, the FIFO stays.
        const std::string fifo = dir.path() + "/pipe";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::string through;
        std::thread reader([&] { through = readAll(fifo); });
        hgftest::RunResult r = run(command(shape, in, fifo));
        reader.join();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isPng(through));
        struct stat info {};
        ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode));

        // A character device node (the null device's numbers), as root.
        const std::string node = dir.path() + "/null";
        if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            std::cout << "[ skipped  ] device node: mknod needs root here\n";
            continue;
        }
        r = run(command(shape, in, node));
        EXPECT_EQ(r.status, 0) << r.err;
        ASSERT_EQ(::lstat(node.c_str(), &info), 0);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        EXPECT_EQ(info.st_rdev, makedev(1, 3));
        // Nothing else appeared beside them (no temporary, no renamed file).
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  3);
    }
}

// Names in /dev that look like this command's temporaries.
size_t temporariesInDev() {
    size_t n = 0;
    for (const auto &e : std::filesystem::directory_iterator("/dev"))
        if (e.path().filename().string().find(".tmp-") != std::string::npos) ++n;
    return n;
}

// A name of one of the command's own descriptors is the stream the caller
// opened: written through it as "-" writes standard output (appended to a
// log opened for appending, at the offset of one that is not), never
// truncated, reopened or renamed over, with no temporary anywhere.
TEST(Outputs, ANameOfAnOpenDescriptorIsWrittenThroughIt) {
    const std::vector<std::vector<std::string>> shapes = {
        kWriters[0], kWriters[1], {"convert", "IN", "IN2", "--format", "pdf", "-o", "OUT"}};
    struct Case {
        const char *what;
        const char *out;     // the output's name; LINK: a link to /dev/stdout
        const char *script;  // CMD: the command; LOG: the log, which starts "LOG START"
        const char *error;   // "" when written
    } cases[] = {
        {"standard output appended to", "/dev/stdout", "CMD >> LOG", ""},
        {"standard output by its number", "/proc/self/fd/1", "CMD >> LOG", ""},
        {"standard output at its offset", "/dev/stdout", "{ cat LOG; CMD; } > LOG.new && mv LOG.new LOG", ""},
        {"a link to standard output", "LINK", "CMD >> LOG", ""},
        {"another descriptor appended to", "/dev/fd/3", "CMD 3>> LOG", ""},
        {"another descriptor through /proc", "/proc/self/fd/3", "CMD 3>> LOG", ""},
        {"another descriptor at its offset", "/dev/fd/3", "exec 3<> LOG; cat <&3 >/dev/null; CMD", ""},
        {"standard error", "/dev/stderr", "CMD 2>> LOG", ""},
        {"a descriptor not open", "/dev/fd/5", "CMD >> LOG 5>&-", "descriptor 5, which is not open; not written"},
        {"a descriptor only for reading", "/dev/stdin", "CMD < LOG", "not open for writing; not written"},
    };
    const size_t devBefore = temporariesInDev();
    for (const auto &shape : shapes) {
        for (const Case &c : cases) {
            SCOPED_TRACE(shape.front() + " " + shape.back() + ": " + c.what);
            TempDir dir;
            const std::string in = dir.write("a.ch3", chart());
            const std::string in2 = dir.write("b.ch3", chart());
            const std::string log = dir.write("log", std::string("LOG START\n"));
            const std::string link = dir.path() + "/to-stdout";
            ASSERT_EQ(::symlink("/dev/stdout", link.c_str()), 0);
            auto argvFor = [&](const std::string &out) {
                std::vector<std::string> argv = command(shape, in, out);
                for (std::string &a : argv)
                    if (a == "IN2") a = in2;
                return argv;
            };
            hgftest::RunResult expected = run(argvFor("-"));
            ASSERT_EQ(expected.status, 0) << expected.err;
            std::string cmd;
            for (const std::string &a : argvFor(std::string(c.out) == "LINK" ? link : c.out)) cmd += "'" + a + "' ";
            std::string script;
            for (const char *p = c.script; *p != '\0';) {
                if (std::strncmp(p, "CMD", 3) == 0) script += cmd;
                else if (std::strncmp(p, "LOG", 3) == 0) script += "'" + log + "'";
                else {
                    script += *p++;
                    continue;
                }
                p += 3;
            }
            struct stat before {};
            ASSERT_EQ(::stat(log.c_str(), &before), 0);
            hgftest::RunResult r = run({"/bin/sh", "-c", script});
            const std::string written = readAll(log);
            if (*c.error == '\0') {
                EXPECT_EQ(r.status, 0) << r.err;
                EXPECT_TRUE(written == "LOG START\n" + expected.out) << written.size();
            } else {
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
                EXPECT_EQ(written, "LOG START\n");
            }
            struct stat after {};
            ASSERT_EQ(::stat(log.c_str(), &after), 0);
            if (std::string(c.script).find("mv") == std::string::npos) {
                EXPECT_EQ(after.st_ino, before.st_ino);  // not renamed over
            }
            // Nothing beside the inputs, the log and the link.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                    std::filesystem::directory_iterator()),
                      4);
        }
    }
    EXPECT_EQ(temporariesInDev(), devBefore);

    // Several outputs never take turns at one stream: what "-" refuses
    // (two sections as one SVG) a descriptor's name refuses alike.
    TempDir dir;
    const std::string two = dir.write("two.ch3", readAll(HGF_TEST_EXAMPLES "/two-charts.ch3"));
    const std::string log = dir.write("log", std::string("LOG START\n"));
    for (const std::string out : {"- >>", "/dev/stdout >>", "/dev/fd/3 3>>"}) {
        SCOPED_TRACE(out);
        hgftest::RunResult r =
            run({"/bin/sh", "-c", "'" + cliPath() + "' convert '" + two + "' -o " + out + " '" + log + "'"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("has 2 sections to convert"), std::string::npos) << r.err;
    }
    EXPECT_EQ(readAll(log), "LOG START\n");
}

TEST(Outputs, ALinkIsKeptAndTheFileItLeadsToWritten) {
    for (const auto &shape : kWriters) {
        SCOPED_TRACE(shape.front());
        TempDir dir;
        const std::string in = dir.write("a.ch3", chart());
        dir.write("there/old.png", std::string("old"));
        const std::string link = dir.path() + "/out.png";
        ASSERT_EQ(::symlink("there/old.png", link.c_str()), 0);
        hgftest::RunResult r = run(command(shape, in, link, true));
        EXPECT_EQ(r.status, 0) << r.err;
        struct stat info {};
        ASSERT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode));
        EXPECT_TRUE(isPng(readAll(dir.path() + "/there/old.png")));
        EXPECT_NE(r.err.find("through the link " + link), std::string::npos) << r.err;

        // A dangling link: its target is made, and -v says so.
        const std::string dangling = dir.path() + "/new.png";
        ASSERT_EQ(::symlink("there/made.png", dangling.c_str()), 0);
        r = run(command(shape, in, dangling, true));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(isPng(readAll(dir.path() + "/there/made.png")));
        EXPECT_NE(r.err.find("made for the link " + dangling), std::string::npos) << r.err;
    }
}

TEST(Outputs, WhatIsNotOursIsRefusedBeforeAnyWork) {
    struct Case {
        const char *what;
        std::vector<std::string> args;  // IN: the chart; D: the folder
        const char *message;
        int status;
    } cases[] = {
        {"thumbnail over a folder", {"thumbnail", "-s", "32", "IN", "D/folder.png"}, "is a directory", 1},
        {"convert over a folder", {"convert", "D/b.ch3"}, "is a directory", 1},
        {"thumbnail over its input", {"thumbnail", "-s", "32", "IN", "IN"}, "it is the input", 1},
        {"thumbnail over a link to its input", {"thumbnail", "-s", "32", "IN", "D/link.png"}, "it is the input", 1},
        {"thumbnail into a name saying SVG", {"thumbnail", "-s", "32", "IN", "D/t.svg"}, "the name says svg", 2},
        {"convert into a name saying PNG", {"convert", "--format", "svg", "IN", "-o", "D/x.png"},
         "the name says png", 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string in = dir.write("a.ch3", chart());
        dir.mkdir("folder.png");
        dir.write("b.ch3", chart());
        dir.mkdir("b.svg");
        ASSERT_EQ(::symlink("a.ch3", (dir.path() + "/link.png").c_str()), 0);
        std::vector<std::string> argv = {cliPath()};
        for (std::string a : c.args) {
            if (a == "IN") a = in;
            else if (a.rfind("D/", 0) == 0) a = dir.path() + a.substr(1);
            argv.push_back(a);
        }
        hgftest::RunResult r = run(argv);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(readAll(in), text(chart()));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/t.svg"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/x.png"));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/folder.png"));
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() + "/b.svg"));
    }
}

// A chart whose palette is the name its own output takes: the palette
// opened for the chart is an input of the run and is not replaced.
TEST(Outputs, AFileTheChartNamesIsAnInputAndNotReplaced) {
    const std::string kept = text(palette());
    struct Case {
        const char *what;
        std::vector<std::string> shape;
        const char *named;  // the palette's name in the chart; the file is its lower case
    } cases[] = {
        {"convert beside it", {"convert", "IN"}, "C.SVG"},
        {"thumbnail", {"thumbnail", "-s", "32", "IN", "OUT"}, "P.PAL"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string in = dir.write("c.ch3", chart(c.named));
        std::string lower = c.named;
        for (char &ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        const std::string pal = dir.write(lower, kept);
        hgftest::RunResult r = run(command(c.shape, in, pal));
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find("not replaced"), std::string::npos) << r.err;
        EXPECT_EQ(readAll(pal), kept);
    }
}

// Of several inputs, one's output takes the name of a file another names:
// refused whichever is read first, one worker or several.
TEST(Outputs, AFileAnotherInputNamesIsNotReplaced) {
    const std::string kept = text(palette());
    for (const std::vector<std::string> &order : {std::vector<std::string>{"a.ch3", "b.ch3"}, {"b.ch3", "a.ch3"}}) {
        for (const char *jobs : {"1", "4"}) {
            SCOPED_TRACE(order.front() + std::string(" first, -j ") + jobs);
            TempDir dir;
            dir.write("a.ch3", chart());
            dir.write("b.ch3", chart("A.SVG"));
            const std::string pal = dir.write("a.svg", kept);
            std::vector<std::string> argv = {cliPath(), "convert", "-j", jobs};
            for (const std::string &name : order) argv.push_back(dir.path() + "/" + name);
            hgftest::RunResult r = run(argv);
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("a.svg: a chart read names it (it is an input); not replaced"), std::string::npos)
                << r.err;
            EXPECT_EQ(readAll(pal), kept);
            EXPECT_TRUE(std::filesystem::exists(dir.path() + "/b.svg"));
        }
    }
}

TEST(Outputs, AThumbnailToStandardOutput) {
    TempDir dir;
    const std::string in = dir.write("a.ch3", chart());
    hgftest::RunResult r = run({cliPath(), "thumbnail", "-s", "32", in, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(isPng(r.out));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
              1);
}

// Runs argv with standard output a pipe whose reader has already gone;
// true when it ended as SIGPIPE ends a process, with nothing on stderr.
bool stopsAsIfByPipeSignal(const std::vector<std::string> &argv, const std::string &errFile) {
    int ends[2];
    if (::pipe(ends) != 0) return false;
    ::close(ends[0]);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(ends[1], STDOUT_FILENO);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        std::vector<char *> args;
        for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(ends[1]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE && readAll(errFile).empty();
}

// A reader that goes away ends the command quietly, as SIGPIPE ends the
// tools it is piped with; a full disk stays an error.
TEST(Outputs, AClosedPipeStopsQuietlyAFullDiskIsAnError) {
    TempDir dir;
    const std::string in = dir.write("a.ch3", chart());
    const std::string err = dir.path() + "/err";
    const std::vector<std::vector<std::string>> commands = {
        {cliPath(), "dump", in}, {cliPath(), "text", in}, {cliPath(), "thumbnail", "-s", "64", in, "-"},
        {cliPath(), "convert", "--format", "png", in, "-o", "-"}};
    for (const std::vector<std::string> &argv : commands) {
        SCOPED_TRACE(argv[1]);
        EXPECT_TRUE(stopsAsIfByPipeSignal(argv, err)) << readAll(err);
    }
    hgftest::RunResult r = run({"/bin/sh", "-c", "'" + cliPath() + "' dump " + in + " > /dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write to standard output"), std::string::npos) << r.err;
}

}  // namespace
