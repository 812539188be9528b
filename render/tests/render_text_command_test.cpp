// hgfilter text, and the same strings in the SVG and PDF that convert
// writes: for every bundled example, and for charts built with the chart
// writer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "hgfwriter/writer.h"
#include "render_support.h"
#include "text_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtest;

const char kEAcuteEGraveLine[] = "\xC3\xA9\xC3\xA8\xE2\x94\x80";  // éè─
const char kBullet[] = "\xE2\x80\xA2";

void save(const hgfw::Bytes &bytes, const std::string &path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Output {
    int status = -1;
    std::string out, err;
};

Output hgfilter(const std::string &args) {
    std::string err = tempFolder("stderr") + "/err";
    CommandResult r = run(quote(HGF_TEST_CLI) + " " + args + " 2>" + quote(err));
    Output o{r.status, r.out, readFile(err)};
    fs::remove_all(fs::path(err).parent_path());
    return o;
}

// The strings of each section as `hgfilter text` prints them: a header
// line per section, then its strings indented by two spaces.
struct PrintedSection {
    std::string header;
    std::vector<std::string> strings;
};
std::vector<PrintedSection> parseText(const std::string &out) {
    std::vector<PrintedSection> sections;
    size_t at = 0;
    while (at < out.size()) {
        size_t end = out.find('\n', at);
        if (end == std::string::npos) end = out.size();
        std::string line = out.substr(at, end - at);
        at = end + 1;
        if (line.rfind("  ", 0) == 0) {
            if (sections.empty()) ADD_FAILURE() << "a string before any header: " << line;
            else sections.back().strings.push_back(line.substr(2));
        } else {
            sections.push_back({line, {}});
        }
    }
    return sections;
}

// The SVG files convert writes for a file of n sections, in order.
std::vector<std::string> svgFiles(const std::string &folder, const std::string &stem, size_t n) {
    if (n == 1) return {folder + "/" + stem + ".svg"};
    std::vector<std::string> files;
    for (size_t i = 1; i <= n; ++i) files.push_back(folder + "/" + stem + "-" + std::to_string(i) + ".svg");
    return files;
}

std::vector<std::string> stringsOf(const std::vector<SvgText> &texts) {
    std::vector<std::string> s;
    for (const SvgText &t : texts) s.push_back(t.text);
    return s;
}

// Every string occurs in the PDF's text, one after the other in drawing
// order (strings on one line may share it).
void expectInPdf(const std::string &pdf, const std::vector<PrintedSection> &sections) {
    std::string text = pdfText(pdf);
    ASSERT_FALSE(text.empty()) << pdf;
    size_t at = 0;
    for (const PrintedSection &section : sections)
        for (const std::string &s : section.strings) {
            size_t found = text.find(s, at);
            EXPECT_NE(found, std::string::npos) << "\"" << s << "\" not found after offset " << at << " in\n" << text;
            if (found != std::string::npos) at = found + s.size();
        }
}

void expectWellFormed(const std::string &svg) {
    if (std::string(HGF_XMLLINT).empty()) return;
    EXPECT_EQ(run(quote(HGF_XMLLINT) + " --noout " + quote(svg) + " 2>&1").status, 0) << svg;
}

// The file's text through all three: hgfilter text, the SVG <text>
// elements of each section, and the PDF.  Returns the printed sections.
std::vector<PrintedSection> expectSameText(const std::string &file, const std::string &dir,
                                           const std::string &options = "") {
    // The bundled presentation names a missing chart: partial, status 4.
    const int expected = fs::path(file).filename() == "slides.prs" ? 4 : 0;
    Output text = hgfilter("text " + options + " " + quote(file));
    EXPECT_EQ(text.status, expected) << text.err;
    std::vector<PrintedSection> printed = parseText(text.out);
    std::string stem = fs::path(file).stem().string();
    EXPECT_EQ(hgfilter("convert " + options + " " + quote(file) + " -o " + quote(dir + "/svg")).status, expected);
    EXPECT_EQ(hgfilter("convert " + options + " " + quote(file) + " --format pdf -o " + quote(dir + "/pdf")).status,
              expected);
    std::vector<std::string> svgs = svgFiles(dir + "/svg", stem, printed.size());
    for (size_t i = 0; i < svgs.size(); ++i) {
        SCOPED_TRACE(svgs[i]);
        expectWellFormed(svgs[i]);
        EXPECT_EQ(stringsOf(svgTexts(readFile(svgs[i]))), printed[i].strings) << printed[i].header;
    }
    if (!std::string(HGF_PDFTOTEXT).empty()) expectInPdf(dir + "/pdf/" + stem + ".pdf", printed);
    return printed;
}

TEST(TextCommand, ExamplesGiveTheSameStringsInTextSvgAndPdf) {
    std::string dir = tempFolder("text-examples");
    bool accented = false, symbol = false;
    int files = 0;
    for (const auto &entry : fs::directory_iterator(HGF_EXAMPLES)) {
        std::string ext = entry.path().extension().string();
        if (ext != ".ch2" && ext != ".ch3" && ext != ".prs") continue;
        SCOPED_TRACE(entry.path().string());
        ++files;
        for (const PrintedSection &s : expectSameText(entry.path().string(), dir + "/" + entry.path().stem().string())) {
            EXPECT_FALSE(s.strings.empty()) << s.header;  // every example has text
            for (const std::string &t : s.strings) {
                if (t.find("\xC3\xA9") != std::string::npos) accented = true;  // é
                if (t == kBullet) symbol = true;
            }
        }
    }
    EXPECT_GE(files, 8);
    EXPECT_TRUE(accented) << "no example has an accented letter";
    EXPECT_TRUE(symbol) << "no example has a special symbol";
    fs::remove_all(dir);
}

// Charts whose text holds the bytes 0x82 0x8A 0xC4: a 3.x text record and
// a 2.x text line.
hgfw::Bytes chart3WithText(const std::string &bytes) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.group({0, 0, 1000, 600});
    hgfw::Text3 t;
    t.p1 = 100;
    t.p2 = 400;
    t.p3 = 900;
    t.p4 = 300;
    t.text = bytes;
    t.size = 8.0f;
    t.flags = 1 | hgfw::kTextBold | hgfw::kTextUnderline;
    t.colour = hgfw::Colour::rgb(255, 255, 0);
    w.text(t);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

hgfw::Bytes chart2WithText(const std::string &bytes) {
    hgfw::ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    hgfw::TextLine line;
    line.size = 5.0f;
    line.justify = 2;
    line.text = bytes;
    w.textLine(line);
    w.endRecord();
    return w.bytes();
}

TEST(TextCommand, CodePage437BytesComeOutAsUnicodeEverywhere) {
    std::string dir = tempFolder("text-cp437");
    save(chart3WithText("\x82\x8A\xC4"), dir + "/in/three.ch3");
    save(chart2WithText("\x82\x8A\xC4"), dir + "/in/two.ch2");
    for (const char *name : {"three.ch3", "two.ch2"}) {
        SCOPED_TRACE(name);
        std::vector<PrintedSection> printed = expectSameText(dir + "/in/" + name, dir + "/out");
        ASSERT_EQ(printed.size(), 1u);
        EXPECT_EQ(printed[0].header, dir + "/in/" + name + ", section 1:");
        EXPECT_EQ(printed[0].strings, std::vector<std::string>{kEAcuteEGraveLine});
    }
    // --charset reads the bytes otherwise: 0xD5 is a box corner in code
    // page 437 and a dotless i in 850.
    save(chart2WithText("\xD5"), dir + "/in/d5.ch2");
    EXPECT_EQ(parseText(hgfilter("text " + quote(dir + "/in/d5.ch2")).out)[0].strings,
              std::vector<std::string>{"\xE2\x95\x92"});
    EXPECT_EQ(parseText(hgfilter("text --charset CP850 " + quote(dir + "/in/d5.ch2")).out)[0].strings,
              std::vector<std::string>{"\xC4\xB1"});
    fs::remove_all(dir);
}

TEST(TextCommand, JsonLinesCarrySectionPositionAndStyle) {
    std::string dir = tempFolder("text-json");
    hgfw::ChartWriter w;
    w.chart3(true);
    w.directory({"FIRST", "SECOND"});
    for (const char *words : {"one", "two \"2\""}) {
        w.chartStart({0, 0, 1000, 600});
        w.group({0, 0, 1000, 600});
        hgfw::Text3 t;
        t.p1 = 100;
        t.p2 = 400;
        t.p3 = 900;
        t.p4 = 300;
        t.text = words;
        t.size = 5.0f;  // 5% of 600: a height of 30
        t.flags = hgfw::kTextItalic;  // alignment code 0: centred
        t.colour = hgfw::Colour::rgb(255, 0, 0);
        w.text(t);
        w.endGroup();
        w.chartEnd();
    }
    w.endRecord();
    save(w.bytes(), dir + "/two.ch3");
    Output r = hgfilter("text --json " + quote(dir + "/two.ch3"));
    ASSERT_EQ(r.status, 0) << r.err;
    std::string file = dir + "/two.ch3";
    EXPECT_EQ(r.out,
              "{\"file\":\"" + file + "\",\"section\":1,\"name\":\"FIRST\",\"kind\":\"object\",\"text\":\"one\","
              "\"x\":500,\"y\":400,\"align\":\"centre\",\"anchor\":\"top\",\"height\":30,\"font\":\"DejaVu Sans\","
              "\"weight\":400,\"italic\":true,\"underline\":false,\"colour\":\"#ff0000\"}\n"
              "{\"file\":\"" + file + "\",\"section\":2,\"name\":\"SECOND\",\"kind\":\"object\",\"text\":\"two \\\"2\\\"\","
              "\"x\":500,\"y\":400,\"align\":\"centre\",\"anchor\":\"top\",\"height\":30,\"font\":\"DejaVu Sans\","
              "\"weight\":400,\"italic\":true,\"underline\":false,\"colour\":\"#ff0000\"}\n"
              "{\"file\":\"" + file + "\",\"end\":true,\"outcome\":\"clean\",\"reasons\":[]}\n");
    // The plain form names the sections.
    std::vector<PrintedSection> plain = parseText(hgfilter("text " + quote(file)).out);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].header, file + ", section 1 \"FIRST\":");
    EXPECT_EQ(plain[1].strings, std::vector<std::string>{"two \"2\""});
    fs::remove_all(dir);
}

