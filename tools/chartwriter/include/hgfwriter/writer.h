// hgfwriter: writes chart files, presentations and palette files record by
// record, for test fixtures and the bundled examples.
//
// Every file the filter reads is a signature followed by records of
//   u16 type, u16 body length, body            (all little-endian)
// ChartWriter has one function per record, named after the record. Each
// writes the fields the filter reads, in file order, and sets the body length
// to the bytes it wrote. Because the filter often ignores a record's length
// and reads exactly its fields, tests need records whose length disagrees
// with their fields: `withLength(n)` makes the next record header carry n
// instead of the computed length, whatever that record is.
//
//   hgfw::ChartWriter w;
//   w.chart3();                                   // "HGB3" + record 0
//   w.chartStart({0, 0, 1000, 600});              // 516
//   w.group({10, 20, 110, 220});                  // 612
//   w.lineColour(hgfw::Colour::rgb(255, 0, 0));   // 0x1100
//   w.ellipse(100, 200, 30, 40);                  // 0x1020
//   w.endGroup();                                 // 0x1FFF
//   w.endRecord();                                // 1
//   std::vector<uint8_t> file = w.bytes();
//
// This is test tooling: it allocates freely and throws std::logic_error on
// misuse (an unbalanced begin/end, a field that cannot be stored) and
// std::runtime_error when a file cannot be saved.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hgfw {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Low level
// ---------------------------------------------------------------------------

// Appends little-endian fields to a byte vector, and frames records.
class ByteWriter {
public:
    ByteWriter &u8(uint8_t v);
    ByteWriter &i8(int8_t v);
    ByteWriter &u16(uint16_t v);
    ByteWriter &i16(int16_t v);
    ByteWriter &u32(uint32_t v);
    ByteWriter &i32(int32_t v);
    // IEEE 754 single precision, 4 bytes little-endian: 1.0f is 00 00 80 3F.
    ByteWriter &f32(float v);
    ByteWriter &raw(const Bytes &b);
    ByteWriter &raw(std::string_view chars);  // the characters, no terminator
    ByteWriter &zeros(size_t n);
    // The characters followed by one 0 byte.
    ByteWriter &cstr(std::string_view chars);

    // A whole record: type, length, body. The length is body.size() unless
    // `length` (or a pending withLength) says otherwise.
    ByteWriter &record(uint16_t type, const Bytes &body,
                       std::optional<uint16_t> length = std::nullopt);

    // A record written field by field: begin() writes the header with a
    // placeholder length and returns a mark; end(mark) sets the length to
    // the bytes written since the header. A length given to begin() (or a
    // pending withLength) is kept instead. Records may nest.
    size_t begin(uint16_t type, std::optional<uint16_t> length = std::nullopt);
    ByteWriter &end(size_t mark);

    // The next record header written (by record(), begin() or any typed
    // builder) carries `length` instead of its computed body length; it also
    // wins over a length given to record() or begin().
    ByteWriter &withLength(uint16_t length);

    // Overwrites the u16 at `offset` (throws when it lies outside the data).
    void patchU16(size_t offset, uint16_t v);

    size_t size() const { return data_.size(); }
    const Bytes &bytes() const { return data_; }
    // Writes the bytes to `path`, replacing the file.
    void save(const std::filesystem::path &path) const;

protected:
    // Lengths must fit the u16 field: throws std::logic_error otherwise.
    static uint16_t checkedLength(size_t n);

private:
    struct Open {
        size_t mark;  // offset of the record header
        bool fixed;   // length given explicitly; end() keeps it
    };
    Bytes data_;
    std::vector<Open> open_;
    std::optional<uint16_t> nextLength_;
};

// ---------------------------------------------------------------------------
// Field types
// ---------------------------------------------------------------------------

struct Point {
    int16_t x = 0;
    int16_t y = 0;
};

