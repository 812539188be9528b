// Text through pango: the layout of a run shared by the cairo painter and
// the pango text metrics.  Layout is done with hinting off, so that sizes do
// not depend on the device's resolution.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_map>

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

// A new pango context on the default cairo font map with hinting off.
PangoContext *newTextContext();

// A one-line layout of the run in `context` at its em size, with its
// underline and strike-out.
LayoutPtr layoutRun(PangoContext *context, const TextRun &run, double em);

// TextMetrics measured with pango, in text space units.  What depends only
// on the face (family, weight, style) and the size is measured once and
// kept: the cell height at the reference size (which gives every em size),
// line heights per size, and the line box per em size, which holds for
// every run whose characters the face's own font has (a character taken
// from a fallback font can make the line taller, so such runs are laid
// out).
class PangoTextMetrics final : public TextMetrics {
public:
    PangoTextMetrics();
    ~PangoTextMetrics() override;
    PangoTextMetrics(const PangoTextMetrics &) = delete;
    PangoTextMetrics &operator=(const PangoTextMetrics &) = delete;

    double emSize(const TextRun &run) override;
    double lineHeight(const TextRun &run) override;
    Extents extents(const TextRun &run) override;
    Extents lineBox(const TextRun &run) override;

private:
    struct Face {
        double cell = -1;                  // at the reference size; -1 until measured
        PangoFont *font = nullptr;         // the face's own font, for its coverage
        std::unordered_map<double, double> lineHeights;  // by em size
        std::unordered_map<double, Extents> boxes;       // by em size
        // Coverage of U+0000..U+00FF, filled as characters are met.
        uint64_t known[4] = {}, covered[4] = {};
    };
    using FaceKey = std::tuple<std::string, int, bool>;
    Face &faceOf(const TextRun &run);
    bool faceHasAll(Face &face, const TextRun &run);

    PangoContext *context_;
    std::map<FaceKey, Face> faces_;
};

}  // namespace hgfrender::detail
