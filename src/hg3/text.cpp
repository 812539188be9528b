// Text records of version 3.x charts: one string with its frame, colour,
// size and style, sent as a text object between two background mode items;
// a string that starts with a symbol code draws that symbol instead.
#include <cstring>

#include "draw/items.h"
#include "draw/symbols.h"
#include "base/fixed.h"
#include "hg3/objects.h"
#include "hg3/records.h"
#include "base/reader.h"

namespace hgf {

namespace {

// Offsets within the text record's body.
constexpr int32_t kFrameEnd = 70;       // after H, E, 58 bytes and p1 to p4
constexpr int32_t kTrailerSize = 16;    // u16, colour, 4 bytes, size, F

// The text payload: u16 L, the characters, a 0 byte, all in the work area.
constexpr uint16_t kMaxChars = kWorkSize - 3;  // 1021

constexpr uint16_t kItalic = 0x0200;
constexpr uint16_t kBold = 0x2000;
constexpr uint16_t kUnderline = 0x4000;

bool IsSymbolCode(uint8_t c) {
    return c == 0xF9 || c == 0xFA || c == 0xFB || c == 0xFE;
}

// The characters the payload shows for the stored ones: a soft hyphen, a
// bullet and a line break become '-', '*' and a space; every other
// character stands for itself.
struct CharTable {
    uint8_t to[256];
};
constexpr CharTable MakeCharTable() {
    CharTable t{};
    for (int c = 0; c < 256; ++c) t.to[c] = static_cast<uint8_t>(c);
    t.to[0xFD] = '-';
    t.to[0xFC] = '*';
    t.to[0x0A] = ' ';
    return t;
}
constexpr CharTable kShown = MakeCharTable();

// Reads the zero-terminated string into the text payload and returns the
// number of bytes consumed.  The payload holds 1021 characters and its 0
// byte; a string with no 0 byte among the 1022 bytes after the length word
// is cut to 1021 characters, and the reader stops after those 1022 bytes.
// The caller's next move counts from what was consumed, so the trailer is
// found where it would be had the whole string been read.
int32_t ReadString(FilterProc &proc) {
    // A string the source does not hold in place is copied into the
    // payload itself (1022 bytes at most, which end exactly at the end of
    // the work area) and translated there.
    uint8_t *chars = proc.work + 2;
    const Frame string = EnterFrameUntil(proc, chars, kMaxChars + 1, 0);
    const uint32_t consumed = string.held;
    const bool ended = string.bytes[consumed - 1] == 0;
    const auto length = static_cast<uint16_t>(ended ? consumed - 1 : kMaxChars);
    for (uint32_t i = 0; i < length; ++i) chars[i] = kShown.to[string.bytes[i]];
    chars[length] = 0;
    std::memcpy(proc.work, &length, sizeof length);
    return static_cast<int32_t>(consumed);
}

// The font height: the size in percent of the smaller chart dimension.
int16_t FontHeight(const SectionHeader &extents, int32_t size) {
    const int16_t width = Sub16(extents.right, extents.left);
    const int16_t height = Sub16(extents.top, extents.bottom);
    const int32_t smaller = width < height ? width : height;
    // At most 65535 * 32768 in magnitude: fits 32 bits.
    const int32_t product = static_cast<int32_t>(static_cast<uint16_t>(size)) * smaller;
    return Wrap16(product / 100);
}

// The alignment code in bits 0 to 2 of the flags, and the text alignment
// item's value for each: code 1 gives 1 and raises the frame's p3 by twice
// the font height, code 3 gives 2, every other code 3.
constexpr uint16_t kAlignmentCode = 0x0007;
constexpr uint16_t kCodeRaised = 1;
constexpr uint16_t kCodeSecond = 3;
constexpr uint16_t kAlignmentRaised = 1;
constexpr uint16_t kAlignmentSecond = 2;
constexpr uint16_t kAlignmentOther = 3;

uint16_t Alignment(uint16_t flags, FilterProc &proc, int16_t h) {
    switch (flags & kAlignmentCode) {
        case kCodeRaised:
            proc.textFrame.p3 = Add16(proc.textFrame.p3, 2 * static_cast<int32_t>(h));
            return kAlignmentRaised;
        case kCodeSecond: return kAlignmentSecond;
        default: return kAlignmentOther;
    }
}

void SendTextObject(FilterProc &proc, uint16_t flags, int16_t h) {
    const uint16_t alignment = Alignment(flags, proc, h);
    EmitBeginText(proc);
    EmitTextAlignment(proc, alignment);
    EmitTextParameters(proc);
    proc.font.italic = (flags & kItalic) != 0 ? 1 : 0;
    proc.font.weight = (flags & kBold) != 0 ? 700 : 400;
    proc.font.underline = (flags & kUnderline) != 0 ? 1 : 0;
    EmitFont(proc);
    EmitTextString(proc);
    EmitNoPayload(proc, HGF_ITEM_END_STRING);
    EmitNoPayload(proc, HGF_ITEM_END_TEXT);
}

// The fields of a text record the drawing takes; the string goes into the
// text payload in the work area.
struct TextFields {
    HgfBeginText frame;
    ColourRef colour;
    int32_t size;
    uint16_t flags;
};

// The fixed parts of the body, each read as one frame: the offsets of the
// string (H) and of the trailer (E); after 58 bytes the frame's corners p1
// to p4; and in the trailer, after a word, the colour, then after 4 bytes
// the size and the style flags.
constexpr uint32_t kOffsetsSize = 4;
constexpr int32_t kCornersAt = 62;
constexpr uint32_t kCornersSize = 8;
constexpr uint32_t kColourPartSize = 6;  // u16, colour
constexpr int32_t kSizeAt = 10;
constexpr uint32_t kSizePartSize = 6;    // size, flags

// Reads the record as stored: every move counts from the body's offsets,
// whatever they say.
void ReadTextFields(ObjectCall &call, TextFields &f) {
    FilterProc &proc = call.proc;
    uint8_t scratch[kCornersSize];
    const Frame offsets = EnterFrame(proc, kOffsetsSize, scratch);
    const uint16_t stringAt = offsets.Word(0);   // H
    const uint16_t trailerAt = offsets.Word(2);  // E
    SkipBytes(kCornersAt - static_cast<int32_t>(kOffsetsSize), proc);
    const Frame corners = EnterFrame(proc, kCornersSize, scratch);
    f.frame.p1 = corners.I16(0);
    f.frame.p2 = corners.I16(2);
    f.frame.p3 = corners.I16(4);
    f.frame.p4 = corners.I16(6);
    SkipBytes(static_cast<int32_t>(stringAt) - kFrameEnd, proc);

    const int32_t consumed = ReadString(proc);
    SkipBytes(static_cast<int32_t>(trailerAt) - stringAt - consumed, proc);

    f.colour = ColourFromBytes(proc, EnterFrame(proc, kColourPartSize, scratch).bytes + 2);
    SkipBytes(kSizeAt - static_cast<int32_t>(kColourPartSize), proc);
    const Frame sizePart = EnterFrame(proc, kSizePartSize, scratch);
    f.size = FixedFromBytes(sizePart.Byte(0), sizePart.Byte(1), sizePart.Byte(2),
                            sizePart.Byte(3), 0);
    f.flags = sizePart.Word(4);
    SkipBytes(static_cast<int32_t>(call.length) - trailerAt - kTrailerSize, proc);
}

}  // namespace

void DrawTextRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    EmitBackgroundMode(proc, HGF_BK_TRANSPARENT);

    TextFields f;
    ReadTextFields(call, f);
    HgfBeginText &frame = proc.textFrame;
    frame.p1 = f.frame.p1;
    frame.p2 = f.frame.p2;
    frame.p3 = f.frame.p3;
    frame.p4 = f.frame.p4;
    std::memset(frame.zero, 0, sizeof frame.zero);

    EmitTextColour(proc, f.colour);
    const int16_t h = FontHeight(proc.header, f.size);
    proc.font.height = h;

    const uint8_t first = proc.work[2];
    if (IsSymbolCode(first)) {
        DrawSpecialSymbol(frame.p1, frame.p2, first, static_cast<uint16_t>(h),
                          f.colour, proc);
    } else {
        SendTextObject(proc, f.flags, h);
    }
    EmitBackgroundMode(proc, HGF_BK_OPAQUE);
    BreakCheck(call);
}

}  // namespace hgf