// A box in the order the files store it: left, bottom, right, top (the chart
// start record, the group record).
struct Box {
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
    int16_t top = 0;
};

// The six floats of a transform record, in file order: m11, m12, m21, m22,
// x offset, y offset. The default is the identity.
struct Transform {
    float m11 = 1.0f;
    float m12 = 0.0f;
    float m21 = 0.0f;
    float m22 = 1.0f;
    float dx = 0.0f;
    float dy = 0.0f;
};

// A 4-byte colour reference of a 3.x record: kind byte k, then red, green,
// blue. k = 0 is black, k = 0xFF a colour given by r, g, b, k = 1 to 254
// palette entry k − 1 (reduced modulo the palette's entry count).
struct Colour {
    uint8_t kind = 0;
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    static Colour black() { return {0, 0, 0, 0}; }
    static Colour rgb(uint8_t red, uint8_t green, uint8_t blue) {
        return {0xFF, red, green, blue};
    }
    // Palette entry `index` (0 to 253): kind byte index + 1.
    static Colour entry(uint8_t index);
    static Colour raw(uint8_t k, uint8_t red, uint8_t green, uint8_t blue) {
        return {k, red, green, blue};
    }
};

// The sub-path list of polyline and polygon records: u16 unused, u16 n,
// n point counts, then the points of every sub-path in order. Counts and
// points are written as given, so they may disagree on purpose.
struct PathList {
    uint16_t unused = 0;
    std::vector<uint16_t> counts;
    std::vector<Point> points;

    // Counts taken from the sub-paths.
    static PathList of(const std::vector<std::vector<Point>> &paths);
};

// Type bases of the 3.x object records. Records with a fill variant take
// base + variant (0, 1, 2, 7 or 8); other low nibbles make types the filter
// does not know (e.g. kEllipse + 3).
inline constexpr uint16_t kWrapper = 0x0266;
inline constexpr uint16_t kEllipse = 0x1020;
inline constexpr uint16_t kArc = 0x1030;
inline constexpr uint16_t kBand = 0x1040;
inline constexpr uint16_t kPolyline1 = 0x1050;
inline constexpr uint16_t kPolygon2 = 0x1060;
inline constexpr uint16_t kRectangle = 0x1070;
inline constexpr uint16_t kPolyline3 = 0x1080;
inline constexpr uint16_t kPolygon4 = 0x1090;
inline constexpr uint16_t kMarker = 0x10A0;  // also 0x10A1
inline constexpr uint16_t kText = 0x10B0;

// Flags F of a 3.x text record (bits 0 to 2 are the alignment code).
inline constexpr uint16_t kTextItalic = 0x0200;
inline constexpr uint16_t kTextBold = 0x2000;
inline constexpr uint16_t kTextUnderline = 0x4000;

// Style byte of 2.x text lines, labels and text entries.
inline constexpr uint8_t kStyleBold = 0x02;
inline constexpr uint8_t kStyleItalic = 0x04;
inline constexpr uint8_t kStyleUnderline = 0x08;

// A 3.x text record (0x10B0). Body layout, offsets from the body start:
//   0 u16 H (string offset), 2 u16 E (trailer offset), 4 58 bytes zero,
//   62 i16 p1..p4, 70 `gapBeforeString` zero bytes, H the string and its
//   0 byte, `gapAfterString` zero bytes, E u16 0, E+2 colour reference,
//   E+6 4 bytes zero, E+10 float size, E+14 u16 flags, E+16 `tail` zero
//   bytes.
// H, E and the body length are computed from that layout; `h` and `e` put
// other values into the offset words without moving anything, and
// withLength() changes the body length.
struct Text3 {
    int16_t p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    std::string text;          // bytes as stored (0xFD, 0xFC, 0x0A, 0xF9...)
    bool terminate = true;     // write the 0 byte after the string
    Colour colour = Colour::black();
    float size = 5.0f;         // percent of the smaller chart dimension
    uint16_t flags = 0;        // alignment code | kText* bits
    uint16_t gapBeforeString = 0;
    uint16_t gapAfterString = 0;
    uint16_t tail = 0;
    std::optional<uint16_t> h;
    std::optional<uint16_t> e;
};

