// The text metrics of the page's build: the vertical metrics of the face
// the page ships and names first (DejaVu Sans; regular, bold and oblique
// share them), so that em sizes and baselines match what pango measures
// for the same face natively.  The SVG places text by its baseline and
// leaves the characters to the browser, so no advance widths are needed.
#include <algorithm>
#include <cstdint>

#include "hgfrender/text_metrics.h"

namespace hgfrender {

namespace {

// Font units per em, ascender and descender of the face's horizontal
// header.
constexpr int64_t kUnitsPerEm = 2048;
constexpr int64_t kAscender = 1901;
constexpr int64_t kDescender = 483;
constexpr double kCellPerEm = static_cast<double>(kAscender + kDescender) / kUnitsPerEm;
// Layout units per text space unit.
constexpr double kUnit = 1024;

class FaceMetrics final : public TextMetrics {
public:
    double emSize(const TextRun &run) override { return run.heightIsCell ? run.height / kCellPerEm : run.height; }

    double lineHeight(const TextRun &run) override {
        return run.heightIsCell ? run.height : run.height * kCellPerEm;
    }

    // As pango measures a face without hinting: the em in whole 1/1024
    // units, each vertical metric scaled to it and rounded to the nearest
    // 1/1024 (half up).
    Extents extents(const TextRun &run) override {
        double em = std::max(emSize(run), 0.01);
        auto scale = static_cast<int64_t>(em * kUnit);
        auto scaled = [scale](int64_t units) {
            return static_cast<double>((units * scale * (65536 / kUnitsPerEm) + 32768) >> 16);
        };
        double ascent = scaled(kAscender), descent = scaled(kDescender);
        Extents e;
        e.height = (ascent + descent) / kUnit;
        e.baseline = ascent / kUnit;
        return e;
    }
};

}  // namespace

std::unique_ptr<TextMetrics> newTextMetrics() { return std::make_unique<FaceMetrics>(); }

}  // namespace hgfrender
