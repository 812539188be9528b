// Text through pango: the layout of a run shared by the cairo painter and
// the pango text metrics.  Layout is done with hinting off, so that sizes do
// not depend on the device's resolution.
#pragma once

#include <memory>
#include <string>

#include "hgfrender/text_metrics.h"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFont PangoFont;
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

// A one-line layout of the run in `context` at its em size, with its
// underline and strike-out.
LayoutPtr layoutRun(PangoContext *context, const TextRun &run, double em);

// The pango context this thread draws text in, with hinting off, for a
// run laid out at `em` under `matrix` (its scale and turn; the painter sets
// it on the context before the layout): one per thread, on a font map of
// the thread's own that is replaced once it has made a few hundred fonts
// (pango keeps every font it makes while its map lives).  Taken afresh for
// each layout.  The metrics below use another context, which never gets a
// matrix.
PangoContext *threadDrawingContext(const TextRun &run, double em, const Affine &matrix);

// TextMetrics measured with pango, in text space units.  What depends only
// on the face (family, weight, style) is looked up once per thread (and
// font map) and kept: its font, the cell height at the reference size (which gives every
// em size) and its coverage.  A line of the face's own characters is as
// high as the font's ascent and descent at the size pango asks the font
// for, which harfbuzz gives for any size without a new font; lines with a
// character from a fallback font (which can make the line taller) are laid
// out.
class PangoTextMetrics final : public TextMetrics {
public:
    double emSize(const TextRun &run) override;
    double lineHeight(const TextRun &run) override;
    Extents extents(const TextRun &run) override;
    Extents lineBox(const TextRun &run) override;
};

}  // namespace hgfrender::detail
