#include "hgfwriter/fixtures.h"

#include <string>

namespace hgfw {

Bytes HugeTextChart() {
    ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 2, 2});
    w.group({0, 0, 2, 2});
    Text3 t;
    t.p1 = 0, t.p2 = 1, t.p3 = 2, t.p4 = 2;
    t.text = std::string(41, 'W');
    t.size = 5000;  // percent of the smaller side: 100 units
    w.text(t);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

}  // namespace hgfw
