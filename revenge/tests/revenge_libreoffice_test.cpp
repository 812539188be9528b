// What LibreOffice makes of the command's drawings: it opens every
// example's ODG (and the presentation as flat XML) and converts it to PDF,
// the pages look as the renderer's PNGs of the same charts, and the PDF
// holds every string of the chart's text in order.  One LibreOffice run
// converts them all, with a profile folder of its own under the build
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>

#include "render_support.h"

namespace {

namespace fs = std::filesystem;
using rtest::quote;

const char *const kExamples[] = {"bars.ch3",  "bullets.ch2", "lines.ch3",      "picture.ch2", "pie.ch3",
                                 "slide.ch3", "slides.prs",  "two-charts.ch3"};

const char *const kEbcdic[] = {"IBM037", "CP500", "CP1026", "IBM1047"};

std::string stemOf(const std::string &file) { return fs::path(file).stem().string(); }

// The strings `hgfilter text` reports for a file, section by section.
std::vector<std::vector<std::string>> reportedText(const std::string &example) {
    rtest::CommandResult r = rtest::run(quote(HGF_TEST_CLI) + " text " +
                                        quote(std::string(HGF_EXAMPLES) + "/" + example) + " 2>/dev/null");
    std::vector<std::vector<std::string>> sections;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  ", 0) == 0)
            sections.back().push_back(line.substr(2));
        else
            sections.emplace_back();
    }
    return sections;
}

class LibreOffice : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::string(HGF_SOFFICE).empty()) return;
        work_ = fs::path(HGF_TEST_WORK) / "libreoffice";
        fs::remove_all(work_ / "odg");
        fs::remove_all(work_ / "png");
        fs::remove_all(work_ / "pdf");
        for (const char *example : kExamples) {
            std::string in = quote(std::string(HGF_EXAMPLES) + "/" + example);
            for (const char *format : {"odg", "png"})
                rtest::run(quote(HGF_TEST_CLI) + " convert " + in + " --format " + format + " -o " +
                           quote((work_ / format).string()) + " >/dev/null 2>&1");
        }
        std::string odgs;
        for (const char *example : kExamples) odgs += " " + quote((work_ / "odg" / (stemOf(example) + ".odg")).string());
        // And the presentation as flat XML, in the same run.
        rtest::run(quote(HGF_TEST_CLI) + " convert " + quote(std::string(HGF_EXAMPLES) + "/slides.prs") + " -o " +
                   quote((work_ / "odg" / "slides-flat.fodg").string()) + " >/dev/null 2>&1");
        odgs += " " + quote((work_ / "odg" / "slides-flat.fodg").string());
        // And text read in each EBCDIC charset, whose controls sit among
        // the printable bytes of the others: the presentation as flat XML,
        // two charts as ODG.
        for (const char *charset : kEbcdic) {
            for (const auto &[example, format] : {std::pair{"slides.prs", "fodg"}, std::pair{"two-charts.ch3", "odg"}}) {
                fs::path out = work_ / "odg" / (stemOf(example) + "-" + charset + "." + format);
                rtest::run(quote(HGF_TEST_CLI) + " convert --charset " + charset + " " +
                           quote(std::string(HGF_EXAMPLES) + "/" + example) + " -o " + quote(out.string()) +
                           " >/dev/null 2>&1");
                odgs += " " + quote(out.string());
            }
        }
        // Its own profile, so that no user's settings or running instance
        // take part.
        office_ = rtest::run(quote(HGF_SOFFICE) + " -env:UserInstallation=file://" + (work_ / "profile").string() +
                             " --headless --norestore --convert-to pdf --outdir " +
                             quote((work_ / "pdf").string()) + odgs + " 2>&1");
    }

    void SetUp() override {
        if (std::string(HGF_SOFFICE).empty())
            GTEST_SKIP() << "soffice not found (Debian: libreoffice-draw); LibreOffice checks skipped";
    }

    void convertsEveryExampleToPdf();
    void pagesAgreeWithTheRenderersPictures();
    void pdfHoldsTheTextInOrder();

    static fs::path pdfOf(const std::string &example) { return work_ / "pdf" / (stemOf(example) + ".pdf"); }

    static fs::path work_;
    static rtest::CommandResult office_;
};

fs::path LibreOffice::work_;
rtest::CommandResult LibreOffice::office_;

// The number of pages of a PDF file.
size_t pagesOf(const fs::path &pdf) {
    rtest::CommandResult info = rtest::run("pdfinfo " + quote(pdf.string()) + " 2>&1");
    size_t at = info.out.find("Pages:");
    return at == std::string::npos ? 0 : std::stoul(info.out.substr(at + 6));
}

