// Small builders for hand-made chart files: record framing, the file heads
// of the three kinds, and the few records the spine's tests need.
#pragma once

#include <initializer_list>
#include <string>

#include "harness.h"

namespace hgft {

// Little-endian 16-bit words.
inline Bytes Words(std::initializer_list<int> words) {
    Bytes b;
    for (int w : words) PutU16(b, static_cast<uint16_t>(w));
    return b;
}

inline void Append(Bytes &b, const Bytes &more) { b.insert(b.end(), more.begin(), more.end()); }

// A record whose length field says the body's size.
inline void Record(Bytes &b, uint16_t type, const Bytes &body = {}) {
    PutU16(b, type);
    PutU16(b, static_cast<uint16_t>(body.size()));
    Append(b, body);
}

// A record whose length field says `length`, whatever follows.
inline void RecordHead(Bytes &b, uint16_t type, uint16_t length) {
    PutU16(b, type);
    PutU16(b, length);
}

// "HGB3" and its first record (type 0, four body bytes); byte 11 is 47 for a
// file that holds several charts.
inline Bytes Chart3Head(bool several = false) {
    return {'H', 'G', 'B', '3', 0, 0, 4, 0, 0, 0, 0, static_cast<uint8_t>(several ? 47 : 0)};
}
inline Bytes Chart2Head() { return {'F', 'a', 'l', 'c', 0, 0, 4, 0, 0, 0, 0, 0}; }
inline Bytes PresentationHead() { return {'H', 'G', 'B', '1'}; }

// Chart start record 516 with the extents in the file's order.
inline void ChartStart(Bytes &b, int left, int bottom, int right, int top) {
    Record(b, 516, Words({left, bottom, right, top}));
}

// A group record (box in the file's order, 8 skipped bytes) and its end.
inline void Group(Bytes &b, int left, int bottom, int right, int top) {
    Bytes body = Words({left, bottom, right, top});
    body.resize(body.size() + 8);
    Record(b, 612, body);
    Record(b, 0x1FFF);
}

// A group transform record of six floats.
inline void GroupTransform(Bytes &b, std::initializer_list<float> values) {
    Bytes body;
    for (float v : values) PutFloat(body, v);
    Record(b, 616, body);
}

// A zero-terminated name followed by `filler` bytes, inside a 404 record of
// the given sub-type (20 chart entry, 2 palette reference).
inline void Reference(Bytes &b, uint16_t subType, const std::string &name,
                      int filler = 0) {
    Bytes body = Words({subType, 0});
    body.insert(body.end(), name.begin(), name.end());
    body.push_back(0);
    body.resize(body.size() + static_cast<size_t>(filler), 0xAA);
    Record(b, 404, body);
}
inline void ChartEntry(Bytes &b, const std::string &name, int filler = 0) {
    Reference(b, 20, name, filler);
}

// The smallest 3.x chart: head, chart start, one group, end record.
inline Bytes TinyChart3(int tag = 0) {
    Bytes b = Chart3Head();
    ChartStart(b, 0, 0, 100, 100);
    Group(b, tag, 0, tag + 1, 1);
    Record(b, 1);
    return b;
}

// A 2.x chart with a page record and an end record.
inline Bytes TinyChart2() {
    Bytes b = Chart2Head();
    Bytes page = {0};
    page.resize(15, 0);
    Append(page, Words({5000, 0, 0}));
    Record(b, 10, page);
    Record(b, 1);
    return b;
}

// Events of one routine, in order.
inline std::vector<Event> EventsOf(const Recorder &r, int routine) {
    std::vector<Event> out;
    for (const Event &e : r.events)
        if (e.routine == routine) out.push_back(e);
    return out;
}

inline std::vector<std::string> SectionNames(const Recorder &r) {
    std::vector<std::string> names;
    for (const Event &e : EventsOf(r, HGF_SORTN_SECTION_NAME)) names.push_back(e.text);
    return names;
}

}  // namespace hgft
