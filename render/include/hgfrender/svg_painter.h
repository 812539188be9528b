// SvgPainter: a Painter that writes SVG, with text kept as text.
//
// Fills and strokes become <path> elements of the same device-space
// geometry the cairo painter draws (even-odd or non-zero fill, dash
// patterns, round joins; hatches as the same crisp lines over the shape,
// over the background colour when the background is opaque), in as few
// elements as draw the same pixels: a fill and the stroke of its outline
// are one element; solid strokes of one pen that follow one another and
// share no pixel are one element; a hatch on whole pixels is a <pattern>
// per hatch, spacing and colours, defined before its first use; what
// most elements share (no fill, even-odd, round joins and caps, the
// default face) is said once on the <svg> element.  Text
// runs become <text> elements carrying their characters as UTF-8, with the
// run's position, alignment (text-anchor), font size, family, weight,
// style, underline and colour, so that the text can be selected, searched
// and indexed.  Symbol runs are written as invisible text over the shapes
// of their symbol.  Sizes come from the same text metrics the cairo painter
// uses, so text lands where cairo puts it.
//
//   SvgPainter painter(width, height, [&](std::string_view s) { out << s; });
//   renderer.draw(painter, frame);
//   painter.finish();                 // writes the closing tag
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "hgfrender/painter.h"
#include "hgfrender/text_metrics.h"

namespace hgfrender {

class SvgPainter final : public Painter {
public:
    using Writer = std::function<void(std::string_view)>;

    // Writes the document's start at once; width and height in pixels.
    // Text is measured with `metrics`, or the build's own (newTextMetrics)
    // when none is given.
    SvgPainter(double width, double height, Writer write, std::unique_ptr<TextMetrics> metrics = nullptr);
    ~SvgPainter() override;
    SvgPainter(const SvgPainter &) = delete;
    SvgPainter &operator=(const SvgPainter &) = delete;

    void clear(Rgb colour) override;
    void fill(const Path &path, const Fill &fill) override;
    void stroke(const Path &path, const Stroke &stroke) override;
    void text(const TextRun &run) override;
    double lineHeight(const TextRun &run) override;

    // Writes what is buffered and the document's end.  Nothing may be drawn
    // afterwards.
    void finish();

private:
    // Elements are written into buffer_, which goes to the writer once it
    // holds kFlushAt bytes (in svg_painter.cpp) and at the end.
    void put(std::string_view s);
    void flushWhenFull();
    void flush();
    struct Pending;
    void addShape(uint8_t kind, bool stroked, std::string d, std::string paint, const Path &path);
    void releaseFill();
    void writeShapes();
    void writePending();
    std::string patternFor(const Fill &fill);
    void clippedHatch(const Path &path, const Fill &fill);

    double width_, height_;
    Writer write_;
    std::string buffer_;
    unsigned clips_ = 0;
    bool finished_ = false;
    std::unique_ptr<TextMetrics> metrics_;
    std::unique_ptr<Pending> pending_;
    // A hatch's key, its pattern's id: the patterns written so far, up to
    // kPatternsHeld (svg_painter.cpp) and then forgotten and written anew
    // when used again, so that memory does not grow with the drawing.
    std::map<std::string, std::string> patterns_;
    unsigned patternIds_ = 0;  // ids given, h1, h2, ...
};

// Text as XML character data or attribute value: &, <, >, " and ' escaped;
// characters XML does not allow (C0 controls but tab, line feed and
// carriage return; invalid UTF-8) become U+FFFD.
std::string xmlEscape(std::string_view utf8);

}  // namespace hgfrender
