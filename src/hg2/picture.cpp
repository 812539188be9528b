// The pictures of version 2.x charts: picture records walked block by block
// (resumable across breaks and saved positions), the form options at the
// head of each block and the drawing list of each block.
#include <iterator>

#include "draw/items.h"
#include "base/host_calls.h"
#include "hg2/chart2.h"
#include "hg2/text2.h"
#include "base/reader.h"

namespace hgf {

namespace {

constexpr uint16_t kCodeBlock = 20;

// Drawing entry codes.
enum Entry : uint16_t {
    kEntryPolyline = 2,
    kEntryShape = 3,
    kEntryWord5 = 5,        // 5, 6, 7 and 21: one word, no drawing
    kEntryWord6 = 6,
    kEntryWord7 = 7,
    kEntryText = 8,
    kEntryFontHeight = 9,
    kEntryAlign = 10,
    kEntryPending = 12,
    kEntryPointRun = 16,
    kEntryBare17 = 17,      // 17 and 18: no operands, no drawing
    kEntryBare18 = 18,
    kEntryEnd = 19,
    kEntryWord21 = 21,
    kEntryBrush = 22,
    kEntryEllipse = 23,
    kEntryPolyline2 = 24,
    kEntryRoundRect = 25,
};

constexpr uint16_t kPolyOpen = 1;
constexpr uint16_t kPolyClosed = 2;

// The per-list state: set by some entries, used by others, gone with the
// list.  Before any entry sets them, texts are left-aligned at their top
// (flags 0) and a point run reads no points (pending 0).
struct ListState {
    uint16_t alignFlags = HGF_TEXT_LEFT;
    int16_t pending = 0;
};


void SetBrushStyle(uint16_t fill, FilterProc &proc) {
    proc.brush.style = fill != 0 ? HGF_BRUSH_SOLID : HGF_BRUSH_HOLLOW;
}

// Adds to the picture's progress, stopping at the record's length so that
// the count never wraps back below it.
void AddProgress(uint32_t bytes, FilterProc &proc) {
    const uint32_t done = uint32_t{proc.save.pictureDone} + bytes;
    proc.save.pictureDone = done < proc.save.pictureLength
                                ? static_cast<uint16_t>(done)
                                : proc.save.pictureLength;
}

// Reads `total` points into the point buffer from slot 0, a batch of at
// most 128 at a time, and sends the first `sent` of them (sent <= total) as
// they come.  Points past `sent` are stored but not sent: a label placed
// after the run takes the first point read.
void StreamPoints(int32_t total, int32_t sent, FilterProc &proc) {
    uint8_t scratch[4 * kPointSlots];
    for (int32_t start = 0; start < total; start += kPointSlots) {
        const int32_t n = total - start < kPointSlots ? total - start : kPointSlots;
        const auto count = static_cast<uint32_t>(n);
        PointsOf(EnterFrame(proc, 4 * count, scratch), proc.points, count);
        const int32_t due = sent - start < n ? sent - start : n;
        if (due > 0) EmitPoints(proc, proc.points, static_cast<uint16_t>(due));
    }
}

// Entries 2, 3 and 24: a point list of `count` points (none when the count,
// taken as signed, is not positive).
void DrawPointList(uint16_t kind, uint16_t count, FilterProc &proc) {
    EmitBeginPoly(proc, kind, count);
    const int32_t points = static_cast<int16_t>(count) > 0 ? static_cast<int16_t>(count) : 0;
    StreamPoints(points, points, proc);
    EmitNoPayload(proc, HGF_ITEM_END_POLY);
}

// Entry 16: a run of as many points as the pending value says, sent as one
// point list of k points.  Only points actually read are sent: a k beyond
// them sends the points read; a run beyond the point buffer goes out in
// batches instead of overrunning it.  A run with nothing to send still
// carries its (empty) points item.
void DrawPointRun(const ListState &state, FilterProc &proc) {
    const uint16_t count = ReadWord(proc);
    ReadWord(proc);
    const int32_t total = state.pending > 0 ? state.pending : 0;
    const int32_t stated = static_cast<int16_t>(count) > 0 ? static_cast<int16_t>(count) : 0;
    const int32_t sent = stated < total ? stated : total;
    EmitBeginPoly(proc, kPolyOpen, count);
    StreamPoints(total, sent, proc);
    if (sent == 0) EmitPoints(proc, proc.points, 0);
    EmitNoPayload(proc, HGF_ITEM_END_POLY);
}

// Entry 8: a text at (x, y).  After the count byte n come n characters, n
// attribute bytes (the first one the style) and one more byte.  A count of
// 0 or below has no characters and just the style byte, so the entry never
// moves the read position backwards.
void DrawText(ListState &state, FilterProc &proc) {
    const int16_t x = ReadI16(proc);
    const int16_t y = ReadI16(proc);
    const auto count = static_cast<int16_t>(static_cast<int8_t>(ReadByte(proc)));
    ReadChart2Characters(count, proc);
    const uint8_t style = ReadByte(proc);
    SetChart2TextStyle(style, proc);
    state.pending = static_cast<int8_t>(style);
    if (count > 1) SkipBytes(count - 1, proc);
    EmitFont(proc);
    if (count > 0) ReadByte(proc);
    EmitPlacedText(proc, x, y, state.alignFlags, count);
}

// Entry 23: the ellipse in the box centred on (cx, cy) with radii rx, ry.
void DrawEllipse(FilterProc &proc) {
    const int16_t cx = ReadI16(proc);
    const int16_t cy = ReadI16(proc);
    const int16_t rx = ReadI16(proc);
    const int16_t ry = ReadI16(proc);
    ReadWord(proc);
    SetBrushStyle(ReadWord(proc), proc);
    EmitBrush(proc);
    EmitBox(proc, HGF_ITEM_ELLIPSE, Sub16(cx, rx), Add16(cy, ry), Add16(cx, rx),
            Sub16(cy, ry));
}

// Entry 25: a rectangle with rounded corners; the corner value comes first
// and serves as both corner width and height.
void DrawRoundRect(FilterProc &proc) {
    const int16_t corner = ReadI16(proc);
    const int16_t x1 = ReadI16(proc);
    const int16_t y1 = ReadI16(proc);
    const int16_t x2 = ReadI16(proc);
    const int16_t y2 = ReadI16(proc);
    ReadWord(proc);
    SetBrushStyle(ReadWord(proc), proc);
    EmitBrush(proc);
    EmitRoundRect(proc, x1, y1, x2, y2, corner, corner);
}

// Reads an entry code.  Only the byte getter's end-of-data value ends the
// list early: a stored word 0xFFFF is an unknown entry like any other.
bool ReadEntryCode(FilterProc &proc, uint16_t &code) {
    uint8_t scratch[2];
    const Frame f = EnterFrame(proc, 2, scratch, FrameEnd::kStopAtEnd);
    code = f.Word(0);
    return f.held == 2;
}

// The drawing entries with operands, one handler each; false ends the list.
bool PolylineEntry(ListState &, FilterProc &proc) {
    const uint16_t count = ReadWord(proc);
    ReadWord(proc);
    DrawPointList(kPolyOpen, count, proc);
    return true;
}

bool ShapeEntry(ListState &, FilterProc &proc) {
    const uint16_t count = ReadWord(proc);
    const uint16_t closure = ReadWord(proc);
    EmitBrush(proc);
    DrawPointList(closure != 0 ? kPolyClosed : kPolyOpen, count, proc);
    return true;
}

bool OneWordEntry(ListState &, FilterProc &proc) {
    ReadWord(proc);
    return true;
}

bool TextEntry(ListState &state, FilterProc &proc) {
    DrawText(state, proc);
    return true;
}

bool FontHeightEntry(ListState &, FilterProc &proc) {
    proc.font.height = ReadI16(proc);
    return true;
}

bool AlignEntry(ListState &state, FilterProc &proc) {
    state.pending = ReadI16(proc);
    // Texts of the list are anchored at their bottom from here on: centred
    // for 2, right-justified for 3, left-justified otherwise.
    constexpr uint16_t kCentred = HGF_TEXT_BOTTOM | HGF_TEXT_CENTRE;  // 14
    constexpr uint16_t kRight = HGF_TEXT_BOTTOM | HGF_TEXT_RIGHT;     // 10
    constexpr uint16_t kLeft = HGF_TEXT_BOTTOM | HGF_TEXT_LEFT;       // 8
    state.alignFlags = state.pending == 2 ? kCentred : state.pending == 3 ? kRight : kLeft;
    return true;
}

bool PendingEntry(ListState &state, FilterProc &proc) {
    state.pending = ReadI16(proc);
    return true;
}

bool PointRunEntry(ListState &state, FilterProc &proc) {
    DrawPointRun(state, proc);
    return true;
}

bool EndEntry(ListState &, FilterProc &) { return false; }

bool BrushEntry(ListState &state, FilterProc &proc) {
    ReadWord(proc);
    state.pending = ReadI16(proc);
    SetBrushStyle(ReadWord(proc), proc);
    EmitBrush(proc);
    return true;
}

bool EllipseEntry(ListState &, FilterProc &proc) {
    DrawEllipse(proc);
    return true;
}

bool RoundRectEntry(ListState &, FilterProc &proc) {
    DrawRoundRect(proc);
    return true;
}

struct EntryCode {
    uint16_t code;
    bool (*read)(ListState &, FilterProc &);  // null: no operands
};

// Every drawing entry code.  Codes not listed are unknown entries, which
// carry no operands; at block level every code listed here (and the block
// code) carries no progress.
constexpr EntryCode kEntryCodes[] = {
    {kEntryPolyline, PolylineEntry},   {kEntryShape, ShapeEntry},
    {kEntryWord5, OneWordEntry},       {kEntryWord6, OneWordEntry},
    {kEntryWord7, OneWordEntry},       {kEntryText, TextEntry},
    {kEntryFontHeight, FontHeightEntry}, {kEntryAlign, AlignEntry},
    {kEntryPending, PendingEntry},     {kEntryPointRun, PointRunEntry},
    {kEntryBare17, nullptr},           {kEntryBare18, nullptr},
    {kEntryEnd, EndEntry},             {kEntryWord21, OneWordEntry},
    {kEntryBrush, BrushEntry},         {kEntryEllipse, EllipseEntry},
    {kEntryPolyline2, PolylineEntry},  {kEntryRoundRect, RoundRectEntry},
};

// kEntryCodes by code, for a lookup without a search.
constexpr uint16_t kLastEntryCode = kEntryRoundRect;
struct EntryIndex {
    int8_t at[kLastEntryCode + 1];
};
constexpr EntryIndex MakeEntryIndex() {
    EntryIndex index{};
    for (int8_t &at : index.at) at = -1;
    for (size_t i = 0; i < std::size(kEntryCodes); ++i)
        index.at[kEntryCodes[i].code] = static_cast<int8_t>(i);
    return index;
}
constexpr EntryIndex kEntryIndex = MakeEntryIndex();

const EntryCode *FindEntry(uint16_t code) {
    if (code > kLastEntryCode || kEntryIndex.at[code] < 0) return nullptr;
    return &kEntryCodes[kEntryIndex.at[code]];
}

// One picture block after its code word: form, table, drawing list, then
// the block's size in words.
void ReadPictureBlock(FilterProc &proc) {
    ReadWord(proc);
    ReadChart2Form(ReadWord(proc), proc);
    const uint16_t table = ReadWord(proc);
    SkipBytes(int32_t{table} * 4, proc);
    DrawChart2List(proc);
    AddProgress(uint32_t{ReadWord(proc)} * 2, proc);
}

}  // namespace

int16_t ReadChart2Picture(uint16_t length, FilterProc &proc) {
    // The record's length goes into the saved position with the progress,
    // so that a return there bounds the walk by this record.
    proc.save.pictureDone = 0;
    proc.save.pictureLength = length;
    return ResumeChart2Picture(proc);
}

int16_t ResumeChart2Picture(FilterProc &proc) {
    SetResume(proc, kResumeInPicture);
    int16_t answer = 0;
    while (proc.save.pictureDone < proc.save.pictureLength) {
        const uint16_t code = ReadWord(proc);
        if (code == kCodeBlock) {
            ReadPictureBlock(proc);
            answer = CallBreak(proc, HGF_BREAK_CHECK);
            if (answer != 0) return answer;
        } else if (FindEntry(code) == nullptr) {
            AddProgress(2, proc);
        }
    }
    SetResume(proc, kResumeAtRecord);
    return 0;
}

void ReadChart2Form(uint16_t form, FilterProc &proc) {
    const uint16_t length = ReadWord(proc);
    // Bytes the form reads up to and including its fill byte.
    int32_t used = 0;
    switch (form) {
        case 2: case 4: used = 8; break;
        case 5: case 6: used = 2; break;
        default: break;
    }
    // Options too short to hold the fill byte hold no fill byte: the brush
    // keeps its style and the block goes on right after the options.
    if (used == 0 || length < used) {
        SkipBytes(length, proc);
        return;
    }
    SkipBytes(used - 1, proc);
    SetBrushStyle(ReadByte(proc), proc);
    SkipForward(int32_t{length} - used, proc);
}

void DrawChart2List(FilterProc &proc) {
    ListState state;
    uint16_t code = 0;
    while (ReadEntryCode(proc, code)) {
        const EntryCode *entry = FindEntry(code);
        if (entry == nullptr || entry->read == nullptr) continue;
        if (!entry->read(state, proc)) return;
    }
}

}  // namespace hgf
