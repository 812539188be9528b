/*
 * Grows one bounding box per section from the end points of lines, the points of polylines and the
 * two corners of text frames. Each point passes through the object and group transforms in force
 * when it arrives, so transforms have to be reported before the geometry they affect. A section
 * start clears the box and both transforms.
 */
#include "hgfhost/bounds.h"

#include <algorithm>

namespace hgfhost {

void Bounds::add(double x, double y) {
    if (!any) {
        left = right = x;
        bottom = top = y;
        any = true;
        return;
    }
    left = std::min(left, x);
    right = std::max(right, x);
    bottom = std::min(bottom, y);
    top = std::max(top, y);
}

void DrawingBounds::onSectionStart(int32_t) {
    object_ = group_ = Matrix{};
    bounds_ = Bounds{};
}

void DrawingBounds::onTransform(const TransformRecord &transform) {
    object_ = matrixOf(transform);
}

void DrawingBounds::onBeginGroup(const GroupItem &group) {
    group_ = group.transform ? matrixOf(*group.transform) : Matrix{};
}

// object_ stays as it was; a later transform or section start replaces it.
void DrawingBounds::onEndGroup() { group_ = Matrix{}; }

void DrawingBounds::onLine(HgfPoint from, HgfPoint to) {
    point(from.x, from.y);
    point(to.x, to.y);
}

void DrawingBounds::onPolyline(const Polyline &polyline) {
    for (const HgfPoint &p : polyline.points) point(p.x, p.y);
}

void DrawingBounds::onBeginText(const HgfBeginText &frame) {
    point(frame.p1, frame.p2);
    point(frame.p3, frame.p4);
}

void DrawingBounds::point(double x, double y) {
    // The order matters because matrix products do not commute: a shift followed by a scaling
    // differs from a scaling followed by a shift.
    Matrix m = objectInsideGroup_ ? group_.after(object_) : object_.after(group_);
    double cx = 0, cy = 0;
    m.apply(x, y, cx, cy);
    bounds_.add(cx, cy);
}

void DrawingBounds::corners(double x1, double y1, double x2, double y2) {
    // All four: a rotating transform can put any of them outermost.
    point(x1, y1);
    point(x2, y1);
    point(x2, y2);
    point(x1, y2);
}

}  // namespace hgfhost
