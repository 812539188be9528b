/*
 * Builds chart, presentation and palette files in memory as little-endian bytes, then saves them
 * in one go. Almost everything after the opening signature is a record: a type word, a length word
 * and a body. begin() leaves room for the length and end() fills it in, so records may nest but
 * must be closed innermost first. Pictures are put together separately: a draw list collects
 * drawing entries, a block wraps the list with its form options, and a picture joins blocks and
 * loose words into the body of one record. Values that do not fit their field mostly raise
 * std::logic_error, while overrides in the argument types let a caller write counts and lengths
 * that differ from the data.
 */
#include "hgfwriter/writer.h"

#include <bit>
#include <fstream>
#include <stdexcept>

namespace hgfw {

// ---- ByteWriter ------------------------------------------------------------

ByteWriter &ByteWriter::u8(uint8_t v) {
    data_.push_back(v);
    return *this;
}

ByteWriter &ByteWriter::i8(int8_t v) { return u8(static_cast<uint8_t>(v)); }

// Low byte first whatever the host's byte order: 0x1234 goes out as 34 12. The wider integers and
// floats follow the same order.
ByteWriter &ByteWriter::u16(uint16_t v) {
    data_.push_back(static_cast<uint8_t>(v & 0xFF));
    data_.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
}

ByteWriter &ByteWriter::i16(int16_t v) { return u16(static_cast<uint16_t>(v)); }

ByteWriter &ByteWriter::u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        data_.push_back(static_cast<uint8_t>((v >> shift) & 0xFF));
    }
    return *this;
}

ByteWriter &ByteWriter::i32(int32_t v) { return u32(static_cast<uint32_t>(v)); }

// Writes the bit pattern of the float, not a converted number: 1.0f is 0x3F800000 and goes out as
// 00 00 80 3F.
ByteWriter &ByteWriter::f32(float v) { return u32(std::bit_cast<uint32_t>(v)); }

// b must not be this writer's own buffer, because insert may move the storage it is still reading
// from.
ByteWriter &ByteWriter::raw(const Bytes &b) {
    data_.insert(data_.end(), b.begin(), b.end());
    return *this;
}

// Copies the characters unchanged and adds no terminator. The cast keeps code page bytes above 127
// intact where char is signed, so \x81 is stored as 0x81.
ByteWriter &ByteWriter::raw(std::string_view chars) {
    for (char c : chars) data_.push_back(static_cast<uint8_t>(c));
    return *this;
}

ByteWriter &ByteWriter::zeros(size_t n) {
    data_.insert(data_.end(), n, uint8_t{0});
    return *this;
}

ByteWriter &ByteWriter::cstr(std::string_view chars) {
    raw(chars);
    return u8(0);
}

// Writes a whole record at once. With a length given, that value stands in the header even if the
// body has another size; picture() relies on this.
ByteWriter &ByteWriter::record(uint16_t type, const Bytes &body,
                               std::optional<uint16_t> length) {
    size_t mark = begin(type, length);
    raw(body);
    return end(mark);
}

// Opens a record and returns its mark, the offset of its type word, which end() needs back.
// Without a given length the header gets 0 as a placeholder; with one, the record is marked as
// fixed and end() leaves the value alone.
size_t ByteWriter::begin(uint16_t type, std::optional<uint16_t> length) {
    // A length set by withLength() wins over the argument and is used up here, so it affects one
    // record only: the next to be opened, whichever method opens it.
    if (nextLength_) length = nextLength_;
    nextLength_.reset();
    size_t mark = data_.size();
    u16(type);
    u16(length.value_or(0));
    open_.push_back({mark, length.has_value()});
    return mark;
}

// Closes the innermost open record. A mark that is not on top of the stack throws, since patching
// an outer record first would give it a length that misses the rest of its contents.
ByteWriter &ByteWriter::end(size_t mark) {
    if (open_.empty() || open_.back().mark != mark) {
        throw std::logic_error("hgfw: end() does not match the last begin()");
    }
    Open o = open_.back();
    open_.pop_back();
    // The length sits 2 bytes after the mark, and the 4 header bytes are not counted: a record
    // with one word as its body spans 6 bytes and gets length 2. A body above 65535 bytes throws.
    if (!o.fixed) patchU16(mark + 2, checkedLength(data_.size() - mark - 4));
    return *this;
}

