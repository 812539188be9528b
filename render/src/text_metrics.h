// TextMetrics: the sizes of text as pango lays it out, shared by every
// painter so that a run gets the same em size, line height and baseline
// whether it is drawn with cairo or written as SVG text.  Layout is done
// with hinting off, so that sizes do not depend on the device's resolution.
#pragma once

#include <memory>

#include "hgfrender/painter.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;
typedef struct _PangoLayout PangoLayout;

namespace hgfrender::detail {

struct FontDeleter {
    void operator()(PangoFontDescription *d) const;
};
struct LayoutDeleter {
    void operator()(PangoLayout *l) const;
};
using FontPtr = std::unique_ptr<PangoFontDescription, FontDeleter>;
using LayoutPtr = std::unique_ptr<PangoLayout, LayoutDeleter>;

// The run's family, weight and style at the em size `em` (text space units).
FontPtr describeFont(const TextRun &run, double em);

// A new pango context on the default cairo font map with hinting off.
PangoContext *newTextContext();

// A one-line layout of the run in `context` at its em size, with its
// underline and strike-out.
LayoutPtr layoutRun(PangoContext *context, const TextRun &run, double em);

// Measurements in text space units.
class TextMetrics {
public:
    TextMetrics();
    ~TextMetrics();
    TextMetrics(const TextMetrics &) = delete;
    TextMetrics &operator=(const TextMetrics &) = delete;

    // The em size that gives the run its height: a cell height is ascent
    // plus descent of the font, measured at a reference size and scaled.
    double emSize(const TextRun &run);
    // The height of one line of the run's font.
    double lineHeight(const TextRun &run);

    struct Extents {
        double width = 0;     // of the logical rectangle
        double height = 0;
        double baseline = 0;  // from the top of the logical rectangle
    };
    Extents extents(const TextRun &run);

private:
    PangoContext *context_;
};

}  // namespace hgfrender::detail
