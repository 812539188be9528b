// The lines of a hatched fill, shared by the painters so that every output
// hatches alike.
#pragma once

#include "hgfrender/painter.h"

namespace hgfrender::detail {

// The hatch lines of `fill` (one Move and Line per line, device units)
// covering the box x1..x2, y1..y2, placed on multiples of the spacing from
// the page origin so that neighbouring shapes' hatches line up.  The
// caller clips them to the shape.  Empty for a box with no area.
Path hatchLines(const Fill &fill, double x1, double y1, double x2, double y2);

}  // namespace hgfrender::detail
