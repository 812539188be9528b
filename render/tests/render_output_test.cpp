// Files the renderer writes: well-formed SVG, PNG of the right size and
// picture, one PDF page per section, and never a partial file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "hgfrender/output.h"
#include "render_support.h"

namespace {

namespace fs = std::filesystem;
using namespace rtest;

hgfrender::Section sample() {
    SectionMaker m(0, 600, 1000, 0, 0x00402010);
    m.pen(HGF_PEN_SOLID, 10, 0x02FFFFFF)
        .brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
        .box(HGF_ITEM_RECTANGLE, 100, 500, 400, 300)
        .textColour(0x02FFFFFF)
        .font(60)
        .placedText(100, 200, 0, "Chart <&> \x82");
    return m.section();
}

std::vector<std::string> entries(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(RenderOutput, PixelSizes) {
    hgfrender::Section s = sample();  // 1000 x 600 units: 10 x 6 inches
    EXPECT_EQ(hgfrender::pixelSizeOf(s, {}).width, 960);
    EXPECT_EQ(hgfrender::pixelSizeOf(s, {}).height, 576);
    hgfrender::OutputOptions dpi;
    dpi.dpi = 50;
    EXPECT_EQ(hgfrender::pixelSizeOf(s, dpi).width, 500);
    EXPECT_EQ(hgfrender::pixelSizeOf(s, dpi).height, 300);
    hgfrender::OutputOptions width;
    width.width = 400;
    EXPECT_EQ(hgfrender::pixelSizeOf(s, width).width, 400);
    EXPECT_EQ(hgfrender::pixelSizeOf(s, width).height, 240);
    width.width = 1000000;
    EXPECT_EQ(hgfrender::pixelSizeOf(s, width).width, hgfrender::kMaxPixels);
}

TEST(RenderOutput, SvgIsWellFormedAndPngShowsTheChart) {
    std::string dir = tempFolder("output");
    hgfrender::Charset charset;
    hgfrender::OutputOptions options;
    options.width = 500;
    hgfrender::writeSvg(sample(), dir + "/a.svg", options, charset);
    hgfrender::writePng(sample(), dir + "/a.png", options, charset);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.png", "a.svg"}));

    if (std::string(HGF_XMLLINT).empty()) GTEST_SKIP() << "xmllint not installed";
    EXPECT_EQ(run(std::string(HGF_XMLLINT) + " --noout " + quote(dir + "/a.svg") + " 2>&1").status, 0);

    Image png = loadPng(dir + "/a.png");
    EXPECT_EQ(png.width, 500);
    EXPECT_EQ(png.height, 300);
    EXPECT_EQ(png.at(125, 100), kRed);            // chart (250, 400)
    EXPECT_EQ(png.at(480, 20), (Rgb{16, 32, 64}));  // the section's background
    fs::remove_all(dir);
}

TEST(RenderOutput, PdfHasOnePagePerSection) {
    if (std::string(HGF_PDFINFO).empty()) GTEST_SKIP() << "pdfinfo not installed";
    std::string dir = tempFolder("pdf");
    hgfrender::Section a = sample();
    SectionMaker tall(0, 2000, 500, 0);
    hgfrender::Section b = tall.section();
    hgfrender::writePdf({&a, &b, &a}, dir + "/three.pdf", hgfrender::Charset());
    CommandResult info = run(std::string(HGF_PDFINFO) + " " + quote(dir + "/three.pdf"));
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
    // The first page is 10 x 6 inches.
    EXPECT_NE(info.out.find("720 x 432 pts"), std::string::npos) << info.out;
    fs::remove_all(dir);
}

// A page of more items than the limit becomes one image of the page: its
// picture is there, its text no longer; the other pages stay vector pages.
TEST(RenderOutput, PdfPagesOfTooManyItemsAreImages) {
    if (std::string(HGF_PDFTOTEXT).empty()) GTEST_SKIP() << "pdftotext not installed";
    std::string dir = tempFolder("pdf-image");
    hgfrender::Section big = sample();
    SectionMaker small(0, 600, 1000, 0);
    small.textColour(0x02000000).font(60).placedText(100, 300, 0, "Small page");
    const uint64_t limit = hgfrender::pdfVectorItemLimit();
    hgfrender::setPdfVectorItemLimit(small.section().items.size());
    hgfrender::WriteReport report;
    EXPECT_NO_THROW(report = hgfrender::writePdf({&big, &small.section()}, dir + "/two.pdf",
                                                 hgfrender::Charset()));
    hgfrender::setPdfVectorItemLimit(limit);
    EXPECT_EQ(report.pagesAsImages, 1u);
    CommandResult text = run(std::string(HGF_PDFTOTEXT) + " " + quote(dir + "/two.pdf") + " -");
    ASSERT_EQ(text.status, 0);
    EXPECT_EQ(text.out.find("Chart"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Small page"), std::string::npos) << text.out;
    if (!std::string(HGF_PDFTOPPM).empty()) {
        // The first page at 50 dpi (500 x 300): the red box and the background.
        ASSERT_EQ(run(std::string(HGF_PDFTOPPM) + " -png -r 50 -f 1 -l 1 -singlefile " +
                      quote(dir + "/two.pdf") + " " + quote(dir + "/page")).status, 0);
        // The image is scaled on the way to the screen: colours within 2.
        auto near = [](Rgb a, Rgb b) {
            return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
        };
        Image page = loadPng(dir + "/page.png");
        EXPECT_EQ(page.width, 500);
        EXPECT_TRUE(near(page.at(125, 100), kRed));
        EXPECT_TRUE(near(page.at(480, 20), Rgb{16, 32, 64}));
    }
    fs::remove_all(dir);
}

// A section whose kept items are bounded by a cost (SectionBuilder::
// keepCost) draws within a budget of that cost exactly what the whole
// section draws, at every size (an item costs more on larger pictures),
// and counts as not drawn the same items, while it holds fewer.
TEST(RenderOutput, ItemsKeptUpToABudgetDrawWhatTheBudgetDraws) {
    SectionMaker m(0, 600, 1000, 0, 0x00402010);
    m.pen(HGF_PEN_SOLID, 4, 0x02FFFFFF).brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1)).textColour(0x02FFFFFF).font(40);
    for (int16_t i = 0; i < 120; ++i) {
        const auto at = static_cast<int16_t>(i * 8);
        m.box(HGF_ITEM_RECTANGLE, at, 590, static_cast<int16_t>(at + 6), static_cast<int16_t>(590 - i * 4));
        std::vector<HgfPoint> zigzag;
        for (int16_t k = 0; k < 40; ++k)
            zigzag.push_back({static_cast<int16_t>(at + k % 2 * 8), static_cast<int16_t>(i * 4 + k * 2)});
        m.poly(1, zigzag);  // a polyline
        if (i % 10 == 0) m.placedText(at, 300, 0, "T");
    }
    const hgfrender::Section &all = m.section();
    constexpr uint64_t kBudget = 3000;
    hgfrender::SectionBuilder builder;
    builder.keepCost = kBudget;
    std::vector<hgfrender::Section> built;
    builder.onSection = [&](hgfrender::Section &&s) { built.push_back(std::move(s)); };
    builder.sectionStart(all.sectionType);
    builder.sectionHeader(all.header);
    for (const hgfrender::ItemRef &item : all.items) {
        if (item.object) builder.objectItem(item.id, item.size, all.payload(item));
        else builder.attributeItem(item.id, item.size, all.payload(item));
    }
    builder.endSection();
    ASSERT_EQ(built.size(), 1u);
    hgfrender::Section &bounded = built.front();
    bounded.palette = all.palette;
    EXPECT_LT(bounded.items.size(), all.items.size());
    EXPECT_EQ(hgfrender::itemsOf(bounded), all.items.size());
    for (const int width : {64, 256, 1000, 4000}) {
        SCOPED_TRACE(width);
        hgfrender::OutputOptions options;
        options.width = width;
        options.drawBudget = kBudget;
        hgfrender::WriteReport fromAll, fromBounded;
        const std::string a = hgfrender::pngBytes(all, options, hgfrender::Charset(), &fromAll);
        const std::string b = hgfrender::pngBytes(bounded, options, hgfrender::Charset(), &fromBounded);
        EXPECT_TRUE(a == b);
        EXPECT_GT(fromAll.itemsNotDrawn, 0u);
        EXPECT_EQ(fromBounded.itemsNotDrawn, fromAll.itemsNotDrawn);
    }
}

TEST(RenderOutput, FailureLeavesNoFileBehind) {
    std::string dir = tempFolder("fail");
    hgfrender::Charset charset;
    // A folder that does not exist: nothing is created anywhere.
    EXPECT_THROW(hgfrender::writeSvg(sample(), dir + "/missing/a.svg", {}, charset),
                 hgfrender::OutputError);
    EXPECT_THROW(hgfrender::writePdf({}, dir + "/none.pdf", charset), hgfrender::OutputError);
    EXPECT_TRUE(entries(dir).empty());
    // A file written over an existing one replaces it whole.
    { std::ofstream(dir + "/a.png") << "old"; }
    hgfrender::writePng(sample(), dir + "/a.png", {}, charset);
    EXPECT_EQ(entries(dir), (std::vector<std::string>{"a.png"}));
    EXPECT_GT(fs::file_size(dir + "/a.png"), 100u);
    // It has the permissions of any new file (0666 less the umask), not
    // those of a private temporary file.
    mode_t mask = umask(022);
    hgfrender::writeSvg(sample(), dir + "/b.svg", {}, charset);
    umask(mask);
    EXPECT_EQ(fs::status(dir + "/b.svg").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    fs::remove_all(dir);
}

TEST(RenderOutput, ErrorsNameTheFile) {
    std::string dir = tempFolder("name");
    try {
        hgfrender::writePng(sample(), dir + "/no/such/x.png", {}, hgfrender::Charset());
        FAIL() << "no error";
    } catch (const hgfrender::OutputError &e) {
        EXPECT_NE(std::string(e.what()).find(dir + "/no/such/x.png"), std::string::npos) << e.what();
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// Text far larger than any page: a 41-character line 100 units high on a
// 2 x 2 chart (and larger), beside a shape.  PNG and PDF are written whole,
// the shape drawn.
TEST(RenderOutput, HugeTextIsLeftOutAndTheRestDrawn) {
    std::string dir = tempFolder("huge-text");
    for (int16_t height : {int16_t{100}, int16_t{1000}, int16_t{30000}}) {
        SCOPED_TRACE(height);
        SectionMaker m(0, 2, 2, 0, 0);
        m.brush(HGF_BRUSH_SOLID, HGF_PALETTE_INDEX(1))
            .box(HGF_ITEM_RECTANGLE, 0, 2, 1, 0)
            .textColour(0x02FFFFFF)
            .font(height)
            .placedText(0, 1, 0, std::string(41, 'W'));
        hgfrender::OutputOptions options;
        options.width = 400;
        hgfrender::WriteReport png, pdf;
        ASSERT_NO_THROW(png = hgfrender::writePng(m.section(), dir + "/huge.png", options,
                                                  hgfrender::Charset()));
        EXPECT_EQ(png.textLeftOut, 1u);
        EXPECT_EQ(loadPng(dir + "/huge.png").at(100, 200), kRed);
        ASSERT_NO_THROW(pdf = hgfrender::writePdf({&m.section()}, dir + "/huge.pdf", hgfrender::Charset()));
        EXPECT_EQ(pdf.textLeftOut, 1u);
    }
    // Text of an ordinary size is drawn, and nothing reported.
    SectionMaker m;
    m.textColour(0x02FFFFFF).font(60).placedText(100, 300, 0, std::string(200, 'W'));
    EXPECT_EQ(hgfrender::writePng(m.section(), dir + "/fine.png", {}, hgfrender::Charset()).textLeftOut, 0u);
    EXPECT_EQ(hgfrender::writePdf({&m.section()}, dir + "/fine.pdf", hgfrender::Charset()).textLeftOut, 0u);
    {
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// PNG surfaces drawn at the same time stay within the budget: writers on
// four threads take turns, and a picture whose surface alone passes the
// budget is refused with a message naming the file, leaving nothing.
TEST(RenderOutput, PngSurfacesStayWithinTheBudget) {
    std::string dir = tempFolder("budget");
    const uint64_t saved = hgfrender::surfaceBudget();
    hgfrender::OutputOptions options;
    options.width = 400;  // 400 x 240: 384000 bytes
    const hgfrender::Section section = sample();

    hgfrender::setSurfaceBudget(384000 * 3 / 2);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i)
                hgfrender::writePng(section, dir + "/" + std::to_string(t * 3 + i) + ".png", options,
                                    hgfrender::Charset());
        });
    for (std::thread &t : threads) t.join();
    EXPECT_EQ(entries(dir).size(), 12u);
    EXPECT_EQ(hgfrender::surfaceBudgetPeak(), 384000u);

    hgfrender::setSurfaceBudget(384000 - 1);
    try {
        hgfrender::writePng(section, dir + "/big.png", options, hgfrender::Charset());
        ADD_FAILURE() << "a picture larger than the budget was drawn";
    } catch (const hgfrender::OutputError &e) {
        EXPECT_NE(std::string(e.what()).find(dir + "/big.png: a 400 x 240 picture needs 1 MiB to draw"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(fs::exists(dir + "/big.png"));
    hgfrender::setSurfaceBudget(saved);
    fs::remove_all(dir);
}

}  // namespace