TEST(TextCommand, MissingChartsAndBadFilesAreReported) {
    // The bundled presentation names a chart that is not there: a warning
    // by its stored name, and the other charts' text.
    Output slides = hgfilter("text " + quote(std::string(HGF_EXAMPLES) + "/slides.prs"));
    EXPECT_EQ(slides.status, 4) << slides.err;  // partial
    EXPECT_NE(slides.err.find("names \"C:\\\\HG\\\\CHARTS\\\\MISSING.CH2\": not found"), std::string::npos)
        << slides.err;
    EXPECT_EQ(parseText(slides.out).size(), 3u);

    // A presentation of nothing but missing charts fails; so does a file
    // that is not a chart; the files after them are still printed.
    std::string dir = tempFolder("text-missing");
    hgfw::ChartWriter p;
    p.presentation();
    p.chartEntry("C:\\GONE\\A.CH2");
    p.endRecord();
    save(p.bytes(), dir + "/empty.prs");
    save({'n', 'o', 't', ' ', 'a', ' ', 'c', 'h', 'a', 'r', 't'}, dir + "/notes.txt");
    save(chart2WithText("after"), dir + "/after.ch2");
    Output r = hgfilter("text " + quote(dir + "/empty.prs") + " " + quote(dir + "/notes.txt") + " " +
                        quote(dir + "/after.ch2"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("names \"C:\\\\GONE\\\\A.CH2\": not found"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(dir + "/empty.prs: the presentation lists no chart that could be opened"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(dir + "/notes.txt: not a chart file the filter reads"), std::string::npos) << r.err;
    std::vector<PrintedSection> printed = parseText(r.out);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0].strings, std::vector<std::string>{"after"});
    fs::remove_all(dir);
}

TEST(TextCommand, UsageErrors) {
    for (const char *args : {"text", "text x.ch3 --format svg", "text x.ch3 --charset NO-SUCH-SET",
                             "text x.ch3 --pause", "text x.ch3 -o out", "identify x.ch3 --charset CP850"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(hgfilter(args).status, 2);
    }
}

}  // namespace
