// The record loop of version 2.x charts: text lines, labels, bullet styles
// and pictures (drawn by picture.cpp); other records are skipped by their
// length.
#include "hg2/chart2.h"

#include "draw/items.h"
#include "draw/symbols.h"
#include "base/host_calls.h"
#include "hg2/text2.h"
#include "base/fixed.h"
#include "base/reader.h"
#include "base/chart_header.h"

namespace hgf {

namespace {

constexpr uint16_t kRecordTextLine = 33;
constexpr uint16_t kRecordLabel = 34;
constexpr uint16_t kRecordBulletStyle = 50;
constexpr uint16_t kRecordPicture = 300;

// Fixed fields of the text bodies, characters not counted.
constexpr int32_t kTextLineFixed = 25;
constexpr int32_t kLabelFixed = 5;

constexpr int16_t kFontUnitsPerSize = 250;
constexpr uint16_t kBulletSize = 1000;

// Line kind 2 is anchored at the chart's bottom right and never moves the
// cursor; line kind 1 moves it only when it carries text.
constexpr int16_t kLineFooter = 2;
constexpr int16_t kLineTitle = 1;

enum Justify : int8_t { kJustifyLeft = 1, kJustifyCentre = 2, kJustifyRight = 3 };

int8_t ReadI8(FilterProc &proc) { return static_cast<int8_t>(ReadByte(proc)); }

bool BulletsEnabled(const FilterProc &proc) {
    return proc.record30[0] == 1 && proc.record30[1] == 2;
}

// The characters, the unused byte and the style byte of a text body with
// count >= 1, then the font and the placed text.
void SendText(int16_t x, int16_t y, uint16_t flags, int16_t count,
              FilterProc &proc) {
    ReadChart2Characters(count, proc);
    ReadByte(proc);
    SetChart2TextStyle(ReadByte(proc), proc);
    EmitFont(proc);
    EmitPlacedText(proc, x, y, flags, count);
}

// Skips what is left of a text body after its fixed fields and characters.
void SkipRestOfBody(uint16_t length, int32_t fixed, int16_t count, FilterProc &proc) {
    const int32_t chars = count > 0 ? count : 0;
    SkipForward(int32_t{length} - fixed - chars, proc);
}

// Record 33: one line of chart text, placed at the text cursor (or, line
// kind 2, at the bottom right of the chart), with an optional bullet.
int16_t ReadTextLine(uint16_t length, FilterProc &proc) {
    EmitBackgroundMode(proc, HGF_BK_TRANSPARENT);
    ReadWord(proc);
    const int16_t kind = ReadI16(proc);
    SkipBytes(4, proc);
    const auto size = static_cast<uint16_t>(static_cast<uint32_t>(ReadFixed(proc)));

    int16_t x = proc.save.textX;
    int16_t y = proc.save.textY;
    uint16_t flags = HGF_TEXT_LEFT;
    if (kind == kLineFooter) {
        x = proc.header.right;
        y = proc.header.bottom;
        flags = HGF_TEXT_BOTTOM;
    }

    ReadByte(proc);
    int8_t justify = ReadI8(proc);
    if (justify < kJustifyLeft || justify > kJustifyRight)
        justify = static_cast<int8_t>(proc.lastJustify);
    proc.lastJustify = static_cast<uint8_t>(justify);
    if (justify == kJustifyCentre) {
        flags |= HGF_TEXT_CENTRE;
        x = Wrap16((int32_t{proc.header.right} - int32_t{proc.header.left}) / 2);
    } else if (justify == kJustifyRight) {
        flags |= HGF_TEXT_RIGHT;
        x = proc.header.right;
    }

    SkipBytes(8, proc);
    const int16_t count = ReadI8(proc);
    // A negative count still sets the height; only a count of 0 leaves it.
    if (size != 0 && count != 0)
        proc.font.height = Wrap16(int32_t{size} * kFontUnitsPerSize);
    if (kind != kLineFooter && (count > 0 || kind != kLineTitle))
        proc.save.textY = Sub16(proc.save.textY, proc.font.height);

    if (count <= 0) {
        SkipBytes(2, proc);
        SkipRestOfBody(length, kTextLineFixed, count, proc);
        return 0;
    }
    if (kind > kLineFooter && BulletsEnabled(proc)) {
        DrawSpecialSymbol(x, y, proc.bulletCode, kBulletSize, kChart2TextColour,
                          proc);
        x = Add16(x, proc.font.height);
    }
    SendText(x, y, flags, count, proc);
    // The whole record is consumed before the break, so that a stop here
    // resumes at the next record.
    SkipRestOfBody(length, kTextLineFixed, count, proc);
    return CallBreak(proc, HGF_BREAK_CHECK);
}

// Record 34: a label, placed at the first point of the point buffer, where
// the last drawing entry or symbol left its first coordinate pair.
int16_t ReadLabel(uint16_t length, FilterProc &proc) {
    ReadWord(proc);
    const int16_t count = ReadI8(proc);
    if (count <= 0) {
        SkipBytes(2, proc);
        SkipRestOfBody(length, kLabelFixed, count, proc);
        return 0;
    }
    const HgfPoint anchor = proc.points[0];
    SendText(anchor.x, anchor.y, HGF_TEXT_LEFT, count, proc);
    SkipRestOfBody(length, kLabelFixed, count, proc);
    return CallBreak(proc, HGF_BREAK_CHECK);
}

// Record 50: the symbol of later bullets.  Exactly seven bytes are read,
// whatever the record's length says.
void ReadBulletStyle(FilterProc &proc) {
    const uint8_t style = ReadByte(proc);
    SkipBytes(6, proc);
    switch (style) {
        case 2: proc.bulletCode = 253; break;  // dash
        case 3: proc.bulletCode = 251; break;  // check mark
        case 4: proc.bulletCode = 254; break;  // square
        default: proc.bulletCode = 250; break; // round dot
    }
}


}  // namespace

void SetChart2TextStyle(uint8_t style, FilterProc &proc) {
    proc.font.weight = (style & 0x02) != 0 ? 700 : 400;
    proc.font.italic = (style & 0x04) != 0 ? 1 : 0;
    proc.font.underline = (style & 0x08) != 0 ? 1 : 0;
}

void ReadChart2Characters(int16_t count, FilterProc &proc) {
    uint8_t *chars = PlacedTextChars(proc);
    // A count byte is at most 127, so the characters always fit; the bound
    // keeps any larger count from writing past the work area.
    for (int i = 0; i < count; ++i) {
        const uint8_t c = ReadByte(proc);
        if (i < kPlacedTextMaxChars) chars[i] = c;
    }
}

void SkipForward(int32_t count, FilterProc &proc) {
    if (count > 0) SkipBytes(count, proc);
}

void StartChart2Read(FilterProc &proc) {
    proc.lastJustify = kJustifyLeft;
    EmitTextColour(proc, kChart2TextColour);
}

void ReadChart2Records(FilterProc &proc) {
    for (;;) {
        const uint16_t type = ReadWord(proc);
        if (type == kEndOfData) {
            // Whatever the host answers, the data is done.
            EndOfChartData(proc);
            return;
        }
        const uint16_t length = ReadWord(proc);
        int16_t answer = 0;
        switch (type) {
            case kRecordEnd: answer = EndOfChartData(proc); break;
            case kRecordTextLine: answer = ReadTextLine(length, proc); break;
            case kRecordLabel: answer = ReadLabel(length, proc); break;
            case kRecordBulletStyle: ReadBulletStyle(proc); break;
            case kRecordPicture: answer = ReadChart2Picture(length, proc); break;
            default: SkipBytes(length, proc); break;
        }
        if (answer != 0) return;
    }
}

}  // namespace hgf
