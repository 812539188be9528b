// Text records: the text object sequence, character translation, frame,
// alignment, font, symbol codes, the record's moves, and strings longer
// than the text payload.
#include <gtest/gtest.h>

#include "hg3_fixture.h"

namespace {

using hgfw::ChartWriter;
using hgfw::Colour;
using hgfw::Text3;

Text3 Make(std::string text, uint16_t flags = 0, float size = 5.0f) {
    Text3 t;
    t.p1 = 100;
    t.p2 = 500;
    t.p3 = 900;
    t.p4 = 400;
    t.text = std::move(text);
    t.flags = flags;
    t.size = size;
    t.colour = Colour::rgb(10, 20, 30);
    return t;
}

struct TextCase {
    const char *what;
    Text3 text;
    const char *expected;
};

// Extents 0..1000 by 0..600: the font height is size percent of 600.
#define OPEN "107(1) 106(21e140a) "
#define FRAME "324(100,500,900,400,0,0,0,0,0) "
#define CLOSE "327 325 107(2) B10 30f"

TEST(Hg3Text, ItemSequences) {
    Text3 h62 = Make("");
    h62.h = 62;       // the string starts at the position words
    h62.p1 = 0x4241;  // "AB"
    h62.p2 = 0;
    Text3 wraps = Make("x", 1);
    wraps.p3 = 32760;  // moved by 2 x 30 past 32767
    Text3 gaps = Make("gap");
    gaps.gapBeforeString = 9;
    gaps.gapAfterString = 5;
    gaps.tail = 7;
    const TextCase cases[] = {
        {"translation of line feed", Make("AB\n"),
         OPEN FRAME "10d(3) 10c(0,0,0) font(30,400,0,0) 326(3,\"AB \") " CLOSE},
        {"0xFD becomes a dash", Make("\xFD"),
         OPEN FRAME "10d(3) 10c(0,0,0) font(30,400,0,0) 326(1,\"-\") " CLOSE},
        {"0xFC becomes a star", Make("a\xFC"),
         OPEN FRAME "10d(3) 10c(0,0,0) font(30,400,0,0) 326(2,\"a*\") " CLOSE},
        {"empty string", Make(""),
         OPEN FRAME "10d(3) 10c(0,0,0) font(30,400,0,0) 326(0,\"\") " CLOSE},
        {"alignment 1 moves p3 by twice the height, bold italic", Make("x", 0x2201),
         OPEN "324(100,500,960,400,0,0,0,0,0) 10d(1) 10c(0,0,0) font(30,700,1,0) "
              "326(1,\"x\") " CLOSE},
        {"alignment 1 moves p3 with 16-bit wrap-around", wraps,
         OPEN "324(100,500,-32716,400,0,0,0,0,0) 10d(1) 10c(0,0,0) font(30,400,0,0) "
              "326(1,\"x\") " CLOSE},
        {"alignment 3 gives 2, underlined", Make("x", 0x4003),
         OPEN FRAME "10d(2) 10c(0,0,0) font(30,400,0,1) 326(1,\"x\") " CLOSE},
        {"other alignment codes give 3", Make("x", 0x0006),
         OPEN FRAME "10d(3) 10c(0,0,0) font(30,400,0,0) 326(1,\"x\") " CLOSE},
        {"size truncated before scaling", Make("x", 0, 2.5f),
         OPEN FRAME "10d(3) 10c(0,0,0) font(12,400,0,0) 326(1,\"x\") " CLOSE},
        {"symbol code 0xFA draws a dot instead of text", Make("\xFA" "ignored"),
         OPEN "brush(0,21e140a,0) pen(5,20,20,21e140a) 303(115,485,122,478) B10 "
              "107(2) B10 30f"},
        {"symbol code 0xFE draws a square", Make("\xFE"),
         OPEN "brush(0,21e140a,0) pen(5,20,20,21e140a) 309(107,493,122,478) B10 "
              "107(2) B10 30f"},
        {"string offset before the frame's end moves back", h62,
         OPEN "324(16961,0,900,400,0,0,0,0,0) 10d(3) 10c(0,0,0) font(30,400,0,0) 326(2,\"AB\") " CLOSE},
        {"gaps around the string and a tail are moved over", gaps,
         OPEN FRAME "10d(3) 10c(0,0,0) font(30,400,0,0) 326(3,\"gap\") " CLOSE},
    };
    for (const TextCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(hg3t::DrawGroup([&](ChartWriter &w) { w.text(c.text); }), c.expected);
    }
}

// A string item for an empty string carries L = 0 and the 0 byte; one of
// three characters carries 6 bytes.
TEST(Hg3Text, StringItemSizes) {
    for (const auto &[chars, size] : {std::pair<std::string, size_t>{"", 3},
                                      std::pair<std::string, size_t>{"AB\n", 6}}) {
        const Text3 text = Make(chars);
        hgft::Session s(hg3t::Chart([&text](ChartWriter &w) { w.text(text); }));
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll());
        for (const auto &[id, payload] : s.recorder.Items()) {
            if (id != HGF_ITEM_TEXT_STRING) continue;
            EXPECT_EQ(payload.size(), size);
            EXPECT_EQ(payload.back(), 0);
        }
    }
}

