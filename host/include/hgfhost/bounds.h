// DrawingBounds: the box of what a section draws, in chart units, each
// shape taken through the object transform (0x109) and the transform of
// the group it is in (0x30E) as a host applies them.  Shapes count by their
// defining points: boxes by their four corners (an arc by its ellipse's
// box), point lists by their points, a text frame by its two corners,
// placed text by its anchor.
#pragma once

#include "hgfhost/items.h"

namespace hgfhost {

struct Bounds {
    bool any = false;                       // nothing counted yet
    double left = 0, bottom = 0, right = 0, top = 0;
    void add(double x, double y);
};

class DrawingBounds : public ItemVisitor {
public:
    // objectInsideGroup: an object's own transform applies first, then its
    // group's; false: the other way round.
    explicit DrawingBounds(bool objectInsideGroup = true) : objectInsideGroup_(objectInsideGroup) {}

    const Bounds &bounds() const { return bounds_; }

    void onSectionStart(int32_t sectionType) override;
    void onTransform(const TransformRecord &transform) override;
    void onBeginGroup(const GroupItem &group) override;
    void onEndGroup() override;

    void onEllipse(const HgfBox &box) override { corners(box.x1, box.y1, box.x2, box.y2); }
    void onLine(HgfPoint from, HgfPoint to) override;
    void onRectangle(const HgfBox &box) override { corners(box.x1, box.y1, box.x2, box.y2); }
    void onRoundRect(const HgfRoundRect &r) override { corners(r.x1, r.y1, r.x2, r.y2); }
    void onArc(const HgfArc &a) override { corners(a.left, a.top, a.right, a.bottom); }
    void onClosedArc(const HgfArc &a) override { corners(a.left, a.top, a.right, a.bottom); }
    void onReverseArc(const HgfArc &a) override { corners(a.left, a.top, a.right, a.bottom); }
    void onPolyline(const Polyline &polyline) override;
    void onPlacedText(const PlacedText &text) override { point(text.head.x, text.head.y); }
    void onBeginText(const HgfBeginText &frame) override;

private:
    void point(double x, double y);
    void corners(double x1, double y1, double x2, double y2);

    bool objectInsideGroup_;
    Matrix object_;
    Matrix group_;
    Bounds bounds_;
};

}  // namespace hgfhost
