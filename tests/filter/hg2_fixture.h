// Version 2.x chart bytes for the hg2 tests, and a readable form of the
// items the filter sends for them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "hgfhost/items.h"

namespace hg2t {

using hgft::Bytes;
using hgft::PutI16;
using hgft::PutU16;

inline void Append(Bytes &to, const Bytes &from) {
    to.insert(to.end(), from.begin(), from.end());
}

inline void PutRecord(Bytes &b, uint16_t type, const Bytes &body) {
    PutU16(b, type);
    PutU16(b, static_cast<uint16_t>(body.size()));
    Append(b, body);
}

// A record whose length field says `length`, whatever the body holds.
inline void PutRecordAs(Bytes &b, uint16_t type, uint16_t length, const Bytes &body) {
    PutU16(b, type);
    PutU16(b, length);
    Append(b, body);
}

// "Falc", the first record, record 30 with (r0, r1) and the page record of a
// 13925 x 10760 page from (0, 0): extents left 0, top 10760, right 13925,
// bottom 0; the text cursor starts at (0, 10760).
inline Bytes Chart2Head(uint16_t r0 = 0, uint16_t r1 = 0) {
    Bytes b = {'F', 'a', 'l', 'c', 0, 0, 4, 0, 0, 0, 0, 0};
    Bytes r30;
    PutU16(r30, r0);
    PutU16(r30, r1);
    PutRecord(b, 30, r30);
    Bytes page(15, 0);  // orientation 0 and 14 unused bytes
    PutU16(page, 5000);
    PutI16(page, 0);
    PutI16(page, 0);
    PutRecord(b, 10, page);
    return b;
}
constexpr int16_t kTop = 10760;
constexpr int16_t kRight = 13925;

// Body of a text line record (type 33): 25 + n bytes.
inline Bytes TextLine(int16_t kind, float size, int8_t justify, const std::string &text,
                      uint8_t style = 0, int8_t countByte = 0, bool useCount = false) {
    Bytes b;
    PutU16(b, 0);
    PutI16(b, kind);
    b.resize(b.size() + 4);
    hgft::PutFloat(b, size);
    b.push_back(0);
    b.push_back(static_cast<uint8_t>(justify));
    b.resize(b.size() + 8);
    b.push_back(static_cast<uint8_t>(useCount ? countByte : static_cast<int8_t>(text.size())));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    b.push_back(style);
    return b;
}

// Body of a label record (type 34): 5 + n bytes.
inline Bytes Label(const std::string &text, uint8_t style = 0) {
    Bytes b;
    PutU16(b, 0);
    b.push_back(static_cast<uint8_t>(text.size()));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    b.push_back(style);
    return b;
}

inline Bytes BulletStyle(uint8_t style) {
    Bytes b(7, 0);
    b[0] = style;
    return b;
}

// Drawing list entries.
struct List {
    Bytes b;
    List &Word(int v) { PutU16(b, static_cast<uint16_t>(v)); return *this; }
    List &Words(std::initializer_list<int> vs) { for (int v : vs) Word(v); return *this; }
    List &Points(int count, int x0 = 0) {
        for (int i = 0; i < count; ++i) Words({x0 + i, 1000 + i});
        return *this;
    }
    List &Polyline(int count) { Words({2, count, 0}); return Points(count); }
    List &Shape(int count, int closure) { Words({3, count, closure}); return Points(count); }
    // Entry 8 with n characters, the style as the first attribute byte.
    List &Text(int x, int y, const std::string &s, uint8_t style = 0) {
        Words({8, x, y});
        b.push_back(static_cast<uint8_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(style);
        for (size_t i = 1; i < s.size(); ++i) b.push_back(0x55);
        if (!s.empty()) b.push_back(0x66);
        return *this;
    }
    List &End() { return Word(19); }
};

// A picture block: code 20, unused word, form, options, a table of t
// entries, the list, then its size in words (the whole block, code word
// included).  Every piece has an even size, so the block does too.
inline Bytes Block(const List &list, uint16_t form = 0, const Bytes &options = {},
                   uint16_t table = 0) {
    Bytes b;
    PutU16(b, 20);
    PutU16(b, 0);
    PutU16(b, form);
    PutU16(b, static_cast<uint16_t>(options.size()));
    Append(b, options);
    PutU16(b, table);
    b.resize(b.size() + 4u * table, 0xEE);
    Append(b, list.b);
    PutU16(b, static_cast<uint16_t>((b.size() + 2) / 2));
    return b;
}

// Form 2 options of 8 bytes with the given fill byte.
inline Bytes FillOptions(uint8_t fill) {
    Bytes b(7, 0);
    b.push_back(fill);
    return b;
}

// Items in a readable form: the id in hex, then the payload.  Placed text
// shows its head and characters, fonts their height and style, brushes
// their style; every other payload is shown as i16 words.
inline std::string Describe(int id, const Bytes &p) {
    char head[16];
    std::snprintf(head, sizeof head, "%x", id);
    std::string s = head;
    hgfhost::DecodedItem item = hgfhost::decodeItem(id, static_cast<uint16_t>(p.size()),
                                                    p.empty() ? nullptr : p.data());
    const hgfhost::ItemView &v = item.view;
    if (id == HGF_ITEM_FONT) {
        const auto &f = std::get<HgfFont>(v);
        return s + " h" + std::to_string(f.height) + " w" + std::to_string(f.weight) +
               (f.italic ? " i" : "") + (f.underline ? " u" : "");
    }
    if (id == HGF_ITEM_BRUSH) return s + " style" + std::to_string(std::get<HgfBrush>(v).style);
    if (id == HGF_ITEM_PEN || id == HGF_ITEM_TEXT_COLOUR) return s;
    if (id == HGF_ITEM_PLACED_TEXT) {
        const auto &t = std::get<hgfhost::PlacedText>(v);
        return s + " " + std::to_string(t.head.x) + "," + std::to_string(t.head.y) + " f" +
               std::to_string(t.head.flags) + " n" + std::to_string(t.head.count) + " '" +
               t.text + "'";
    }
    if (id == HGF_ITEM_POINTS)
        return s + " x" + std::to_string(std::get<hgfhost::PointsItem>(v).points.size());
    for (size_t i = 0; i + 1 < p.size(); i += 2) {
        auto w = static_cast<int16_t>(p[i] | p[i + 1] << 8);
        s += (i == 0 ? " " : ",") + std::to_string(w);
    }
    return s;
}

inline std::vector<std::string> Describe(const std::vector<std::pair<int, Bytes>> &items) {
    std::vector<std::string> out;
    for (const auto &[id, p] : items) out.push_back(Describe(id, p));
    return out;
}

// The items of a whole read of `file`, described, from the first read call
// on (its background mode and text colour items included).
inline std::vector<std::string> ReadItems(const Bytes &file, std::vector<int32_t> *breaks = nullptr) {
    hgft::Session s(file);
    if (s.Open() != 0) return {"not opened"};
    if (!s.ReadAll(100)) return {"did not end"};
    if (breaks != nullptr) *breaks = s.recorder.Breaks();
    return Describe(s.recorder.Items());
}

}  // namespace hg2t
