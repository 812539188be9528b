// The same input gives the same bytes: every example converted to every
// format from two folders, on two runs, and with SOURCE_DATE_EPOCH; no
// folder of the machine and no time of the run goes into an output.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const char *const kFormats[] = {"svg", "png", "pdf", "odg", "fodg"};

// Every output of `--format F -o OUT/F` of every chart in `folder`, by
// format and name.
std::map<std::string, std::string> convertAll(const std::string &folder, const std::string &out) {
    std::map<std::string, std::string> outputs;
    std::vector<std::string> inputs;
    for (const auto &entry : fs::directory_iterator(folder))
        if (entry.path().extension() != ".pal") inputs.push_back(entry.path().string());
    EXPECT_EQ(inputs.size(), 8u);
    for (const char *format : kFormats) {
        std::vector<std::string> argv{hgftest::cliPath(), "convert", "-q", "--format", format, "-o",
                                      out + "/" + format};
        argv.insert(argv.end(), inputs.begin(), inputs.end());
        hgftest::RunResult r = hgftest::run(argv);
        if (r.err.find("built without librevenge") != std::string::npos) continue;
        // The presentation names a chart that is not there: partial, 4.
        EXPECT_EQ(r.status, 4) << format << ": " << r.err;
        for (const auto &entry : fs::directory_iterator(out + "/" + format))
            outputs[std::string(format) + "/" + entry.path().filename().string()] = slurp(entry.path());
    }
    return outputs;
}

// Copies of the examples in two folders, dated as `cp -p` leaves them.
struct TwoCopies {
    hgftest::TempDir dir;
    std::string first = dir.mkdir("first/charts"), second = dir.mkdir("second/elsewhere/charts");
    TwoCopies() {
        for (const std::string &folder : {first, second})
            for (const auto &entry : fs::directory_iterator(HGF_TEST_EXAMPLES)) {
                if (entry.path().extension() == ".md") continue;
                const fs::path copy = fs::path(folder) / entry.path().filename();
                fs::copy_file(entry.path(), copy);
                const struct timespec times[2] = {{981173106, 0}, {981173106, 0}};  // 2001-02-03T04:05:06Z
                utimensat(AT_FDCWD, copy.c_str(), times, 0);
            }
    }
};

// The dates a PDF and a zip carry, as they are written.
bool holds(const std::string &bytes, const std::string &what) { return bytes.find(what) != std::string::npos; }

TEST(SameBytes, EveryFormatFromTwoFoldersOnTwoRuns) {
    TwoCopies copies;
    const auto a = convertAll(copies.first, copies.dir.path() + "/out-a");
    const auto b = convertAll(copies.second, copies.dir.path() + "/out-b");
    const auto again = convertAll(copies.first, copies.dir.path() + "/out-c");
    ASSERT_GE(a.size(), 3u * 10u);
    EXPECT_EQ(a.size(), b.size());
    for (const auto &[name, bytes] : a) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(b.count(name) != 0 && again.count(name) != 0);
        EXPECT_TRUE(bytes == b.at(name)) << "differs between folders";
        EXPECT_TRUE(bytes == again.at(name)) << "differs between runs";
        EXPECT_FALSE(holds(bytes, copies.dir.path())) << "holds the folder";
        if (name.ends_with(".pdf")) {
            // Dated as the input file, made by this program.
            EXPECT_TRUE(holds(bytes, "20010203040506Z")) << bytes.substr(bytes.size() - 600);
            EXPECT_TRUE(holds(bytes, "/Creator (hgfilter " HGF_TEST_VERSION ")"));
        }
        // Every zip entry dated 2001-02-03 04:05:06 (DOS time and date).
        if (name.ends_with(".odg")) {
            EXPECT_TRUE(holds(bytes, std::string("\xa3\x20\x43\x2a", 4)));
        }
    }
}

TEST(SameBytes, SourceDateEpochDatesTheDocuments) {
    TwoCopies copies;
    ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14T22:13:20Z
    const auto a = convertAll(copies.first, copies.dir.path() + "/out-a");
    ::unsetenv("SOURCE_DATE_EPOCH");
    for (const auto &[name, bytes] : a) {
        SCOPED_TRACE(name);
        if (name.ends_with(".pdf")) {
            EXPECT_TRUE(holds(bytes, "20231114221320Z"));
        } else if (name.ends_with(".odg")) {
            EXPECT_TRUE(holds(bytes, std::string("\xaa\xb1\x6e\x57", 4)));
        }
    }
}

// The PDF's title is the chart's own name, "Chart N" without one, with the
// file's base name; the base name alone for a file of several charts.
TEST(SameBytes, PdfTitleIsTheChartsNameNeverAPath) {
    TwoCopies copies;
    const auto a = convertAll(copies.first, copies.dir.path() + "/out-a");
    auto title = [](const std::string &pdf) {
        // cairo writes a title of any character other than plain ASCII as UTF-16.
        const size_t at = pdf.rfind("/Title ");
        return at == std::string::npos ? std::string() : pdf.substr(at + 7, pdf.find('\n', at) - at - 7);
    };
    auto utf16 = [](const std::string &text) {
        std::string hex = "<FEFF";
        char digits[8];
        for (char c : text) {
            std::snprintf(digits, sizeof digits, "00%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            hex += digits;
        }
        return hex + ">";
    };
    for (const auto &[name, expected] : std::map<std::string, std::string>{
             {"pdf/pie.pdf", "Chart 1 (pie.ch3)"}, {"pdf/two-charts.pdf", "two-charts.ch3"}}) {
        SCOPED_TRACE(name);
        const std::string t = title(a.at(name));
        EXPECT_TRUE(t == "(" + expected + ")" || t == utf16(expected)) << t;
    }
}

}  // namespace
