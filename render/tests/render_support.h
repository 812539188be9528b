// Helpers for the renderer's tests: sections built item by item, drawn into
// an image in memory, and sampled at chart coordinates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "hgfilter/hgfilter_items.h"
#include "hgfrender/charset.h"
#include "hgfrender/renderer.h"
#include "hgfrender/section.h"

namespace rtest {

using hgfrender::Rgb;

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kGreen{0, 255, 0};

// A section with extents (left, top, right, bottom), a small palette
// (0 black, 1 red, 2 blue, 3 white, 4 yellow, 5 green) and a background.
class SectionMaker {
public:
    SectionMaker(int16_t left = 0, int16_t top = 600, int16_t right = 1000, int16_t bottom = 0,
                 uint32_t background = 0);

    SectionMaker &pen(uint16_t style, int16_t width, ColourRef colour);
    SectionMaker &brush(uint16_t style, ColourRef colour, uint16_t hatch = 0);
    SectionMaker &backgroundMode(uint16_t mode);
    SectionMaker &backgroundColour(ColourRef colour);
    SectionMaker &textColour(ColourRef colour);
    SectionMaker &font(int16_t height, uint16_t weight = 400, bool italic = false,
                       bool underline = false);
    SectionMaker &box(int32_t id, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
    SectionMaker &arc(int32_t id, int16_t l, int16_t t, int16_t r, int16_t b, int16_t start,
                      int16_t end);
    SectionMaker &poly(uint16_t kind, const std::vector<HgfPoint> &points);
    SectionMaker &beginPath();
    SectionMaker &endPath(uint16_t mode);
    SectionMaker &transform(const TransformRecord &t);
    SectionMaker &beginGroup(const TransformRecord *t);
    SectionMaker &endGroup();
    SectionMaker &placedText(int16_t x, int16_t y, uint16_t flags, const std::string &chars);
    SectionMaker &textObject(int16_t p1, int16_t p2, int16_t p3, int16_t p4, uint16_t alignment,
                             const std::string &chars);
    SectionMaker &item(int32_t id, const void *payload, uint16_t size);

    const hgfrender::Section &section() const { return section_; }

private:
    hgfrender::Section section_;
};

// A transform: matrix values as numerators over 128, offsets as they are.
TransformRecord makeTransform(int16_t m11, int16_t m12, int16_t m21, int16_t m22, int16_t dx,
                              int16_t dy);

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    hgfrender::Affine chartToDevice;
    uint32_t skipped = 0;

    Rgb at(int x, int y) const;
    // The pixel at a chart point.
    Rgb atChart(double x, double y) const;
    // Pixels of exactly this colour in a chart-space box.
    int count(Rgb colour, double x1, double y1, double x2, double y2) const;
};

// Draws the section into a width x height image.
Image render(const hgfrender::Section &section, int width = 1000, int height = 600,
             const hgfrender::Charset &charset = hgfrender::Charset());

// Sees every text run before it is drawn: its index among the section's
// runs (symbols included, in drawing order) and the run, which it may
// change; false leaves the run out.
using TextHook = std::function<bool(int index, hgfrender::TextRun &run)>;
// Sees every fill before it is drawn.
using FillHook = std::function<void(const hgfrender::Path &path, const hgfrender::Fill &fill)>;
// Draws the section as writePng does at `dpi`, its text runs through hook.
Image renderAtDpi(const hgfrender::Section &section, double dpi, const TextHook &hook = {},
                  const FillHook &fills = {});

// The sections of a chart file, read through the filter as the command
// reads them.
std::vector<hgfrender::Section> readSections(const std::string &path);

// How readable one text run is in a picture: the pixels it changes against
// the same picture drawn without it, and how many of those stand out from
// what is beneath them by a contrast ratio of at least kClearContrast
// (luminance contrast as in the web's accessibility guidelines, whose
// floor for large text is 3).
inline constexpr double kClearContrast = 3.0;
struct RunVisibility {
    std::string text;
    int changed = 0;
    int clear = 0;
    // The box of the changed pixels in chart units.
    double left = 0, bottom = 0, right = 0, top = 0;
    // Clear pixels make at least a fifth of what the run changes, and at
    // least 8 of them: the glyphs' cores, not a faint haze.
    bool visible() const { return clear >= 8 && clear * 5 >= changed; }
};
// Every run of the section that draws visible characters (not symbols).
std::vector<RunVisibility> textVisibility(const hgfrender::Section &section, double dpi);

// Underlines drawn for the section's underlined runs, measured in the
// picture: the thickness in pixels of the underline (the pixels that
// drawing the run with its underline changes against drawing it without,
// counted down each column, the median over the columns), and the font's
// own underline thickness at that size in pixels.
struct UnderlineMeasure {
    std::string text;
    double drawn = 0;
    double font = 0;
};
std::vector<UnderlineMeasure> underlines(const hgfrender::Section &section, double dpi);

// For every hatched fill of the section at `dpi`, in drawing order: the
// hatch lines that cross the middle row and the middle column of the
// shape's box, counted in the picture of that fill alone.
std::vector<int> hatchLineCounts(const hgfrender::Section &section, double dpi);

// Loads a PNG file.
Image loadPng(const std::string &path);

// A fresh empty folder under the system's temporary folder.
std::string tempFolder(const std::string &what);
// Runs a shell command; its exit status and standard output.
struct CommandResult {
    int status = -1;
    std::string out;
};
CommandResult run(const std::string &command);
std::string quote(const std::string &s);

}  // namespace rtest

std::ostream &operator<<(std::ostream &os, const hgfrender::Rgb &c);
