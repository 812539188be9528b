// Small version 3.x charts for the object record tests, and a compact text
// form of what the host receives, so that whole item sequences can be
// written as one line of a table.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"

namespace hg3t {

using hgft::Bytes;
using hgft::PutI16;
using hgft::PutU16;

struct Pt {
    int16_t x, y;
};

// Object records, appended in order.  Each method writes one record with
// its body length set to the bytes it wrote, unless a length is given.
class Objects {
public:
    Bytes bytes;

    Objects &Record(uint16_t type, const Bytes &body) {
        return Raw(type, static_cast<uint16_t>(body.size()), body);
    }
    Objects &Raw(uint16_t type, uint16_t length, const Bytes &body) {
        PutU16(bytes, type);
        PutU16(bytes, length);
        bytes.insert(bytes.end(), body.begin(), body.end());
        return *this;
    }
    Objects &Ellipse(uint16_t variant, int16_t cx, int16_t cy, int16_t rx,
                     int16_t ry) {
        return Record(static_cast<uint16_t>(0x1020 + variant), Words({cx, cy, rx, ry}));
    }
    Objects &Arc(uint16_t variant, int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                 int16_t closure, int16_t start, int16_t end) {
        return Record(static_cast<uint16_t>(0x1030 + variant),
                      Words({cx, cy, rx, ry, closure, start, end}));
    }
    Objects &Band(uint16_t variant, int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                  int16_t start, int16_t end, int16_t depth) {
        return Record(static_cast<uint16_t>(0x1040 + variant),
                      Words({cx, cy, rx, ry, start, end, depth}));
    }
    Objects &Rect(uint16_t variant, int16_t kind, int16_t s, int16_t x1, int16_t y1,
                  int16_t x2, int16_t y2) {
        return Record(static_cast<uint16_t>(0x1070 + variant),
                      Words({kind, s, x1, y1, x2, y2}));
    }
    // Polylines (0x1050, 0x1080) and polygons (0x1060.., 0x1090..).  A
    // polygon of count 0 still stores one point: pass it in the list.
    Objects &PointList(uint16_t type, const std::vector<std::vector<Pt>> &paths,
                       const std::vector<uint16_t> &counts = {}) {
        Bytes body;
        PutU16(body, 0);
        PutU16(body, static_cast<uint16_t>(paths.size()));
        for (size_t i = 0; i < paths.size(); ++i)
            PutU16(body, counts.empty() ? static_cast<uint16_t>(paths[i].size())
                                        : counts[i]);
        for (const auto &path : paths)
            for (Pt p : path) {
                PutI16(body, p.x);
                PutI16(body, p.y);
            }
        return Record(type, body);
    }
    Objects &Marker(uint16_t type, const std::vector<Pt> &points, uint16_t size,
                    uint16_t shape, uint16_t join) {
        Bytes body;
        PutU16(body, static_cast<uint16_t>(points.size()));
        for (Pt p : points) {
            PutI16(body, p.x);
            PutI16(body, p.y);
        }
        PutU16(body, size);
        PutU16(body, shape);
        PutU16(body, join);
        return Record(type, body);
    }
    // A text record with the string at offset 70 and the trailer right
    // after its 0 byte, unless H and E are given.
    struct Text {
        Bytes string;  // without the 0 byte
        int16_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
        Bytes colour = {0xFF, 0, 0, 0};
        float size = 5.0f;
        uint16_t flags = 0;
        int stringAt = -1;   // H
        int gap = 0;         // bytes between the 0 byte and the trailer
        int tail = 0;        // bytes after the trailer
        bool terminate = true;
    };
    Objects &TextRecord(const Text &t) {
        Bytes body;
        const int h = t.stringAt < 0 ? 70 : t.stringAt;
        const int e = h + static_cast<int>(t.string.size()) + (t.terminate ? 1 : 0) + t.gap;
        PutU16(body, static_cast<uint16_t>(h));
        PutU16(body, static_cast<uint16_t>(e));
        body.resize(62, 0);
        for (int16_t p : {t.p1, t.p2, t.p3, t.p4}) PutI16(body, p);
        body.resize(static_cast<size_t>(h), 0);
        body.insert(body.end(), t.string.begin(), t.string.end());
        if (t.terminate) body.push_back(0);
        body.resize(body.size() + static_cast<size_t>(t.gap), 0x55);
        PutU16(body, 0);
        body.insert(body.end(), t.colour.begin(), t.colour.end());
        body.resize(body.size() + 4, 0);
        hgft::PutFloat(body, t.size);
        PutU16(body, t.flags);
        body.resize(body.size() + static_cast<size_t>(t.tail), 0x66);
        return Record(0x10B0, body);
    }
    Objects &LineColour(Bytes ref) { return Record(0x1100, ref); }
    Objects &FillColour(Bytes ref) { return Record(0x110B, ref); }
    Objects &PatternColour(Bytes ref) { return Record(0x110C, ref); }
    Objects &AltFillColour(Bytes ref) {
        Bytes body = {9, 9, 9, 9};
        body.insert(body.end(), ref.begin(), ref.end());
        body.push_back(9);
        body.push_back(9);
        return Record(0x1110, body);
    }
    Objects &Word(uint16_t type, uint16_t v) { return Record(type, Words({static_cast<int16_t>(v)})); }
    Objects &LineWidth(uint16_t w) { return Word(0x1120, w); }
    Objects &LineStyle(uint16_t v) { return Word(0x112B, v); }
    Objects &FillSwitch(uint16_t v) { return Word(0x112D, v); }
    Objects &FillPattern(uint16_t v) { return Word(0x112E, v); }
    Objects &Transform(std::vector<float> six) {
        Bytes body;
        for (float f : six) hgft::PutFloat(body, f);
        return Record(0x1160, body);
    }
    Objects &EndGroup() { return Record(0x1FFF, {}); }

