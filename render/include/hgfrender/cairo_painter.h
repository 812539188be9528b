// CairoPainter: a Painter on a cairo context, with pango for text.  Paths
// arrive in device space and are drawn with the context's matrix left as
// the identity; text is laid out with hinting off, so that its size and
// place do not depend on the device's resolution.
#pragma once

#include <memory>

#include "hgfrender/painter.h"

typedef struct _cairo cairo_t;

namespace hgfrender {

class TextMetrics;

class CairoPainter final : public Painter {
public:
    // cr must outlive the painter; its matrix is taken as the device space.
    // With hiddenText, Symbol runs are drawn too, almost transparent, so
    // that a document keeps them in its text (PDF); otherwise they are left
    // out (images).
    CairoPainter(cairo_t *cr, double width, double height, bool hiddenText = false);
    ~CairoPainter() override;
    CairoPainter(const CairoPainter &) = delete;
    CairoPainter &operator=(const CairoPainter &) = delete;

    void clear(Rgb colour) override;
    void fill(const Path &path, const Fill &fill) override;
    void stroke(const Path &path, const Stroke &stroke) override;
    void text(const TextRun &run) override;
    double lineHeight(const TextRun &run) override;

    // Text runs left out because they were too large to lay out: an em of
    // more than kMaxTextEm device units, or a line that could pass
    // kMaxTextWidth.  Fonts and layouts that large fail inside freetype and
    // pango (or overflow their fixed-point sizes); no page shows them.
    static constexpr double kMaxTextEm = 16384;
    static constexpr double kMaxTextWidth = 1 << 20;
    unsigned textLeftOut() const { return textLeftOut_; }

private:
    void setPath(const Path &path);
    void hatch(const Fill &fill);
    cairo_t *cr_;
    double width_, height_;
    bool hiddenText_;
    std::unique_ptr<TextMetrics> metrics_;  // in text space units
    unsigned textLeftOut_ = 0;
};

}  // namespace hgfrender
