// Small version 3.x charts for the object record tests, and a compact text
// form of what the host receives, so that whole item sequences can be
// written as one line of a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "hgfhost/items.h"
#include "hgfwriter/writer.h"

namespace hg3t {

using hgft::Bytes;

// The object records of one group, written with the chart file writer.
using Build = std::function<void(hgfw::ChartWriter &)>;

// A chart of one group holding the objects, with extents 0..1000 by 0..600
// unless given.  The group is closed by an end-of-group record and the
// chart by an end record, unless open is set (the data then ends inside the
// group).
inline Bytes Chart(const Build &objects, hgfw::Box extents = {0, 0, 1000, 600},
                   bool open = false) {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart(extents);
    w.group({0, 0, 100, 100});
    objects(w);
    if (!open) {
        w.endGroup();
        w.endRecord();
    }
    return w.bytes();
}

inline std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

// A payload as the signed words it holds.
inline std::string WordList(const Bytes &b) {
    std::string s;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        if (!s.empty()) s += ",";
        s += std::to_string(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    }
    return s;
}

inline std::string DescribeView(const hgfhost::DecodedItem &item, const Bytes &p) {
    const hgfhost::ItemView &v = item.view;
    switch (item.id) {
        case HGF_ITEM_PEN: {
            const auto &pen = std::get<HgfPen>(v);
            return "pen(" + std::to_string(pen.style) + "," + std::to_string(pen.width) +
                   "," + std::to_string(pen.width2) + "," + Hex(pen.colour) + ")";
        }
        case HGF_ITEM_BRUSH: {
            const auto &brush = std::get<HgfBrush>(v);
            return "brush(" + std::to_string(brush.style) + "," + Hex(brush.colour) +
                   "," + std::to_string(brush.hatch) + ")";
        }
        case HGF_ITEM_TEXT_COLOUR:
        case HGF_ITEM_BACKGROUND_COLOUR:
            return Hex(static_cast<uint32_t>(item.id)) + "(" +
                   Hex(std::get<hgfhost::ColourItem>(v).colour) + ")";
        case HGF_ITEM_TRANSFORM:
            return "xf(" + Hex(std::get<hgfhost::TransformItem>(v).transform.flags) + ")";
        case HGF_ITEM_FONT: {
            const auto &font = std::get<HgfFont>(v);
            return "font(" + std::to_string(font.height) + "," +
                   std::to_string(font.weight) + "," + std::to_string(font.italic) +
                   "," + std::to_string(font.underline) + ")";
        }
        case HGF_ITEM_POINTS: {
            // Long batches by their point count only.
            const auto &points = std::get<hgfhost::PointsItem>(v).points;
            if (points.size() > 4) return "313[" + std::to_string(points.size()) + "]";
            break;
        }
        case HGF_ITEM_TEXT_STRING: {
            const auto &text = std::get<hgfhost::TextString>(v);
            return "326(" + std::to_string(text.length) + ",\"" + text.text + "\")";
        }
        default: break;
    }
    std::string s = Hex(static_cast<uint32_t>(item.id));
    if (!p.empty()) s += "(" + WordList(p) + ")";
    return s;
}

// One event as text: items by id with their payload, break calls as B and
// their code.  Attribute items the tests look at closely get names.  The
// payload is read through the host's item catalogue; one that breaks its
// size rule is marked "!" and its problem.
inline std::string Describe(const hgft::Event &e) {
    if (e.routine == HGF_SORTN_BREAK) return "B" + std::to_string(e.code);
    const Bytes &p = e.payload;
    hgfhost::DecodedItem item = hgfhost::decodeItem(
        e.code, static_cast<uint16_t>(p.size()), p.empty() ? nullptr : p.data());
    std::string s = DescribeView(item, p);
    if (item.known() && !item.problem.empty()) s += "!(" + item.problem + ")";
    return s;
}

// Everything the host received from just after the begin group item up to
// and including the end group item, as one line.
inline std::string GroupEvents(const hgft::Recorder &r) {
    std::string s;
    bool inside = false;
    for (const hgft::Event &e : r.events) {
        const bool item = e.routine == HGF_SORTN_OBJECT_ITEM ||
                          e.routine == HGF_SORTN_ATTRIBUTE_ITEM;
        if (item && e.code == HGF_ITEM_BEGIN_GROUP) {
            inside = true;
            continue;
        }
        if (!inside || (!item && e.routine != HGF_SORTN_BREAK)) continue;
        if (!s.empty()) s += " ";
        s += Describe(e);
        if (item && e.code == HGF_ITEM_END_GROUP) break;
    }
    return s;
}

// Reads a one-group chart of these objects to its end and returns what the
// group sent.
inline std::string DrawGroup(const Build &objects,
                             hgfw::Box extents = {0, 0, 1000, 600}) {
    hgft::Session s(Chart(objects, extents));
    if (s.Open() != 0 || !s.ReadAll()) return "<not read>";
    return GroupEvents(s.recorder);
}

}  // namespace hg3t
