// Tests of the chart file writer: the layouts every fixture depends on.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "hgfwriter/writer.h"

namespace {

using hgfw::Bytes;
using hgfw::ChartWriter;

// "0A 00 FF" -> bytes.
Bytes Hex(const std::string &text) {
    Bytes out;
    std::istringstream in(text);
    // Extraction with >> skips any run of blanks, so the text may be spaced freely. A token that
    // is not hex makes stoul throw, and the cast keeps only the low 8 bits of a larger value.
    std::string byte;
    while (in >> byte) out.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
    return out;
}

std::string ToHex(const Bytes &b) {
    std::string s;
    // Two digits, the space and the terminating zero fill the buffer exactly.
    char buf[4];
    for (uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02X ", v);
        s += buf;
    }
    // The loop leaves a space after the last byte. Dropping it lets expected strings end on a
    // digit, and the guard is needed because pop_back on an empty string is undefined.
    if (!s.empty()) s.pop_back();
    return s;
}

// Reads the low byte first, so 34 12 gives 0x1234. Both bytes go through at(), which throws past
// the end, so a record that came out too short fails the test instead of reading stray memory.
uint16_t U16At(const Bytes &b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

TEST(WriterStart, Chart3IsTwelveBytesWithRecordZero) {
    ChartWriter w;
    w.chart3();
    // Four leading bytes, then a record with code 0, length 4 and a body of four zeros: 4 + 4 + 4
    // = 12.
    EXPECT_EQ(ToHex(w.bytes()), "48 47 42 33 00 00 04 00 00 00 00 00");
    ChartWriter multi;
    multi.chart3(true);
    // Must be an ASSERT, because the next line indexes byte 11 without a bounds check. That byte,
    // the last of the record's body, is 0 by default and 47 when the argument is true.
    ASSERT_EQ(multi.size(), 12u);
    EXPECT_EQ(multi.bytes()[11], 47);
}

TEST(WriterStart, OtherKinds) {
    ChartWriter c2, pres, pal;
    c2.chart2();
    pres.presentation();
    pal.paletteFile();
    EXPECT_EQ(ToHex(c2.bytes()), "46 61 6C 63 00 00 04 00 00 00 00 00");
    EXPECT_EQ(ToHex(pres.bytes()), "48 47 42 31");
    EXPECT_EQ(pal.size(), 4u);
}

TEST(WriterFields, LittleEndianAndFloats) {
    hgfw::ByteWriter w;
    // Signed values are stored in two's complement, so -2 becomes FE FF. The floats are IEEE
    // single precision with the low byte first: -2.5 is 0xC0200000, hence 00 00 20 C0.
    w.u16(0x1234).i16(-2).u32(0xA1B2C3D4).i32(-1).f32(1.0f).f32(-2.5f).f32(0.0f);
    EXPECT_EQ(ToHex(w.bytes()),
              "34 12 FE FF D4 C3 B2 A1 FF FF FF FF 00 00 80 3F 00 00 20 C0 "
              "00 00 00 00");
}

TEST(WriterRecords, LengthIsPatchedAndNests) {
    hgfw::ByteWriter w;
    // begin returns the handle that end needs to patch the length. 612 is 0x0264, and the outer
    // length of 9 is the word (2) plus the whole inner record, header included (4 + 3).
    size_t outer = w.begin(612);
    w.u16(7);
    w.record(0x1020, Hex("01 02 03"));
    w.end(outer);
    EXPECT_EQ(ToHex(w.bytes()), "64 02 09 00 07 00 20 10 03 00 01 02 03");
}

TEST(WriterRecords, WithLengthOverridesOnlyTheNextRecord) {
    ChartWriter w;
    // The override changes the length word, not the bytes written: the first ellipse announces 20
    // but still has an 8-byte body, which is why the second header is found at 4 + 8 = 12.
    w.withLength(20).ellipse(1, 2, 3, 4).ellipse(1, 2, 3, 4);
    EXPECT_EQ(U16At(w.bytes(), 2), 20);
    EXPECT_EQ(U16At(w.bytes(), 12 + 2), 8);
    // It also wins over the length a typed builder computes itself.
    ChartWriter p;
    p.withLength(3).picture(hgfw::Picture{}.word(0));
    EXPECT_EQ(U16At(p.bytes(), 2), 3);
}

TEST(WriterRecords, UnbalancedEndThrows) {
    hgfw::ByteWriter w;
    size_t a = w.begin(1);
    w.begin(2);
    // Records must close innermost first. Record 2 is still open here, so closing the outer one is
    // refused, as is closing a wrapper that was never opened.
    EXPECT_THROW(w.end(a), std::logic_error);
    ChartWriter c;
    EXPECT_THROW(c.endWrapper(), std::logic_error);
}

TEST(WriterRecords, GroupLengthCoversFieldsOrContents) {
    ChartWriter fields;
    fields.group({10, 20, 110, 220}).ellipse(0, 0, 1, 1).endGroup();
    // By default the length is 0x10 = 16, the group's own fields alone; the ellipse that follows
    // is not counted.
    EXPECT_EQ(ToHex(Bytes(fields.bytes().begin(), fields.bytes().begin() + 12)),
              "64 02 10 00 0A 00 14 00 6E 00 DC 00");
    EXPECT_EQ(U16At(fields.bytes(), 2), 16);

    ChartWriter whole;
    whole.group({10, 20, 110, 220}, true).ellipse(0, 0, 1, 1).endGroup();
    // 16 bytes of fields, a 12-byte ellipse, a 4-byte end-of-group record.
    EXPECT_EQ(U16At(whole.bytes(), 2), 32);
    // The 4-byte header comes on top of the length: 4 + 32 = 36.
    EXPECT_EQ(whole.size(), 36u);

    ChartWriter wrap;
    wrap.wrapper().ellipse(0, 0, 1, 1).endWrapper();
    // A wrapper's length covers its contents: 0x0C is the one ellipse record, 4 + 8 bytes.
    EXPECT_EQ(ToHex(Bytes(wrap.bytes().begin(), wrap.bytes().begin() + 4)),
              "66 02 0C 00");
}

// Records whose bytes every decoder test relies on, as a table.
struct RecordCase {
    // Also becomes the last part of the test's name, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char *name;
    std::function<void(ChartWriter &)> write;
    // Compared as text with ToHex output, so it needs upper-case digits and single spaces, with
    // none at the end. Where a literal is split over lines, each part but the last must end in a
    // space.
    const char *hex;
};

// Found by googletest through argument-dependent lookup, so it has to stay in the namespace of
// RecordCase. A failure then shows the case's name instead of a dump of the object's bytes.
void PrintTo(const RecordCase &c, std::ostream *os) { *os << c.name; }

class RecordBytes : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordBytes, Match) {
    // Each case gets a fresh writer, so the expected bytes start at offset 0 and no case depends
    // on another.
    ChartWriter w;
    GetParam().write(w);
    EXPECT_EQ(ToHex(w.bytes()), GetParam().hex);
}

// Each row becomes a test of its own. A row that chains several calls expects their records back
// to back, with no padding between them.
const RecordCase kRecordCases[] = {
    {"page", [](ChartWriter &w) { w.page(1, 5000, -100, 0); },
     "0A 00 15 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 88 13 9C FF "
     "00 00"},
    {"record30", [](ChartWriter &w) { w.record30(1, 2); },
     "1E 00 04 00 01 00 02 00"},
    {"chart_start_extra", [](ChartWriter &w) { w.chartStart({10, 20, 110, 220}, {9, 9}); },
     "04 02 0A 00 0A 00 14 00 6E 00 DC 00 09 09"},
    {"directory", [](ChartWriter &w) { w.directory({"AB", "0123456789ABCDEF"}); },
     "58 02 20 00 41 42 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
     "30 31 32 33 34 35 36 37 38 39 41 42 43 44 45 46"},
    {"group_transform", [](ChartWriter &w) { w.groupTransform({2.0f, 0, 0, 0.5f, 10, -20}); },
     "68 02 18 00 00 00 00 40 00 00 00 00 00 00 00 00 00 00 00 3F 00 00 20 41 "
     "00 00 A0 C1"},
    {"palette_reference", [](ChartWriter &w) { w.paletteReference("C:\\P.PAL", 2); },
     "94 01 0F 00 02 00 00 00 43 3A 5C 50 2E 50 41 4C 00 00 00"},
    {"arc", [](ChartWriter &w) { w.arc(100, 200, 30, 40, 1, 10, 20, hgfw::kArc + 7); },
     "37 10 0E 00 64 00 C8 00 1E 00 28 00 01 00 0A 00 14 00"},
    {"band", [](ChartWriter &w) { w.band(100, 200, 30, 40, 10, 20, 15); },
     "40 10 0E 00 64 00 C8 00 1E 00 28 00 0A 00 14 00 0F 00"},
    {"rectangle", [](ChartWriter &w) { w.rectangle(5, 3, 10, 5, 50, 20); },
     "70 10 0C 00 05 00 03 00 0A 00 05 00 32 00 14 00"},
    {"polygon_sub_paths",
     [](ChartWriter &w) {
         // The path count (2) comes first, then the size of each path (2 and 1), then all three
         // points in one run. With the leading zero word this makes 2 + 2 + 4 + 12 = 20 bytes, the
         // 14 00 in the header.
         w.polygon(hgfw::PathList::of({{{1, 2}, {3, 4}}, {{5, 6}}}), hgfw::kPolygon4 + 1);
     },
     "91 10 14 00 00 00 02 00 02 00 01 00 01 00 02 00 03 00 04 00 05 00 06 00"},
    {"marker", [](ChartWriter &w) { w.marker({{7, 8}}, 100, 12, 1, 0x10A1); },
     "A1 10 0C 00 01 00 07 00 08 00 64 00 0C 00 01 00"},
    {"colours",
     [](ChartWriter &w) {
         // The first colour byte tells the forms apart: FF precedes explicit components, while a
         // palette entry is stored one higher, so 199 becomes C8 (200) and entry 0 becomes 01.
         // That keeps entry 0 distinct from black, which is all zeros.
         w.lineColour(hgfw::Colour::rgb(0x0A, 0x14, 0x1E));
         w.fillColour(hgfw::Colour::entry(199));
         w.patternColour(hgfw::Colour::black());
         w.altFillColour(hgfw::Colour::entry(0));
     },
     "00 11 04 00 FF 0A 14 1E 0B 11 04 00 C8 00 00 00 0C 11 04 00 00 00 00 00 "
     "10 11 0A 00 00 00 00 00 01 00 00 00 00 00"},
    {"word_records",
     [](ChartWriter &w) { w.lineWidth(40).lineStyle(1).fillSwitch(0).fillPattern(11); },
     "20 11 02 00 28 00 2B 11 02 00 01 00 2D 11 02 00 00 00 2E 11 02 00 0B 00"},
    {"ends", [](ChartWriter &w) { w.endGroup().chartEnd().endRecord(); },
     "FF 1F 00 00 05 02 00 00 01 00 00 00"},
    {"label", [](ChartWriter &w) { w.label("abc", hgfw::kStyleBold); },
     "22 00 08 00 00 00 03 61 62 63 00 02"},
    {"label_negative_count", [](ChartWriter &w) { w.label("", 0, int8_t{-3}); },
     "22 00 05 00 00 00 FD 00 00"},
    {"bullet_style", [](ChartWriter &w) { w.bulletStyle(3); },
     "32 00 07 00 03 00 00 00 00 00 00"},
    {"chart_entry", [](ChartWriter &w) { w.chartEntry("A.CH2", 3); },
     "94 01 0D 00 14 00 00 00 41 2E 43 48 32 00 00 00 00"},
    {"palette_records",
     [](ChartWriter &w) {
         w.paletteEntry(10, 20, 30).paletteBackground(1, 10, 20, 30).palette060F(5);
         w.paletteEnd();
     },
     "10 06 06 00 00 00 00 0A 14 1E 12 06 07 00 00 01 00 00 0A 14 1E "
     "0F 06 02 00 05 00 0D 02 00 00"},
};

INSTANTIATE_TEST_SUITE_P(Writer, RecordBytes, testing::ValuesIn(kRecordCases),
                         [](const auto &c) { return std::string(c.param.name); });

TEST(WriterText3, OffsetsPointAtStringAndTrailer) {
    hgfw::Text3 t;
    t.p1 = 1;
    t.p2 = 2;
    t.p3 = 3;
    t.p4 = 4;
    t.text = "AB";
    t.colour = hgfw::Colour::rgb(1, 2, 3);
    t.size = 1.0f;
    t.flags = 0x2201;
    t.gapBeforeString = 5;
    t.gapAfterString = 3;
    t.tail = 2;
    ChartWriter w;
    w.text(t);
    const Bytes &b = w.bytes();
    // Both offsets count from the start of the body, behind the 4-byte header, so body is added
    // whenever they index the record.
    const size_t body = 4;
    const uint16_t h = U16At(b, body), e = U16At(b, body + 2);
    EXPECT_EQ(U16At(b, 0), 0x10B0);
    // The four parameter words occupy body bytes 62 to 69, so the string could start at 70; the
    // gap of 5 moves it to 75.
    EXPECT_EQ(h, 75);
    // The string takes 3 bytes with its terminating zero, and the gap after it another 3, which
    // puts the trailer at 81.
    EXPECT_EQ(e, 75 + 3 + 3);
    // A 16-byte trailer and the tail of 2 follow, so the length is 81 + 16 + 2 = 99 and the whole
    // record 103 bytes.
    EXPECT_EQ(U16At(b, 2), e + 16 + 2);  // body length
    EXPECT_EQ(b.size(), body + e + 18u);
    EXPECT_EQ(U16At(b, body + 62), 1);
    EXPECT_EQ(U16At(b, body + 68), 4);
    EXPECT_EQ(ToHex(Bytes(b.begin() + body + h, b.begin() + body + h + 3)), "41 42 00");
    EXPECT_EQ(ToHex(Bytes(b.begin() + body + e + 2, b.begin() + body + e + 6)),
              "FF 01 02 03");
    EXPECT_EQ(ToHex(Bytes(b.begin() + body + e + 10, b.begin() + body + e + 16)),
              "00 00 80 3F 01 22");
}

TEST(WriterText3, OverridesChangeOnlyTheOffsetWords) {
    hgfw::Text3 t;
    t.text = "A";
    ChartWriter plain, wrong;
    plain.text(t);
    t.h = 3;
    t.e = 500;
    wrong.text(t);
    // Must stop the test on a mismatch: the std::equal call below takes no end for the second
    // range and would read past a shorter one.
    ASSERT_EQ(plain.size(), wrong.size());
    EXPECT_EQ(U16At(wrong.bytes(), 4), 3);
    EXPECT_EQ(U16At(wrong.bytes(), 6), 500);
    // Starts at byte 8, just behind the header and the two offset words, the only places where the
    // records may differ.
    EXPECT_TRUE(std::equal(plain.bytes().begin() + 8, plain.bytes().end(),
                           wrong.bytes().begin() + 8));
}

TEST(WriterText2, TextLineLayout) {
    hgfw::TextLine t;
    t.kind = 3;
    t.size = 4.0f;
    t.justify = 2;
    t.text = "Hi";
    t.style = hgfw::kStyleItalic;
    ChartWriter w;
    w.textLine(t);
    // The length 0x1B = 27 is 22 bytes of fields, the count byte, two characters, a zero and the
    // style byte.
    EXPECT_EQ(ToHex(w.bytes()),
              "21 00 1B 00 00 00 03 00 00 00 00 00 00 00 80 40 00 02 "
              "00 00 00 00 00 00 00 00 02 48 69 00 04");
    t.text.clear();
    // An explicit count replaces the one taken from the text, so the byte at body offset 22
    // becomes FF though no characters follow. The length drops by the two characters, to 25.
    t.count = -1;
    ChartWriter empty;
    empty.textLine(t);
    EXPECT_EQ(U16At(empty.bytes(), 2), 25);
    EXPECT_EQ(empty.bytes()[4 + 22], 0xFF);
}

TEST(WriterPicture, DrawingEntries) {
    // All entries go into one list, so an entry of the wrong size also shifts everything after it
    // and cannot pass unnoticed.
    hgfw::DrawList l;
    l.openList({{1, 2}}).shape(5, {}).nop(7, 9).text(3, 4, "ab", 0x02, 0x01);
    l.text(0, 0, "", 0x08).height(500).align(2).pending(3).pointList(2, {{1, 1}});
    l.brush(4, 1).ellipse(100, 200, 10, 20, 0).openList24({}).roundRect(5, 1, 2, 3, 4, 1);
    EXPECT_EQ(ToHex(l.bytes()),
              "02 00 01 00 00 00 01 00 02 00 "           // 2: k, word, points
              "03 00 00 00 05 00 "                       // 3: k, closure
              "07 00 09 00 "                             // 7: one word
              "08 00 03 00 04 00 02 61 62 02 01 00 "     // 8: chars, attrs, last
              "08 00 00 00 00 00 00 08 "                 // 8, n = 0: style only
              "09 00 F4 01 0A 00 02 00 0C 00 03 00 "     // 9, 10, 12
              "10 00 02 00 00 00 01 00 01 00 "           // 16
              "16 00 00 00 04 00 01 00 "                 // 22
              "17 00 64 00 C8 00 0A 00 14 00 00 00 00 00 "  // 23
              "18 00 00 00 00 00 "                       // 24
              "19 00 05 00 01 00 02 00 03 00 04 00 00 00 01 00");  // 25
}

TEST(WriterPicture, BlockLayout) {
    hgfw::PictureBlock b;
    b.unused = 9;
    b.form = 2;
    b.formOptions = hgfw::PictureBlock::formOptions2(1);
    b.tableSize = 1;
    b.list.height(7);
    ChartWriter w;
    w.picture(hgfw::Picture{}.block(b));
    // The block closes with 19 and its own size in words. Here 0F 00 is 15 words, or 30 bytes,
    // counted from the opening 20 through the count itself, which matches the record length 1E 00.
    EXPECT_EQ(ToHex(w.bytes()),
              "2C 01 1E 00 "
              "14 00 09 00 02 00 08 00 00 00 00 00 00 00 00 01 "
              "01 00 00 00 00 00 09 00 07 00 13 00 0F 00");
    EXPECT_EQ(ToHex(hgfw::PictureBlock::formOptions5(3, 4)), "00 03 00 00");
}

// Walks a picture record as the filter does at block level (the drawing
// lists here hold only ellipses), counting 2 x m per block and 2 per counted
// loose word: the count must reach the record's length exactly when the
// last item has been read, also with an odd-sized block and a loose word
// that is not counted.
TEST(WriterPicture, BlockWordsAddUpToRecordLength) {
    hgfw::Picture pic;
    for (int i = 0; i < 3; ++i) {
        hgfw::PictureBlock b;
        b.form = 5;
        // The options grow from 2 to 4 bytes, which makes the middle block odd: its sizes add up
        // to 49 bytes, a number no 2 x m can equal. The record's length therefore follows the word
        // counts rather than the bytes present.
        b.formOptions = hgfw::PictureBlock::formOptions5(1, static_cast<uint16_t>(2 + i));
        b.tableSize = static_cast<uint16_t>(i);
        // An ellipse entry is 14 bytes, its code and six words, which is the step the walk below
        // uses.
        for (int k = 0; k <= i; ++k) b.list.ellipse(10, 10, 5, 5, 1);
        pic.block(b);
        if (i == 0) pic.word(5);  // read, not counted
    }
    // A counted item has to come last. The walk stops once the count is reached, so a trailing
    // uncounted word would stay unread and the final position check would fail.
    pic.word(0);  // counted
    ChartWriter w;
    w.picture(pic);
    const Bytes &rec = w.bytes();
    const uint16_t length = U16At(rec, 2);
    EXPECT_EQ(length, pic.countedLength());

    size_t at = 4, done = 0, blocks = 0;
    // The size test ends the walk if the counts fall short of the length, so that case is reported
    // by the checks below.
    while (done < length && at < rec.size()) {
        uint16_t code = U16At(rec, at);
        at += 2;
        if (code == 20) {
            at += 4;                                // unused, form
            // The right-hand side reads the size at the old position before at moves, so the step
            // covers the size word and what it announces.
            at += 2 + U16At(rec, at);               // L and the options
            at += 2 + 4 * size_t{U16At(rec, at)};   // t and the table
            while (U16At(rec, at) == 23) at += 14;  // the ellipses
            EXPECT_EQ(U16At(rec, at), 19);
            at += 2;
            done += 2 * size_t{U16At(rec, at)};
            at += 2;
            ++blocks;
        } else if (code != 5) {
            done += 2;
        }
    }
    EXPECT_EQ(blocks, 3u);
    EXPECT_EQ(done, length);
    // Matching counts alone would not show a misread item; this also requires the walk to end on
    // the record's last byte.
    EXPECT_EQ(at, rec.size());
}

TEST(WriterSave, WritesTheBytes) {
    ChartWriter w;
    w.chart3().endRecord();
    auto path = std::filesystem::temp_directory_path() / "hgfwriter_save_test.ch3";
    w.save(path);
    // Binary mode keeps line-end translation away from the bytes being compared.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, w.bytes());
    std::filesystem::remove(path);
    // A file that cannot be opened must raise an error, not be silently skipped.
    EXPECT_THROW(w.save("/nonexistent-folder/x"), std::runtime_error);
}

}  // namespace
