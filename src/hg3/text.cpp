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

// The fields of a text record the drawing takes; the string goes into the
// text payload in the work area.
struct TextFields {
    HgfBeginText frame;
    ColourRef colour;
    int32_t size;
    uint16_t flags;
};

// Reads the record through the readers, field by field, as stored: every
// move counts from the body's offsets, whatever they say.
void ReadTextFields(ObjectCall &call, TextFields &f) {
    FilterProc &proc = call.proc;
    const uint16_t stringAt = ReadWord(proc);   // H
    const uint16_t trailerAt = ReadWord(proc);  // E
    SkipBytes(58, proc);
    f.frame.p1 = static_cast<int16_t>(ReadWord(proc));
    f.frame.p2 = static_cast<int16_t>(ReadWord(proc));
    f.frame.p3 = static_cast<int16_t>(ReadWord(proc));
    f.frame.p4 = static_cast<int16_t>(ReadWord(proc));
    SkipBytes(static_cast<int32_t>(stringAt) - kFrameEnd, proc);

    const int32_t consumed = ReadString(proc);
    SkipBytes(static_cast<int32_t>(trailerAt) - stringAt - consumed, proc);
    ReadWord(proc);

    f.colour = DecodeColourRef(proc);
    SkipBytes(4, proc);
    f.size = ReadFixed(proc);
    f.flags = ReadWord(proc);
    SkipBytes(static_cast<int32_t>(call.length) - trailerAt - kTrailerSize, proc);
}

uint16_t WordAt(const uint8_t *at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The same reads when the window of a chart opened directly holds the
// whole body and every place the offsets lead to lies inside it: the
// fields are taken in place and the window moved past the body once.
// Every read and move of ReadTextFields would then stay in the window
// (each move's target strictly inside it, as SkipBytes needs to stay
// there), so the result is the same; anything else goes field by field.
bool TakeTextFields(ObjectCall &call, TextFields &f) {
    FilterProc &proc = call.proc;
    StreamBuffer *buffer = WindowHolding(proc, kFrameEnd + 1);
    if (buffer == nullptr ||
        static_cast<uint64_t>(buffer->baseOffset) + buffer->fillCount > UINT32_MAX)
        return false;
    const int64_t held = buffer->remaining;
    const uint8_t *body = buffer->cursor;
    const uint16_t stringAt = WordAt(body);
    const uint16_t trailerAt = WordAt(body + 2);
    if (stringAt >= held || trailerAt + int64_t{kTrailerSize} > held || call.length >= held)
        return false;
    // The string's own scan stops at its 0 byte or after the payload's
    // 1022 bytes; only a string the window cuts before either is read on
    // byte by byte past the window.
    const int64_t scan = held - stringAt < kMaxChars + 1 ? held - stringAt : kMaxChars + 1;
    const uint8_t *string = body + stringAt;
    const auto *end = static_cast<const uint8_t *>(std::memchr(string, 0, static_cast<size_t>(scan)));
    if (end == nullptr && scan < kMaxChars + 1) return false;

    f.frame.p1 = static_cast<int16_t>(WordAt(body + 62));
    f.frame.p2 = static_cast<int16_t>(WordAt(body + 64));
    f.frame.p3 = static_cast<int16_t>(WordAt(body + 66));
    f.frame.p4 = static_cast<int16_t>(WordAt(body + 68));
    const auto chars = static_cast<uint16_t>(end != nullptr ? end - string : kMaxChars);
    uint8_t *payload = proc.work + 2;
    for (uint16_t i = 0; i < chars; ++i) payload[i] = Translate(string[i]);
    payload[chars] = 0;
    std::memcpy(proc.work, &chars, sizeof chars);

    // The trailer: u16, colour at 2, 4 bytes, size at 10, flags at 14.
    const uint8_t *trailer = body + trailerAt;
    f.colour = ColourFromBytes(proc, trailer + 2);
    f.size = FixedFromBytes(trailer[10], trailer[11], trailer[12], trailer[13], 0);
    f.flags = WordAt(trailer + 14);
    buffer->cursor = body + call.length;
    buffer->remaining = held - call.length;
    return true;
}

}  // namespace

void DrawTextRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    EmitBackgroundMode(proc, HGF_BK_TRANSPARENT);

    TextFields f;
    if (!TakeTextFields(call, f)) ReadTextFields(call, f);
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