// Gives the next record a length that need not match its body. For example, withLength(7) before
// fillColour() writes 7 above a 4-byte body.
ByteWriter &ByteWriter::withLength(uint16_t length) {
    nextLength_ = length;
    return *this;
}

void ByteWriter::patchU16(size_t offset, uint16_t v) {
    // The first test keeps the subtraction from wrapping round, and subtracting avoids the
    // overflow that offset + 2 could have. With 10 bytes of data, offset 8 is the last one
    // accepted.
    if (offset > data_.size() || data_.size() - offset < 2) {
        throw std::logic_error("hgfw: patch outside the data");
    }
    data_[offset] = static_cast<uint8_t>(v & 0xFF);
    data_[offset + 1] = static_cast<uint8_t>(v >> 8);
}

// Call this once all records are ended: one still open without a fixed length has 0 in its header.
// An existing file is replaced.
void ByteWriter::save(const std::filesystem::path &path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("hgfw: cannot create " + path.string());
    out.write(reinterpret_cast<const char *>(data_.data()),
              static_cast<std::streamsize>(data_.size()));
    // Buffered output may fail only when it is flushed, so the stream is closed before its state
    // is tested.
    out.close();
    if (!out) throw std::runtime_error("hgfw: cannot write " + path.string());
}

uint16_t ByteWriter::checkedLength(size_t n) {
    if (n > 0xFFFF) throw std::logic_error("hgfw: length does not fit 16 bits");
    return static_cast<uint16_t>(n);
}

// ---- Field types -----------------------------------------------------------

Colour Colour::entry(uint8_t index) {
    // The first byte holds the index plus one, so entry(0) gives 1 and entry(253) gives 254. The
    // bound keeps 255 from being produced and the sum from wrapping to 0.
    if (index > 253) throw std::logic_error("hgfw: palette entry above 253");
    return {static_cast<uint8_t>(index + 1), 0, 0, 0};
}

// Flattens the sub-paths into one run of points plus one count for each. Paths of 3 and 2 points
// give counts {3, 2} and 5 points, so the counts add up to the number of points. An empty path
// keeps its place with a count of 0.
PathList PathList::of(const std::vector<std::vector<Point>> &paths) {
    PathList l;
    for (const auto &p : paths) {
        if (p.size() > 0xFFFF) throw std::logic_error("hgfw: sub-path too long");
        l.counts.push_back(static_cast<uint16_t>(p.size()));
        l.points.insert(l.points.end(), p.begin(), p.end());
    }
    return l;
}

// ---- DrawList --------------------------------------------------------------

namespace {

uint16_t countOf(size_t n) {
    if (n > 0xFFFF) throw std::logic_error("hgfw: count does not fit 16 bits");
    return static_cast<uint16_t>(n);
}

void points(ByteWriter &w, const std::vector<Point> &pts) {
    for (const Point &p : pts) w.i16(p.x).i16(p.y);
}

}  // namespace

DrawList &DrawList::openList(const std::vector<Point> &pts) {
    return pointsWithCount(2, countOf(pts.size()), 0, pts);
}

DrawList &DrawList::shape(uint16_t closure, const std::vector<Point> &pts) {
    return pointsWithCount(3, countOf(pts.size()), closure, pts);
}

DrawList &DrawList::openList24(const std::vector<Point> &pts) {
    return pointsWithCount(24, countOf(pts.size()), 0, pts);
}

// Shared layout of the point entries: code, count, one more word, then 4 bytes per point. The
// count is passed apart from the points and is not compared with them, which lets pointList()
// write its own k there.
DrawList &DrawList::pointsWithCount(uint16_t code, uint16_t count,
                                    uint16_t w, const std::vector<Point> &pts) {
    w_.u16(code).u16(count).u16(w);
    points(w_, pts);
    return *this;
}

DrawList &DrawList::nop(uint16_t code, uint16_t w) {
    w_.u16(code).u16(w);
    return *this;
}

