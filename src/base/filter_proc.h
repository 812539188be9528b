// The per-file instance block.  One zero-filled FilterProc holds all state of
// the filter for one open file: the host never sees inside it except for the
// 32-byte StreamSaveData at its head.  Zero-filled is a valid starting state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hgfilter/hgfilter.h"
#include "hgfilter/hgfilter_items.h"
#include "input/stream_buffer.h"

namespace hgf {

struct FilterProc;
struct FileFormat;

// The function that yields the next byte of the current chart's data: the
// stream reader for files opened directly, the block reader for the charts
// of a presentation.  Only the low 8 bits count; 0xFF past the end.
using ByteGetter = uint16_t (*)(FilterProc &);

// Where the decoders take the current chart's data from (base/reader.h):
// frames of it, which the stream window or the block reader hand out in
// place when `next` is their getter and which are otherwise read a byte at
// a time from `next`; and `skip` for the moves of the read position
// (negative: back) that the stream window cannot serve.  The file format
// chosen at the open supplies it.
struct ByteSource {
    ByteGetter next;
    int16_t (*skip)(int32_t count, FilterProc &proc);
};

// File kinds (set by VwStreamOpen).
enum FileKind : uint8_t {
    kFilePresentation = 1,
    kFileChart2 = 2,
    kFileChart3 = 3,
    kFileChart3Multi = 4,
};

// The kind of file the first four bytes of its data name, or 0.  A 3.x
// file is kFileChart3 here, whether it holds one chart or several.
inline uint8_t KindOfSignature(const uint8_t *first) {
    if (std::memcmp(first, "HGB3", 4) == 0) return kFileChart3;
    if (std::memcmp(first, "Falc", 4) == 0) return kFileChart2;
    if (std::memcmp(first, "HGB1", 4) == 0) return kFilePresentation;
    return 0;
}

// Chart kinds of the current section; kChartNone when a presentation has no
// chart to show.
constexpr uint16_t kChartNone = 0xFFFF;

// Record types that more than one reader meets.
constexpr uint16_t kRecordEnd = 1;           // end of a chart or a list
constexpr uint16_t kRecordPage = 10;         // 2.x page: extents
constexpr uint16_t kRecordChartStart = 516;  // 3.x chart start: extents
constexpr uint16_t kRecordReference = 404;   // reference to another file

// directoryOffset of a file without a section name directory.
constexpr uint32_t kNoDirectory = 0xFFFFFFFFu;

constexpr int kBlockSize = 1024;
constexpr int kPointSlots = 128;
constexpr int kWorkSize = 1024;
constexpr int kChartNameSize = 64;
constexpr int kSubPathTableSize = 52;

// Where the next read call of a section goes on, one enumerator for each
// point a read can stop at.  VwStreamRead dispatches on them in one place:
//
//   kResumeAtRecord  -- 3.x group record --------> kResumeInGroup
//   kResumeInGroup   -- end of group, end of data -> kResumeAtRecord
//   kResumeAtRecord  -- 2.x picture record ------> kResumeInPicture
//   kResumeInPicture -- picture done ------------> kResumeAtRecord
//   any              -- VwStreamSection ---------> kResumeAtRecord
//
// A non-zero answer to break 10 ends the read call wherever it stands; the
// next call (or a return to a saved position) re-enters the group or the
// picture, or reads the next record.
enum ResumePoint : uint8_t {
    kResumeAtRecord,   // between the top-level records of a chart
    kResumeInGroup,    // 3.x: inside a group, at its next object record
    kResumeInPicture,  // 2.x: inside a picture record, at its next block
};

// The saved word (save.insideGroup, so that a saved position carries it)
// is 0 between records and 1 inside a group or a picture: a section reads
// charts of one version only, so its chart kind tells which.
constexpr uint32_t kSavedInside = 1;

// The fields keep the order of the block's documented regions; each
// comment opens with how long its value lives:
//   saved    part of the position the host copies out and back
//   file     set when the file is opened (or the FilterProc set up), kept
//            to the end
//   section  set at a section start, kept across the section's read calls
//   chart    presentations: kept while the chart file stays current
//   call     set afresh by every entry point or read call
//   scratch  meaningful only while one record or item is built
struct FilterProc {
    // ---- Position record -------------------------------------------------
    StreamSaveData save;       // saved: every value that carries a read
                               // across a break or a return to a position;
                               // insideGroup holds the resume word

