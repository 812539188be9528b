/*
 * Steps parallel lines across the box by the spacing, one family per direction and two for the
 * crossed styles, gathered in one path.
 */
#include "hatch.h"

#include <cmath>

#include "hgfilter/hgfilter_items.h"

namespace hgfrender::detail {

Path hatchLines(const Fill &f, double x1, double y1, double x2, double y2) {
    Path path;
    if (!(x2 > x1 && y2 > y1)) return path;
    // The loops divide and step by s, so it must be positive; NaN also gives 8.
    double s = f.spacing > 0 ? f.spacing : 8;
    bool horizontal = f.hatch == HGF_HATCH_HORIZONTAL || f.hatch == HGF_HATCH_CROSS;
    bool vertical = f.hatch == HGF_HATCH_VERTICAL || f.hatch == HGF_HATCH_CROSS;
    bool down = f.hatch == HGF_HATCH_FDIAGONAL || f.hatch == HGF_HATCH_DIAGCROSS;  // "\"
    bool up = f.hatch == HGF_HATCH_BDIAGONAL || f.hatch == HGF_HATCH_DIAGCROSS;    // "/"
    // Offsets of half a pixel keep one-pixel lines on whole pixels.
    double half = f.lineWidth / 2;
    if (horizontal)
        for (double y = std::floor(y1 / s) * s; y <= y2; y += s) {
            path.moveTo({x1, y + half});
            path.lineTo({x2, y + half});
        }
    if (vertical)
        for (double x = std::floor(x1 / s) * s; x <= x2; x += s) {
            path.moveTo({x + half, y1});
            path.lineTo({x + half, y2});
        }
    // c is least at corner (x2, y1) and greatest at (x1, y2): a box 0..20 by 0..10 with s = 8
    // takes -24 to 8.
    if (down)  // y - x = c
        for (double c = std::floor((y1 - x2) / s) * s; c <= y2 - x1; c += s) {
            path.moveTo({x1 - 1, x1 - 1 + c});
            path.lineTo({x2 + 1, x2 + 1 + c});
        }
    if (up)  // y + x = c
        for (double c = std::floor((y1 + x1) / s) * s; c <= y2 + x2; c += s) {
            // Here y = c - x, taken one unit past each side so that line ends fall outside the
            // box.
            path.moveTo({x1 - 1, c - x1 + 1});
            path.lineTo({x2 + 1, c - x2 - 1});
        }
    return path;
}

}  // namespace hgfrender::detail
