// Small charts that tests in more than one place need.
#pragma once

#include "hgfwriter/writer.h"

namespace hgfw {

// A 3.x chart whose one line of text (41 W at 100 units high) is far too
// large to lay out: drawn as PNG or PDF, the text is left out with a
// warning and the rest of the chart is drawn.
Bytes HugeTextChart();

}  // namespace hgfw
