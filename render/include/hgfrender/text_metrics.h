// TextMetrics: how big a text run is, as the painters place it.  Every
// painter asks the same questions of it, so that a run gets the same em
// size, line height and baseline whether it is drawn with cairo or written
// as SVG text.  The build's own implementation is pango's (newTextMetrics);
// a build without pango (a browser's) provides another that measures the
// same font, and passes it to the SVG painter.
//
//   auto metrics = hgfrender::newTextMetrics();
//   double em = metrics->emSize(run);            // text space units
//   TextMetrics::Extents box = metrics->lineBox(run);
#pragma once

#include <memory>

#include "hgfrender/painter.h"

namespace hgfrender {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;

    // The em size that gives the run its height: a cell height is the
    // ascent plus descent of the run's font (measured at a reference size
    // and scaled), any other height is the em itself.
    virtual double emSize(const TextRun &run) = 0;
    // The height of one line of the run's font (for several strings in one
    // text object).
    virtual double lineHeight(const TextRun &run) = 0;

    // The logical rectangle of the run laid out on one line at emSize(run),
    // in text space units.
    struct Extents {
        double width = 0;
        double height = 0;
        double baseline = 0;  // from the top of the rectangle
    };
    virtual Extents extents(const TextRun &run) = 0;
    // Height and baseline only, width left 0: all that a painter which
    // leaves the placing of characters to its viewer needs (SVG).
    virtual Extents lineBox(const TextRun &run) { return extents(run); }
};

// The metrics of this build: pango's, with hinting off, so that sizes do
// not depend on the device's resolution.  One object per thread.
std::unique_ptr<TextMetrics> newTextMetrics();

}  // namespace hgfrender