// A 2.x text line record (33). Body: u16 0, i16 kind, 4 bytes zero, float
// size, u8 0, i8 justify, 8 bytes zero, i8 count, the characters, u8 0,
// u8 style, `tail` zero bytes. The count is text.size() unless `count` is
// given (the characters are written as given either way); the length is
// 25 + text.size() + tail.
struct TextLine {
    int16_t kind = 0;        // 2: anchored bottom right; above 2: bulleted
    float size = 4.0f;
    int8_t justify = 1;      // 1 left, 2 centre, 3 right
    std::string text;
    uint8_t style = 0;       // kStyle* bits
    std::optional<int8_t> count;
    uint16_t tail = 0;
};

// ---------------------------------------------------------------------------
// 2.x pictures
// ---------------------------------------------------------------------------

// The drawing list of a picture block: entries of a u16 code and operands.
// One function per entry code. The list's end entry (19) is added by the
// block unless the block says otherwise.
class DrawList {
public:
    DrawList &openList(const std::vector<Point> &pts);        // code 2
    DrawList &shape(uint16_t closure, const std::vector<Point> &pts);  // 3
    DrawList &nop(uint16_t code, uint16_t word);  // codes 5, 6, 7, 21
    // Code 8: x, y, count byte, the characters, one attribute byte per
    // character (the first is `style`, the others `attr`), one last byte.
    // With no characters the single byte after the count is the style.
    DrawList &text(int16_t x, int16_t y, std::string_view chars,
                   uint8_t style = 0, uint8_t attr = 0);
    // Code 8 with a count byte that disagrees with the characters written;
    // `after` is every byte written after the characters.
    DrawList &textRaw(int16_t x, int16_t y, int8_t count,
                      std::string_view chars, const Bytes &after);
    DrawList &height(uint16_t h);                              // code 9
    DrawList &align(uint16_t v);                               // code 10
    DrawList &pending(uint16_t v);                             // code 12
    // Code 16: count k, an unused word, then the points as given (the
    // filter reads as many as the pending value says).
    DrawList &pointList(uint16_t k, const std::vector<Point> &pts);
    DrawList &endList();                                       // code 19
    DrawList &brush(uint16_t v, uint16_t fill);                // code 22
    DrawList &ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                      uint16_t fill);                          // code 23
    DrawList &openList24(const std::vector<Point> &pts);       // code 24
    DrawList &roundRect(int16_t corner, int16_t x1, int16_t y1, int16_t x2,
                        int16_t y2, uint16_t fill);            // code 25
    // Point-list entries (2, 3, 24) with a count word that disagrees with
    // the points written.
    DrawList &pointsWithCount(uint16_t code, uint16_t count, uint16_t word,
                              const std::vector<Point> &pts);
    DrawList &word(uint16_t w);  // any word: unknown codes, operands
    DrawList &raw(const Bytes &b);

    const Bytes &bytes() const { return w_.bytes(); }

private:
    ByteWriter w_;
};

// One picture block: u16 20, u16 unused, u16 form, u16 L, the L form option
// bytes, u16 t, 4t table bytes, the drawing list (+ entry 19), u16 m.
// m defaults to half the block's byte size, rounded up, so that the walk
// counts exactly the block's bytes.
struct PictureBlock {
    uint16_t unused = 0;
    uint16_t form = 0;
    Bytes formOptions;              // the L bytes
    std::optional<uint16_t> formLength;  // L; default formOptions.size()
    uint16_t tableSize = 0;         // t; the table is 4t zero bytes
    DrawList list;
    bool endList = true;            // append entry 19 to the list
    std::optional<uint16_t> blockWords;  // m