// After the characters come the style byte, one attr byte for each character past the first, and a
// closing 0 if there is any text. That makes n + 1 bytes after n characters, so the entry is
// always 2n + 8 bytes long and the list stays on word boundaries: "rounded" takes 22.
DrawList &DrawList::text(int16_t x, int16_t y, std::string_view chars,
                         uint8_t style, uint8_t attr) {
    // The count is stored in a signed byte, which holds at most 127.
    if (chars.size() > 127) throw std::logic_error("hgfw: text entry over 127");
    ByteWriter after;
    after.u8(style);
    for (size_t i = 1; i < chars.size(); ++i) after.u8(attr);
    if (!chars.empty()) after.u8(0);
    return textRaw(x, y, static_cast<int8_t>(chars.size()), chars, after.bytes());
}

// Writes the count and the trailing bytes as given, without comparing them with the characters, so
// an odd number of bytes is possible here.
DrawList &DrawList::textRaw(int16_t x, int16_t y, int8_t count,
                            std::string_view chars, const Bytes &after) {
    w_.u16(8).i16(x).i16(y).i8(count).raw(chars).raw(after);
    return *this;
}

DrawList &DrawList::height(uint16_t h) { return nop(9, h); }
DrawList &DrawList::align(uint16_t v) { return nop(10, v); }
DrawList &DrawList::pending(uint16_t v) { return nop(12, v); }

DrawList &DrawList::pointList(uint16_t k, const std::vector<Point> &pts) {
    return pointsWithCount(16, k, 0, pts);
}

// Writes the same end word that blockBytes() adds when the block's endList is set, so using both
// puts two of them in the block.
DrawList &DrawList::endList() {
    w_.u16(19);
    return *this;
}

DrawList &DrawList::brush(uint16_t v, uint16_t fill) {
    w_.u16(22).u16(0).u16(v).u16(fill);
    return *this;
}

DrawList &DrawList::ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                            uint16_t fill) {
    w_.u16(23).i16(cx).i16(cy).i16(rx).i16(ry).u16(0).u16(fill);
    return *this;
}

DrawList &DrawList::roundRect(int16_t corner, int16_t x1, int16_t y1,
                              int16_t x2, int16_t y2, uint16_t fill) {
    w_.u16(25).i16(corner).i16(x1).i16(y1).i16(x2).i16(y2).u16(0).u16(fill);
    return *this;
}

DrawList &DrawList::word(uint16_t v) {
    w_.u16(v);
    return *this;
}

DrawList &DrawList::raw(const Bytes &b) {
    w_.raw(b);
    return *this;
}

// ---- Pictures --------------------------------------------------------------

Bytes PictureBlock::formOptions2(uint8_t fill, uint16_t length) {
    if (length < 8) throw std::logic_error("hgfw: form 2/4 options need 8 bytes");
    Bytes b(length, 0);
    b[7] = fill;
    return b;
}

// As for forms 2 and 4, but the fill byte is at offset 1, so 2 bytes are enough.
Bytes PictureBlock::formOptions5(uint8_t fill, uint16_t length) {
    if (length < 2) throw std::logic_error("hgfw: form 5/6 options need 2 bytes");
    Bytes b(length, 0);
    b[1] = fill;
    return b;
}

namespace {

// The block without its m word, and the m that counts all of it.
Bytes blockBytes(const PictureBlock &b, uint16_t &m) {
    ByteWriter w;
    w.u16(20).u16(b.unused).u16(b.form);
    // The argument of value_or is evaluated even when formLength is set, so options above 65535
    // bytes throw either way.
    w.u16(b.formLength.value_or(countOf(b.formOptions.size())));
    w.raw(b.formOptions);
    w.u16(b.tableSize).zeros(size_t{4} * b.tableSize);
    w.raw(b.list.bytes());
    if (b.endList) w.u16(19);
    size_t total = w.size() + 2;  // with the m word
    // m counts 16-bit words, its own included, and rounds up. With 8 option bytes, no table, an
    // empty list and the end word, 20 bytes are written; adding 2 gives 22 and m is 11. An odd 21
    // bytes would give 23 and m 12.
    m = b.blockWords.value_or(countOf((total + 1) / 2));
    return w.bytes();
}

// Tells whether a loose word adds its 2 bytes to the picture's counted length. The codes listed
// here do not; any other value does, including 20, the word that starts a block.
bool countedWord(uint16_t code) {
    switch (code) {
    case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10: case 12:
    case 16: case 17: case 18: case 19: case 21: case 22: case 23: case 24:
    case 25:
        return false;
    default:
        return true;
    }
}

}  // namespace

