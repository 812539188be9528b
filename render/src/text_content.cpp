/*
 * Sends a section through the ordinary renderer with a painter that ignores shapes and hands each
 * non-empty text run to a callback as a TextEntry. The inverse of the renderer's page matrix
 * brings positions and heights back to chart units. The callback form delivers entries while
 * drawing goes on, and the vector form is built on it. The name functions at the end turn a run's
 * kind and alignment into words.
 */
#include "hgfrender/text_content.h"

#include <cmath>

#include "hgfrender/renderer.h"
#include "hgfrender/text_metrics.h"

namespace hgfrender {

namespace {

// A painter that only keeps the text runs, with their anchors taken back
// to chart units.
class TextCollector final : public Painter {
public:
    // Both arguments are kept by reference, so the renderer and the callback must outlive the
    // collector.
    TextCollector(const SectionRenderer &renderer, const std::function<void(TextEntry &&)> &out)
        : renderer_(renderer), out_(out) {}

    void clear(Rgb) override {}
    void fill(const Path &, const Fill &) override {}
    void stroke(const Path &, const Stroke &) override {}
    double lineHeight(const TextRun &run) override { return metrics_->lineHeight(run); }

    void text(const TextRun &run) override {
        if (run.utf8.empty()) return;
        // Device to chart units: the inverse of the renderer's page matrix,
        // set when it started drawing.
        const Affine &page = renderer_.chartToDevice();
        // A page matrix with a zero or non-finite determinant has no usable inverse, so the run is
        // dropped instead of getting infinite coordinates.
        double det = page.xx * page.yy - page.xy * page.yx;
        if (!std::isfinite(det) || std::fabs(det) < 1e-12) return;
        // With xx = yy = 2, x0 = 10 and no skew, det is 4, the inverse scale 0.5 and its x0 -5:
        // device x 30 becomes chart x 10.
        Affine deviceToChart{page.yy / det,  -page.yx / det, -page.xy / det, page.xx / det,
                             (page.xy * page.y0 - page.yy * page.x0) / det,
                             (page.yx * page.x0 - page.xx * page.y0) / det};
        TextEntry e;
        e.kind = run.kind;
        e.utf8 = run.utf8;
        // lineOffset is added in text space, before toDevice, so it follows the run's own
        // rotation.
        Point anchor = deviceToChart.apply(run.toDevice.apply({0, run.lineOffset}));
        e.x = anchor.x;
        e.y = anchor.y;
        e.align = run.align;
        e.anchor = run.anchor;
        // Both scales apply: height 20 at a toDevice scale of 3 and an inverse scale of 0.5 gives
        // 30.
        e.height = run.height * run.toDevice.lengthScale() * deviceToChart.lengthScale();
        e.heightIsCell = run.heightIsCell;
        e.family = run.family;
        e.weight = run.weight;
        e.italic = run.italic;
        e.underline = run.underline;
        e.strikeOut = run.strikeOut;
        e.colour = run.colour;
        out_(std::move(e));
    }

private:
    const SectionRenderer &renderer_;
    const std::function<void(TextEntry &&)> &out_;
    std::unique_ptr<TextMetrics> metrics_ = newTextMetrics();
};

}  // namespace

void sectionText(const Section &section, const Charset &charset,
                 const std::function<void(TextEntry &&)> &each) {
    // A frame of the chart's own size: one device unit per chart unit.
    ChartBox box = pageBoxOf(section);
    SectionRenderer renderer(section, charset);
    TextCollector collector(renderer, each);
    renderer.draw(collector, Frame{box.width(), box.height(), 1.0});
}

std::vector<TextEntry> sectionText(const Section &section, const Charset &charset) {
    std::vector<TextEntry> out;
    sectionText(section, charset, [&out](TextEntry &&e) { out.push_back(std::move(e)); });
    return out;
}

const char *kindName(TextRun::Kind kind) {
    switch (kind) {
    case TextRun::PlacedText: return "placed";
    case TextRun::TextObject: return "object";
    case TextRun::Symbol: return "symbol";
    }
    // Reached only by a value outside the enumerators above.
    return "placed";
}

const char *alignName(TextRun::HAlign align) {
    switch (align) {
    case TextRun::Left: return "left";
    case TextRun::Right: return "right";
    case TextRun::Centre: return "centre";
    }
    return "left";
}

const char *anchorName(TextRun::VAnchor anchor) {
    return anchor == TextRun::Bottom ? "bottom" : "top";
}

}  // namespace hgfrender