    static Bytes Words(std::initializer_list<int16_t> words) {
        Bytes b;
        for (int16_t w : words) PutI16(b, w);
        return b;
    }
};

struct Extents {
    int16_t left = 0, bottom = 0, right = 1000, top = 600;
};

// A chart of one group holding the objects.  The group is closed by an
// end-of-group record unless open is set (the data then ends inside it).
inline Bytes Chart(const Objects &objects, Extents x = {}, bool open = false) {
    Bytes f = {'H', 'G', 'B', '3', 0, 0, 4, 0, 0, 0, 0, 0};
    Objects top;
    top.Record(516, Objects::Words({x.left, x.bottom, x.right, x.top}));
    Bytes group = Objects::Words({0, 0, 100, 100});
    group.resize(group.size() + 8, 0);
    top.Record(612, group);
    f.insert(f.end(), top.bytes.begin(), top.bytes.end());
    f.insert(f.end(), objects.bytes.begin(), objects.bytes.end());
    if (!open) {
        Objects tail;
        tail.EndGroup().Record(1, {});
        f.insert(f.end(), tail.bytes.begin(), tail.bytes.end());
    }
    return f;
}

inline std::string Hex(uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", v);
    return buf;
}

inline std::string WordList(const Bytes &b) {
    std::string s;
    for (size_t i = 0; i + 1 < b.size(); i += 2) {
        if (!s.empty()) s += ",";
        s += std::to_string(static_cast<int16_t>(b[i] | (b[i + 1] << 8)));
    }
    return s;
}

// One event as text: items by id with their payload, break calls as B and
// their code.  Attribute items the tests look at closely get names.
inline std::string Describe(const hgft::Event &e) {
    if (e.routine == HGF_SORTN_BREAK) return "B" + std::to_string(e.code);
    const Bytes &p = e.payload;
    switch (e.code) {
        case HGF_ITEM_PEN: {
            auto pen = hgft::PayloadAs<HgfPen>(p);
            return "pen(" + std::to_string(pen.style) + "," + std::to_string(pen.width) +
                   "," + std::to_string(pen.width2) + "," + Hex(pen.colour) + ")";
        }
        case HGF_ITEM_BRUSH: {
            auto brush = hgft::PayloadAs<HgfBrush>(p);
            return "brush(" + std::to_string(brush.style) + "," + Hex(brush.colour) +
                   "," + std::to_string(brush.hatch) + ")";
        }
        case HGF_ITEM_TEXT_COLOUR:
        case HGF_ITEM_BACKGROUND_COLOUR:
            return Hex(static_cast<uint32_t>(e.code)) + "(" +
                   Hex(hgft::PayloadAs<uint32_t>(p)) + ")";
        case HGF_ITEM_TRANSFORM:
            return "xf(" + Hex(static_cast<uint32_t>(p[2] | (p[3] << 8))) + ")";
        case HGF_ITEM_FONT: {
            auto font = hgft::PayloadAs<HgfFont>(p);
            return "font(" + std::to_string(font.height) + "," +
                   std::to_string(font.weight) + "," + std::to_string(font.italic) +
                   "," + std::to_string(font.underline) + ")";
        }
        case HGF_ITEM_TEXT_STRING:
            return "326(" + std::to_string(p[0] | (p[1] << 8)) + ",\"" +
                   std::string(p.begin() + 2, p.end() - 1) + "\")";
        default: break;
    }
    std::string s = Hex(static_cast<uint32_t>(e.code));
    if (!p.empty()) s += "(" + WordList(p) + ")";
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
inline std::string DrawGroup(const Objects &objects, Extents x = {}) {
    hgft::Session s(Chart(objects, x));
    if (s.Open() != 0 || !s.ReadAll()) return "<not read>";
    return GroupEvents(s.recorder);
}

}  // namespace hg3t