Picture &Picture::block(const PictureBlock &b) {
    parts_.push_back({true, b, 0});
    return *this;
}

Picture &Picture::word(uint16_t w) {
    parts_.push_back({false, {}, w});
    return *this;
}

// Joins the parts in the order they were added. Every block is followed by its m word, while a
// loose word is written alone.
Bytes Picture::body() const {
    ByteWriter w;
    for (const Part &p : parts_) {
        if (p.isBlock) {
            uint16_t m = 0;
            // m is set inside blockBytes() and read by u16() after it. This depends on the C++17
            // rule that the object expression of a call is evaluated before its arguments.
            w.raw(blockBytes(p.block, m)).u16(m);
        } else {
            w.u16(p.word);
        }
    }
    return w.bytes();
}

// Computes the length for the record header, which can differ from the size of body(): a block
// counts as twice its m, even if m was overridden or rounded up, and some loose words count as
// nothing. A block with m 11 plus a loose word 19 counts 22 bytes although 24 are written.
uint16_t Picture::countedLength() const {
    size_t total = 0;
    for (const Part &p : parts_) {
        if (p.isBlock) {
            uint16_t m = 0;
            blockBytes(p.block, m);
            total += size_t{2} * m;
        } else if (countedWord(p.word)) {
            total += 2;
        }
    }
    return countOf(total);
}

// ---- ChartWriter: file starts and header records ---------------------------

ChartWriter &ChartWriter::chart3(bool multiChart) {
    raw("HGB3");
    return firstRecord({0, 0, 0, static_cast<uint8_t>(multiChart ? 47 : 0)});
}

ChartWriter &ChartWriter::chart2() {
    raw("Falc");
    return firstRecord();
}

// Only the signature is written here; unlike the chart files, no type 0 record follows it.
ChartWriter &ChartWriter::presentation() {
    raw("HGB1");
    return *this;
}

ChartWriter &ChartWriter::paletteFile(std::array<uint8_t, 4> head) {
    for (uint8_t b : head) u8(b);
    return *this;
}

ChartWriter &ChartWriter::firstRecord(const Bytes &body) {
    record(0, body);
    return *this;
}