    // Form options for forms 2 and 4 (fill byte at index 7, length 8 or
    // more) and 5 and 6 (fill byte at index 1, length 2 or more); `length`
    // pads with zero bytes.
    static Bytes formOptions2(uint8_t fill, uint16_t length = 8);
    static Bytes formOptions5(uint8_t fill, uint16_t length = 2);
};

// A picture record body: blocks and loose words. The walk counts 2 × m per
// block and 2 per loose word except codes 2, 3, 5 to 10, 12, 16 to 19 and
// 21 to 25, which it reads without counting.
class Picture {
public:
    Picture &block(const PictureBlock &b);
    Picture &word(uint16_t w);
    Bytes body() const;
    // The body length that makes the walk end right after the last item
    // (when that is a block or a counted word): the sum of 2 × m of the
    // blocks and 2 per counted loose word. It equals the body's byte size
    // when every block has an even size (only an odd form option length
    // makes a block odd) and every loose word is counted.
    uint16_t countedLength() const;

private:
    struct Part {
        bool isBlock;
        PictureBlock block;
        uint16_t word;
    };
    std::vector<Part> parts_;
};

// ---------------------------------------------------------------------------
// Records
// ---------------------------------------------------------------------------

// The field writers of ByteWriter return ByteWriter&: after them, start a
// new statement for a typed record.
class ChartWriter : public ByteWriter {
public:
    // As ByteWriter::withLength, for chaining a typed record after it.
    ChartWriter &withLength(uint16_t length) {
        ByteWriter::withLength(length);
        return *this;
    }

    // File starts.
    // "HGB3" then record 0 (type 0, length 4, body 00 00 00 00): 12 bytes.
    // With `multiChart` byte 11 is 47, the mark of a file of several charts.
    ChartWriter &chart3(bool multiChart = false);
    ChartWriter &chart2();          // "Falc" then record 0
    ChartWriter &presentation();    // "HGB1"
    ChartWriter &paletteFile(std::array<uint8_t, 4> head = {0, 0, 0, 0});

    // Header records (both chart versions).
    ChartWriter &firstRecord(const Bytes &body = {0, 0, 0, 0});     // 0
    // 10: i8 orientation, 14 zero bytes, u16 size, i16 left, i16 bottom.
    ChartWriter &page(int8_t orientation, uint16_t size, int16_t left,
                      int16_t bottom);
    ChartWriter &record30(uint16_t first, uint16_t second);         // 30
    // 516: left, bottom, right, top, then `extra` bytes.
    ChartWriter &chartStart(Box box, const Bytes &extra = {});
    // 600: one 16-byte entry per name, zero-padded (a name of 16 characters
    // has no 0 byte; longer names throw).
    ChartWriter &directory(const std::vector<std::string> &names);
    ChartWriter &endRecord();       // 1, empty body
    ChartWriter &chartEnd();        // 517, empty body

    // 3.x top level.
    // 612: box (left, bottom, right, top), 8 zero bytes. By default the
    // body length covers these 16 bytes; with `coverContents` endGroup()
    // sets it to cover the group's object records through the end-of-group
    // record as well.
    ChartWriter &group(Box box, bool coverContents = false);
    ChartWriter &groupTransform(const Transform &t);                // 616
    // 404 sub-type 2: u16 2, u16 0, the name and its 0 byte, `filler` zero
    // bytes.
    ChartWriter &paletteReference(std::string_view name, uint16_t filler = 0);
    // 404 with any sub-type and body after the sub-type word.
    ChartWriter &reference(uint16_t subType, const Bytes &rest);