    // ---- Sent at every section start -------------------------------------
    SectionHeader header;      // section: extents from the chart header,
                               // background colour from the palette

    // ---- Stream handle ----------------------------------------------------
    StreamBuffer *stream;      // call: the handle the host passed

    // ---- File and record state ---------------------------------------------
    uint8_t fileKind;          // file: FileKind; 0 until a file is recognised
    uint16_t chartKind;        // section: kind of the section's chart (a
                               // FileKind), kChartNone when a presentation
                               // has none
    uint16_t paletteCount;     // section: palette entries sent
    uint32_t directoryOffset;  // file: body of the section name directory,
                               // or ~0; set by the header that holds one
    uint32_t noChartYet;       // file: presentations: 1 until a chart is found

    // ---- Block reader (presentations' chart files) ------------------------
    uint8_t blockBuffer[kBlockSize];     // chart: block loadedBlock of the file
    char chartFileName[kChartNameSize];  // chart: name of the chart file of
                                         // loadedChartIndex; scratch for
                                         // section names of 3.x files

    // ---- Small state -------------------------------------------------------
    uint8_t bulletCode;        // file: 2.x bullet symbol, survives sections
    uint8_t lastJustify;       // call: 2.x last valid justification
    uint16_t record30[2];      // section: the two words of record 30
    uint16_t loadedChartIndex; // chart: chartIndex whose name chartFileName holds
    int16_t loadedBlock;       // chart: block the block buffer holds
    int16_t blockFill;         // chart: bytes the block buffer holds (below
                               // 1024: the file's last block)

    // ---- Transforms ----------------------------------------------------------
    TransformRecord objectTransform;  // section: 3.x object transform, the
                                      // identity again at every end of group
    HgfBeginGroup group;       // section: the begin group payload, the open
                               // group's header and then the group transform

    // ---- Point buffer and drawing scratch ------------------------------------
    HgfPoint points[kPointSlots];  // scratch: point lists and marker points;
                                   // a 2.x label takes its place from slot 0,
                                   // where the last figure left its first
                                   // point
    uint16_t subPathCounts[kSubPathTableSize];  // scratch: one point record's
                                                // sub-path counts
    HgfArc arcPayload;         // scratch: the arc item being sent
    HgfBeginPath pathPayload;  // scratch: the begin path item being sent
    HgfBeginText textFrame;    // scratch: the 3.x text frame being sent

    // ---- Drawing attributes: section, reset by the chart header -------------
    HgfPen pen;
    HgfFont font;              // height, weight, italic, underline survive it
    HgfBrush brush;            // the hatch index survives it
    ColourRef patternColour;
    ColourRef altFillColour;   // survives it

    // ---- Work area -----------------------------------------------------------
    alignas(4) uint8_t work[kWorkSize];  // scratch: palette file block, text
                                         // item payloads, palette names

    // ---- Byte source -----------------------------------------------------------
    ByteSource source;         // file: installed by VwStreamOpen

    // ---- Host routines and user words ----------------------------------------
    SoRtn routines[HGF_SORTN_COUNT];  // file: slot n at index n - 1 (VwLocalUp,
                                      // VwSetSoRtn)
    uint32_t user1;            // file: VwSetUser
    uint32_t user2;

    // ---- Format ----------------------------------------------------------------
    const FileFormat *format;  // file: the table of the file's kind, chosen
                               // by VwStreamOpen; null until a file is
                               // recognised
};

// The instance block behind the handle an entry point receives.
inline FilterProc *AsProc(void *proc) { return static_cast<FilterProc *>(proc); }

inline ResumePoint ResumeAt(const FilterProc &proc) {
    if (proc.save.insideGroup != kSavedInside) return kResumeAtRecord;
    switch (proc.chartKind) {
        case kFileChart2: return kResumeInPicture;
        case kFileChart3:
        case kFileChart3Multi: return kResumeInGroup;
        default: return kResumeAtRecord;
    }
}
inline void SetResume(FilterProc &proc, ResumePoint point) {
    proc.save.insideGroup = point == kResumeAtRecord ? 0 : kSavedInside;
}

}  // namespace hgf