ChartWriter &ChartWriter::page(int8_t orientation, uint16_t size, int16_t left,
                               int16_t bottom) {
    size_t m = begin(10);
    i8(orientation).zeros(14).u16(size).i16(left).i16(bottom);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::record30(uint16_t first, uint16_t second) {
    size_t m = begin(30);
    u16(first).u16(second);
    end(m);
    return *this;
}

// Boxes go out as left, bottom, right, top. Text frames differ: their four values are written in
// the order given, which the examples fill as left, top, right, bottom.
ChartWriter &ChartWriter::chartStart(Box box, const Bytes &extra) {
    size_t m = begin(516);
    i16(box.left).i16(box.bottom).i16(box.right).i16(box.top).raw(extra);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::directory(const std::vector<std::string> &names) {
    size_t m = begin(600);
    for (const std::string &n : names) {
        if (n.size() > 16) throw std::logic_error("hgfw: chart name over 16");
        // Each name fills exactly 16 bytes: "MARKET SHARE" has 12 characters and gets 4 zeros,
        // while a name of 16 has no zero after it.
        raw(n).zeros(16 - n.size());
    }
    end(m);
    return *this;
}

ChartWriter &ChartWriter::endRecord() { return rec(1, {}); }
ChartWriter &ChartWriter::chartEnd() { return rec(517, {}); }

// ---- 3.x top level ---------------------------------------------------------

ChartWriter &ChartWriter::group(Box box, bool coverContents) {
    size_t m = begin(612);
    i16(box.left).i16(box.bottom).i16(box.right).i16(box.top).zeros(8);
    if (!coverContents) end(m);
    // Groups that are already closed are remembered too, so that nested endGroup() calls pair up.
    // Without them, ending an inner plain group would close an outer covering one.
    groups_.push_back({m, coverContents});
    return *this;
}

void ChartWriter::transform(const Transform &t) {
    f32(t.m11).f32(t.m12).f32(t.m21).f32(t.m22).f32(t.dx).f32(t.dy);
}

ChartWriter &ChartWriter::groupTransform(const Transform &t) {
    size_t m = begin(616);
    transform(t);
    end(m);
    return *this;
}

// Shares record type 404 with chartEntry(); the first word, 2 here and 20 there, tells them apart.
// The filler zeros come after the name's terminator and count towards the length.
ChartWriter &ChartWriter::paletteReference(std::string_view name,
                                           uint16_t filler) {
    size_t m = begin(404);
    u16(2).u16(0).cstr(name).zeros(filler);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::reference(uint16_t subType, const Bytes &rest) {
    size_t m = begin(404);
    u16(subType).raw(rest);
    end(m);
    return *this;
}

// ---- 3.x object records ----------------------------------------------------

ChartWriter &ChartWriter::wrapper() {
    wrappers_.push_back(begin(kWrapper));
    return *this;
}

ChartWriter &ChartWriter::endWrapper() {
    if (wrappers_.empty()) throw std::logic_error("hgfw: no wrapper open");
    end(wrappers_.back());
    wrappers_.pop_back();
    return *this;
}

ChartWriter &ChartWriter::ellipse(int16_t cx, int16_t cy, int16_t rx,
                                  int16_t ry, uint16_t type) {
    size_t m = begin(type);
    i16(cx).i16(cy).i16(rx).i16(ry);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                              uint16_t closure, int16_t start, int16_t stop,
                              uint16_t type) {
    size_t m = begin(type);
    i16(cx).i16(cy).i16(rx).i16(ry).u16(closure).i16(start).i16(stop);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::band(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                               int16_t start, int16_t stop, uint16_t depth,
                               uint16_t type) {
    size_t m = begin(type);
    i16(cx).i16(cy).i16(rx).i16(ry).i16(start).i16(stop).u16(depth);
    end(m);
    return *this;
}

// All counts come first, then the points of all paths in one run, so a reader needs the counts to
// split them. The counts are written as they stand and are not compared with the number of points.
ChartWriter &ChartWriter::polyline(const PathList &paths, uint16_t type) {
    size_t m = begin(type);
    u16(paths.unused).u16(countOf(paths.counts.size()));
    for (uint16_t c : paths.counts) u16(c);
    points(*this, paths.points);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::polygon(const PathList &paths, uint16_t type) {
    return polyline(paths, type);
}

ChartWriter &ChartWriter::rectangle(uint16_t kind, uint16_t size, int16_t x1,
                                    int16_t y1, int16_t x2, int16_t y2,
                                    uint16_t type) {
    size_t m = begin(type);
    u16(kind).u16(size).i16(x1).i16(y1).i16(x2).i16(y2);
    end(m);
    return *this;
}

// A given count replaces the number of points in the header word only; all the points are still
// written. More than 65535 points throw even then, because the default is computed first.
ChartWriter &ChartWriter::marker(const std::vector<Point> &pts, uint16_t size,
                                 uint16_t shape, uint16_t join, uint16_t type,
                                 std::optional<uint16_t> count) {
    size_t m = begin(type);
    u16(count.value_or(countOf(pts.size())));
    points(*this, pts);
    u16(size).u16(shape).u16(join);
    end(m);
    return *this;
}

void ChartWriter::colour(Colour c) { u8(c.kind).u8(c.r).u8(c.g).u8(c.b); }

ChartWriter &ChartWriter::text(const Text3 &t) {
    // Offsets are measured from the start of the body: two offset words, 58 zeros and the 8-byte
    // frame make 70. With no gaps, a terminated "North" starts at 70 and its trailer at 76.
    // Changing the fixed part below means changing this number too.
    size_t stringAt = 70 + size_t{t.gapBeforeString};
    size_t stringLen = t.text.size() + (t.terminate ? 1 : 0);
    size_t trailerAt = stringAt + stringLen + t.gapAfterString;
    size_t m = begin(kText);
    u16(t.h.value_or(checkedLength(stringAt)));
    u16(t.e.value_or(checkedLength(trailerAt)));
    zeros(58).i16(t.p1).i16(t.p2).i16(t.p3).i16(t.p4);
    zeros(t.gapBeforeString).raw(t.text);
    if (t.terminate) u8(0);
    // The trailer starts at this zero word, the place the second offset points to unless it is
    // overridden.
    zeros(t.gapAfterString).u16(0);
    colour(t.colour);
    zeros(4).f32(t.size).u16(t.flags).zeros(t.tail);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::colourRecord(uint16_t type, Colour c) {
    size_t m = begin(type);
    colour(c);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::wordRecord(uint16_t type, uint16_t v) {
    size_t m = begin(type);
    u16(v);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::lineColour(Colour c) { return colourRecord(0x1100, c); }
ChartWriter &ChartWriter::fillColour(Colour c) { return colourRecord(0x110B, c); }
ChartWriter &ChartWriter::patternColour(Colour c) {
    return colourRecord(0x110C, c);
}

ChartWriter &ChartWriter::altFillColour(Colour c) {
    size_t m = begin(0x1110);
    zeros(4);
    colour(c);
    zeros(2);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::lineWidth(uint16_t w) { return wordRecord(0x1120, w); }
ChartWriter &ChartWriter::lineStyle(uint16_t v) { return wordRecord(0x112B, v); }
ChartWriter &ChartWriter::fillSwitch(uint16_t v) { return wordRecord(0x112D, v); }
ChartWriter &ChartWriter::fillPattern(uint16_t v) { return wordRecord(0x112E, v); }

ChartWriter &ChartWriter::objectTransform(const Transform &t) {
    size_t m = begin(0x1160);
    transform(t);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::endGroup() {
    // The end record goes out before the group is closed, so the length of a covering group
    // includes it. With no group open, just the end record is written.
    rec(0x1FFF, {});
    if (!groups_.empty()) {
        Pending g = groups_.back();
        groups_.pop_back();
        if (g.patch) end(g.mark);
    }
    return *this;
}

// ---- 2.x records -----------------------------------------------------------

ChartWriter &ChartWriter::textLine(const TextLine &t) {
    // The length byte is signed, so longer text is accepted only with an explicit count. That
    // count is written as given, and the whole text still follows it.
    if (t.text.size() > 127 && !t.count) {
        throw std::logic_error("hgfw: text line over 127 characters");
    }
    size_t m = begin(33);
    u16(0).i16(t.kind).zeros(4).f32(t.size).u8(0).i8(t.justify).zeros(8);
    i8(t.count.value_or(static_cast<int8_t>(t.text.size())));
    raw(t.text).u8(0).u8(t.style).zeros(t.tail);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::label(std::string_view chars, uint8_t style,
                                std::optional<int8_t> count) {
    if (chars.size() > 127 && !count) {
        throw std::logic_error("hgfw: label over 127 characters");
    }
    size_t m = begin(34);
    u16(0).i8(count.value_or(static_cast<int8_t>(chars.size())));
    raw(chars).u8(0).u8(style);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::bulletStyle(uint8_t style) {
    size_t m = begin(50);
    u8(style).zeros(6);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::picture(const Picture &p) {
    // The length is passed as fixed because it follows the picture's own counting; end() would
    // otherwise store the actual size of the body.
    record(300, p.body(), p.countedLength());
    return *this;
}

// ---- Presentations and palette files ---------------------------------------

ChartWriter &ChartWriter::chartEntry(std::string_view name, uint16_t filler) {
    size_t m = begin(404);
    u16(20).u16(0).cstr(name).zeros(filler);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::paletteEntry(uint8_t r, uint8_t g, uint8_t b,
                                       std::array<uint8_t, 3> unused) {
    size_t m = begin(0x0610);
    for (uint8_t u : unused) u8(u);
    u8(r).u8(g).u8(b);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::paletteBackground(uint8_t form, uint8_t r, uint8_t g,
                                            uint8_t b) {
    size_t m = begin(0x0612);
    u8(0).u8(form).zeros(2).u8(r).u8(g).u8(b);
    end(m);
    return *this;
}

ChartWriter &ChartWriter::palette060F(uint16_t v) { return wordRecord(0x060F, v); }
ChartWriter &ChartWriter::paletteEnd() { return rec(0x020D, {}); }

}  // namespace hgfw
