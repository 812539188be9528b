// Polylines, polygon sets and marker sets of version 3.x charts.  Points
// reach the host in batches of at most 128 (item 0x313) between a begin
// poly and an end poly item; every batch goes out of the point buffer.
//
// Records larger than the working tables: a polyline or polygon record may
// name more than the 51 sub-paths the count table holds, and a marker record
// more than the 118 points that fit from slot 10 of the point buffer.  Such
// a record draws what fits (the first 51 sub-paths, the first 118 markers)
// and reads past the rest of its fields, so the next record is read where
// it would have been read had everything been drawn.  Nothing is ever
// written past a table.
//
// Counts that run past the end of the data: every point read there is
// (-1, -1).  Once the byte getter reports the end, the points still due are
// given that value without asking for their bytes, the sub-path being read
// is completed to its stated count and no further sub-path is drawn, so a
// record stating 51 sub-paths of 65535 points costs no more than one
// sub-path once the data has ended.  Sub-path counts and marker points past
// the end that would only be passed over are not read either.
#include <algorithm>

#include "draw/items.h"
#include "draw/symbols.h"
#include "hg3/point_reader.h"
#include "hg3/records.h"
#include "base/reader.h"

namespace hgf {

namespace {

constexpr uint16_t kMaxSubPaths = kSubPathTableSize - 1;  // 51, then a 0
constexpr uint16_t kMarkerFirstSlot = 10;  // slots 0 to 9: marker outlines
constexpr uint16_t kMaxMarkers = kPointSlots - kMarkerFirstSlot;  // 118
constexpr uint16_t kJoinKind = 1;

// Fills the point buffer from slot 0 and sends it whenever it is full.
class PointBatch {
public:
    explicit PointBatch(FilterProc &proc) : proc_(proc) {}
    void Add(HgfPoint p) {
        proc_.points[slot_++] = p;
        if (slot_ == kPointSlots) Flush();
    }
    // The next `count` points of `reader`, taken straight into the buffer
    // a stretch at a time (up to the buffer's end); the buffer is sent
    // whenever it is full, as Add sends it.  Returns the last point, or
    // `last` when count is 0.
    HgfPoint AddFrom(PointReader &reader, uint32_t count, HgfPoint last) {
        while (count > 0) {
            const uint32_t n = std::min<uint32_t>(count, kPointSlots - slot_);
            reader.Take(proc_.points + slot_, n);
            last = proc_.points[slot_ + n - 1];
            slot_ = static_cast<uint16_t>(slot_ + n);
            count -= n;
            if (slot_ == kPointSlots) Flush();
        }
        return last;
    }
    // Sends the points left in the buffer, if any.
    void Flush() {
        if (slot_ != 0) EmitPoints(proc_, proc_.points, slot_);
        slot_ = 0;
    }

private:
    FilterProc &proc_;
    uint16_t slot_ = 0;
};

// The head of a sub-path list: an ignored word, the number of sub-paths and
// their point counts.  The first 51 counts go into the count table, which
// ends with a 0; the points of the sub-paths beyond are counted so that
// they can be passed over.
struct SubPathList {
    uint16_t stored = 0;          // counts in the table
    uint64_t droppedPoints = 0;   // points of the sub-paths not drawn
};

// pointsOf gives how many points a sub-path of count c holds in the file.
template <typename PointsOf>
SubPathList ReadSubPathList(FilterProc &proc, PointsOf pointsOf) {
    SubPathList list;
    PointReader reader(proc);
    reader.Word();
    const uint16_t n = reader.Word();
    // Past the end of the data the counts still due are 65535; those beyond
    // the table would only be passed over, so they are not read.
    for (uint16_t i = 0; i < n && !(reader.Ended() && i >= kMaxSubPaths); ++i) {
        const uint16_t count = reader.Word();
        if (i < kMaxSubPaths) {
            proc.subPathCounts[list.stored++] = count;
        } else {
            list.droppedPoints += pointsOf(count);
        }
    }
    proc.subPathCounts[list.stored] = 0;
    return list;
}

// Reads past the points of sub-paths that were not drawn.  The reading
// stops at the end of the data, so a stated total of billions of points
// costs no more than the file's length and never moves the position round
// the 32-bit range.
void PassOverPoints(FilterProc &proc, uint64_t points) {
    DiscardBytes(proc, points * 4, FrameEnd::kStopAtEnd);
}

uint64_t PolylinePoints(uint16_t count) { return count; }
// A polygon's first point is read even when its count is 0.
uint64_t PolygonPoints(uint16_t count) { return count == 0 ? 1 : count; }

}  // namespace

void DrawPolylineRecord(ObjectCall &call, uint16_t kind) {
    FilterProc &proc = call.proc;
    const SubPathList list = ReadSubPathList(proc, PolylinePoints);
    PointReader reader(proc);
    for (uint16_t i = 0; i < list.stored && !reader.Ended(); ++i) {
        const uint16_t count = proc.subPathCounts[i];
        EmitBeginPoly(proc, kind, count);
        PointBatch batch(proc);
        batch.AddFrom(reader, count, {});
        batch.Flush();
        EmitNoPayload(proc, HGF_ITEM_END_POLY);
        // Every sub-path is an object, but the record is drawn to its end;
        // the interpreter acts on the last answer after the record.
        BreakCheck(call);
    }
    PassOverPoints(proc, list.droppedPoints);
}

void DrawPolygonRecord(ObjectCall &call, uint16_t kind) {
    FilterProc &proc = call.proc;
    const SubPathList list = ReadSubPathList(proc, PolygonPoints);
    const SectionHeader &extents = proc.header;
    EmitBeginPath(proc, extents.left, extents.top, extents.right,
                  extents.bottom);
    PointReader reader(proc);
    for (uint16_t i = 0; i < list.stored && !reader.Ended(); ++i) {
        const uint16_t count = proc.subPathCounts[i];
        EmitBeginPoly(proc, kind, count);
        PointBatch batch(proc);
        const HgfPoint first = reader.Next();
        batch.Add(first);
        const HgfPoint last = batch.AddFrom(reader, count > 1 ? count - 1u : 0u, first);
        // The outline is closed on the host's side too: the first point is
        // repeated (and not counted in the begin poly item).
        if (last.x != first.x || last.y != first.y) batch.Add(first);
        batch.Flush();
        EmitNoPayload(proc, HGF_ITEM_END_POLY);
        EmitNoPayload(proc, HGF_ITEM_CLOSE_FIGURE);
    }
    PassOverPoints(proc, list.droppedPoints);
    EmitNoPayload(proc, HGF_ITEM_END_PATH);
    EmitDrawPath(proc, call.fillOn ? HGF_DRAW_PATH_FILL : HGF_DRAW_PATH_STROKE);
    BreakCheck(call);
}

void DrawMarkerRecord(ObjectCall &call) {
    FilterProc &proc = call.proc;
    const uint16_t penStyle = proc.pen.style;
    proc.pen.style = HGF_PEN_SOLID;
    EmitPen(proc);

    const uint16_t n = ReadWord(proc);
    const uint16_t kept = std::min(n, kMaxMarkers);
    PointReader reader(proc);
    for (uint16_t i = 0; i < n && !(reader.Ended() && i >= kept); ++i) {
        const HgfPoint p = reader.Next();
        if (i < kept) proc.points[kMarkerFirstSlot + i] = p;
    }
    // The marker's size, shape and join flag.
    uint8_t scratch[6];
    const Frame tail = EnterFrame(proc, 6, scratch);
    const uint16_t size = tail.Word(0);
    const uint16_t shape = tail.Word(2);
    if (shape == 12) proc.brush.style = HGF_BRUSH_HOLLOW;  // stays so
    EmitBrush(proc);
    const uint16_t join = tail.Word(4);

    for (uint16_t i = 0; i < kept; ++i) {
        call.result = static_cast<uint16_t>(DrawMarker(
            size, shape, static_cast<uint16_t>(kMarkerFirstSlot + i), proc));
    }
    proc.pen.style = penStyle;
    EmitPen(proc);

    if (join != 0) {
        // Forward copy: every destination slot lies below its source.
        for (uint16_t i = 0; i < kept; ++i)
            proc.points[i] = proc.points[kMarkerFirstSlot + i];
        EmitBeginPoly(proc, kJoinKind, kept);
        EmitPoints(proc, proc.points, kept);
        EmitNoPayload(proc, HGF_ITEM_END_POLY);
        BreakCheck(call);
    }
}

}  // namespace hgf