    // 3.x object records.
    // 0x0266: the header alone; its body length covers the records written
    // until endWrapper() (or withLength() gives it).
    ChartWriter &wrapper();
    ChartWriter &endWrapper();
    ChartWriter &ellipse(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                         uint16_t type = kEllipse);
    ChartWriter &arc(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                     uint16_t closure, int16_t start, int16_t end,
                     uint16_t type = kArc);
    ChartWriter &band(int16_t cx, int16_t cy, int16_t rx, int16_t ry,
                      int16_t start, int16_t end, uint16_t depth,
                      uint16_t type = kBand);
    ChartWriter &polyline(const PathList &paths, uint16_t type = kPolyline1);
    ChartWriter &polygon(const PathList &paths, uint16_t type = kPolygon2);
    // kind 0 plain, 3 rounded (size = corner), 5 to 8 boxes (size = depth).
    ChartWriter &rectangle(uint16_t kind, uint16_t size, int16_t x1,
                           int16_t y1, int16_t x2, int16_t y2,
                           uint16_t type = kRectangle);
    // u16 n, n points, u16 size, u16 shape, u16 join; `count` overrides n.
    ChartWriter &marker(const std::vector<Point> &pts, uint16_t size,
                        uint16_t shape, uint16_t join,
                        uint16_t type = kMarker,
                        std::optional<uint16_t> count = std::nullopt);
    ChartWriter &text(const Text3 &t);                              // 0x10B0
    ChartWriter &lineColour(Colour c);                              // 0x1100
    ChartWriter &fillColour(Colour c);                              // 0x110B
    ChartWriter &patternColour(Colour c);                           // 0x110C
    // 0x1110: 4 zero bytes, the colour reference, 2 zero bytes.
    ChartWriter &altFillColour(Colour c);
    ChartWriter &lineWidth(uint16_t w);                             // 0x1120
    ChartWriter &lineStyle(uint16_t v);                             // 0x112B
    ChartWriter &fillSwitch(uint16_t v);                            // 0x112D
    ChartWriter &fillPattern(uint16_t v);                           // 0x112E
    ChartWriter &objectTransform(const Transform &t);               // 0x1160
    ChartWriter &endGroup();                                        // 0x1FFF

    // 2.x records.
    ChartWriter &textLine(const TextLine &t);                       // 33
    // 34: u16 0, i8 count, the characters, u8 0, u8 style; `count`
    // overrides the count byte.
    ChartWriter &label(std::string_view chars, uint8_t style = 0,
                       std::optional<int8_t> count = std::nullopt);
    ChartWriter &bulletStyle(uint8_t style);  // 50: the byte, 6 zero bytes
    // 300 with the picture's body; the length is picture.countedLength().
    ChartWriter &picture(const Picture &p);

    // Presentations: 404 sub-type 20, u16 0, the name and its 0 byte,
    // `filler` zero bytes. The list ends with endRecord().
    ChartWriter &chartEntry(std::string_view name, uint16_t filler = 0);

    // Palette files.
    // 0x0610: `unused` bytes, then red, green, blue.
    ChartWriter &paletteEntry(uint8_t r, uint8_t g, uint8_t b,
                              std::array<uint8_t, 3> unused = {0, 0, 0});
    // 0x0612: u8 0, u8 form, 2 zero bytes, red, green, blue.
    ChartWriter &paletteBackground(uint8_t form, uint8_t r, uint8_t g,
                                   uint8_t b);
    ChartWriter &palette060F(uint16_t v = 0);  // 0x060F: one u16
    ChartWriter &paletteEnd();                 // 0x020D, empty body
    // A palette file also ends at endRecord() (0x0001).

    // Any record, typed builder style.
    ChartWriter &rec(uint16_t type, const Bytes &body) {
        record(type, body);
        return *this;
    }

private:
    ChartWriter &colourRecord(uint16_t type, Colour c);
    ChartWriter &wordRecord(uint16_t type, uint16_t v);
    void colour(Colour c);
    void transform(const Transform &t);
    struct Pending {
        size_t mark;
        bool patch;
    };
    std::vector<Pending> groups_;
    std::vector<size_t> wrappers_;
};

}  // namespace hgfw
