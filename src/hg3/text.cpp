// Text records of version 3.x charts: one string with its frame, colour,
// size and style, sent as a text object between two background mode items;
// a string that starts with a symbol code draws that symbol instead.
#include <cstring>

#include "draw/items.h"
#include "draw/symbols.h"
#include "hg3/fixed.h"
#include "hg3/objects.h"
#include "hg3/records.h"
#include "filter/reader.h"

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

uint8_t Translate(uint8_t c) {
    switch (c) {
        case 0xFD: return '-';
        case 0xFC: return '*';
        case 0x0A: return ' ';
        default: return c;
    }
}

// Reads the zero-terminated string into the text payload and returns the
// number of bytes consumed.  The payload holds 1021 characters and its 0
// byte; a string with no 0 byte among the 1022 bytes after the length word
// is cut to 1021 characters, and the reader stops after those 1022 bytes.
// The caller's next move counts from what was consumed, so the trailer is
// found where it would be had the whole string been read.
int32_t ReadString(FilterProc &proc) {
    uint8_t *chars = proc.work + 2;
    uint16_t length = 0;
    int32_t consumed = 0;
    bool ended = false;
    // The bytes the window of a chart opened directly holds are scanned in
    // place, the window moved past them once; the rest one by one.
    if (StreamBuffer *buffer = WindowHolding(proc, 1)) {
        const auto held = static_cast<int32_t>(
            buffer->remaining < kMaxChars + 1 ? buffer->remaining : kMaxChars + 1);
        const uint8_t *at = buffer->cursor;
        while (consumed < held) {
            const uint8_t c = at[consumed++];
            if (c == 0) {
                ended = true;
                break;
            }
            if (length < kMaxChars) chars[length++] = Translate(c);
        }
        buffer->cursor = at + consumed;
        buffer->remaining -= consumed;
    }
    while (!ended && consumed < kMaxChars + 1) {
        const uint8_t c = ReadByte(proc);
        ++consumed;
        if (c == 0) break;
        if (length < kMaxChars) chars[length++] = Translate(c);
    }
    chars[length] = 0;
    std::memcpy(proc.work, &length, sizeof length);
    return consumed;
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

uint16_t Alignment(uint16_t flags, FilterProc &proc, int16_t h) {
    switch (flags & 0x7) {
        case 1:
            proc.textFrame.p3 = Add16(proc.textFrame.p3, 2 * static_cast<int32_t>(h));
            return 1;
        case 3: return 2;
        default: return 3;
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

}  // namespace

void DrawTextRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    EmitBackgroundMode(proc, HGF_BK_TRANSPARENT);

    const uint16_t stringAt = ReadWord(proc);   // H
    const uint16_t trailerAt = ReadWord(proc);  // E
    SkipBytes(58, proc);
    HgfBeginText &frame = proc.textFrame;
    frame.p1 = static_cast<int16_t>(ReadWord(proc));
    frame.p2 = static_cast<int16_t>(ReadWord(proc));
    frame.p3 = static_cast<int16_t>(ReadWord(proc));
    frame.p4 = static_cast<int16_t>(ReadWord(proc));
    std::memset(frame.zero, 0, sizeof frame.zero);
    SkipBytes(static_cast<int32_t>(stringAt) - kFrameEnd, proc);

    const int32_t consumed = ReadString(proc);
    SkipBytes(static_cast<int32_t>(trailerAt) - stringAt - consumed, proc);
    ReadWord(proc);

    const ColourRef colour = DecodeColourRef(proc);
    EmitTextColour(proc, colour);
    SkipBytes(4, proc);
    const int16_t h = FontHeight(proc.header, ReadFixed(proc));
    proc.font.height = h;
    const uint16_t flags = ReadWord(proc);
    SkipBytes(static_cast<int32_t>(call.length) - trailerAt - kTrailerSize, proc);

    const uint8_t first = proc.work[2];
    if (IsSymbolCode(first)) {
        DrawSpecialSymbol(frame.p1, frame.p2, first, static_cast<uint16_t>(h),
                          colour, proc);
    } else {
        SendTextObject(proc, flags, h);
    }
    EmitBackgroundMode(proc, HGF_BK_OPAQUE);
    BreakCheck(call);
}

}  // namespace hgf