struct LongCase {
    const char *what;
    size_t length;
    bool terminate;
    size_t expectedChars;
};

// The text payload holds 1021 characters and the 0 byte.  A longer string
// is cut; the colour, size and flags after it are still read from their
// places, and so is the next record.
TEST(Hg3Text, StringLongerThanThePayloadIsCut) {
    const LongCase cases[] = {
        {"1021 characters fit", 1021, true, 1021},
        {"1022 characters are cut", 1022, true, 1021},
        {"1500 characters are cut", 1500, true, 1021},
        {"no 0 byte at all", 3000, false, 1021},
    };
    for (const LongCase &c : cases) {
        SCOPED_TRACE(c.what);
        std::string text(c.length, 'a');
        for (size_t i = 0; i < c.length; i += 10) text[i] = 'b';
        Text3 t = Make(text, 0x2003);
        t.terminate = c.terminate;
        hgft::Session s(hg3t::Chart([&](ChartWriter &w) {
            w.text(t);
            w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
        }));
        ASSERT_EQ(s.Open(), 0);
        ASSERT_TRUE(s.ReadAll());
        const std::string expected =
            OPEN FRAME "10d(2) 10c(0,0,0) font(30,700,0,0) 326(" +
            std::to_string(c.expectedChars) + ",\"" + text.substr(0, c.expectedChars) +
            "\") 327 325 107(2) B10 107(1) brush(0,0,0) 303(70,240,130,160) B10 30f";
        EXPECT_EQ(hg3t::GroupEvents(s.recorder), expected);
        for (const auto &[id, payload] : s.recorder.Items()) {
            if (id == HGF_ITEM_TEXT_STRING) {
                EXPECT_EQ(payload.size(), c.expectedChars + 3);
            }
        }
    }
}

// Offsets that point anywhere still only move the reader: the record ends
// where its body length says, and the next record is read.
TEST(Hg3Text, WildOffsetsStillEndAtTheBodyLength) {
    for (int h : {0, 1, 69, 2000, 65535}) {
        for (int e : {0, 3, 100, 65535}) {
            SCOPED_TRACE(std::to_string(h) + "," + std::to_string(e));
            Text3 t = Make("x");
            t.h = static_cast<uint16_t>(h);
            t.e = static_cast<uint16_t>(e);
            const std::string got = hg3t::DrawGroup([&](ChartWriter &w) {
                w.text(t);
                w.ellipse(100, 200, 30, 40, hgfw::kEllipse + 1);
            });
            EXPECT_NE(got.find("107(2) B10 107(1) brush(0,0,0) 303(70,240,130,160) B10 30f"),
                      std::string::npos)
                << got.substr(0, 200);
        }
    }
}

}  // namespace