void LibreOffice::convertsEveryExampleToPdf() {
    EXPECT_EQ(office_.status, 0) << office_.out;
    EXPECT_EQ(pagesOf(work_ / "pdf" / "slides-flat.pdf"), 3u) << office_.out;
    for (const char *charset : kEbcdic) {
        EXPECT_EQ(pagesOf(work_ / "pdf" / ("slides-" + std::string(charset) + ".pdf")), 3u) << office_.out;
        EXPECT_EQ(pagesOf(work_ / "pdf" / ("two-charts-" + std::string(charset) + ".pdf")), 2u) << office_.out;
    }
    for (const char *example : kExamples) {
        SCOPED_TRACE(example);
        EXPECT_TRUE(fs::is_regular_file(pdfOf(example))) << office_.out;
        EXPECT_EQ(pagesOf(pdfOf(example)), reportedText(example).size());
    }
}

// The share of the picture's pixels that agree with the part of the page
// centred under it (a document's pages are as large as its largest chart);
// a pixel differs when one of its channels differs by more than 64.
double agreement(const rtest::Image &picture, const rtest::Image &page) {
    int dx = (page.width - picture.width) / 2, dy = (page.height - picture.height) / 2;
    if (dx < 0 || dy < 0 || picture.pixels.empty()) return 0;
    size_t same = 0;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            uint32_t a = picture.pixels[static_cast<size_t>(y * picture.width + x)];
            uint32_t b = page.pixels[static_cast<size_t>((y + dy) * page.width + x + dx)];
            bool differs = false;
            for (int shift : {0, 8, 16})
                differs = differs || std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                              static_cast<int>((b >> shift) & 0xFF)) > 64;
            same += !differs;
        }
    return static_cast<double>(same) / static_cast<double>(picture.pixels.size());
}

void LibreOffice::pagesAgreeWithTheRenderersPictures() {
    for (const char *example : kExamples) {
        size_t pages = reportedText(example).size();
        for (size_t page = 1; page <= pages; ++page) {
            SCOPED_TRACE(std::string(example) + " page " + std::to_string(page));
            std::string stem = stemOf(example) + (pages == 1 ? "" : "-" + std::to_string(page));
            rtest::Image mine = rtest::loadPng((work_ / "png" / (stem + ".png")).string());
            ASSERT_GT(mine.width, 0);
            fs::path theirs = work_ / "pdf" / ("lo-" + stem);
            // At the PNG's resolution: 96 dots per inch.
            rtest::run("pdftoppm -png -singlefile -r 96 -f " + std::to_string(page) + " -l " +
                       std::to_string(page) + " " + quote(pdfOf(example).string()) + " " + quote(theirs.string()));
            double share = agreement(mine, rtest::loadPng(theirs.string() + ".png"));
            RecordProperty(stem, std::to_string(share));
            EXPECT_GE(share, 0.95);
            std::printf("%s: %.4f\n", stem.c_str(), share);
        }
    }
}

void LibreOffice::pdfHoldsTheTextInOrder() {
    for (const char *example : kExamples) {
        SCOPED_TRACE(example);
        std::vector<std::vector<std::string>> sections = reportedText(example);
        for (size_t page = 1; page <= sections.size(); ++page) {
            // The page's text in the order it was drawn.
            rtest::CommandResult text = rtest::run("pdftotext -raw -f " + std::to_string(page) + " -l " +
                                                   std::to_string(page) + " " + quote(pdfOf(example).string()) +
                                                   " -");
            size_t at = 0;
            for (const std::string &s : sections[page - 1]) {
                size_t found = text.out.find(s, at);
                EXPECT_NE(found, std::string::npos) << "\"" << s << "\" on page " << page << " after offset "
                                                    << at << " of:\n" << text.out;
                if (found != std::string::npos) at = found + s.size();
            }
        }
    }
}

// One test, since each test runs in a process of its own and LibreOffice
// is started once per process.
TEST_F(LibreOffice, OpensEveryExampleAndShowsWhatTheRendererShows) {
    {
        SCOPED_TRACE("every example converts to PDF");
        convertsEveryExampleToPdf();
    }
    {
        SCOPED_TRACE("pages agree with the renderer's PNGs");
        pagesAgreeWithTheRenderersPictures();
    }
    {
        SCOPED_TRACE("the PDF holds the text in order");
        pdfHoldsTheTextInOrder();
    }
}

}  // namespace
