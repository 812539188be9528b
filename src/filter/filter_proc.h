// The per-file instance block.  One zero-filled FilterProc holds all state of
// the filter for one open file: the host never sees inside it except for the
// 32-byte StreamSaveData at its head.  Zero-filled is a valid starting state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hgfilter/hgfilter.h"
#include "hgfilter/hgfilter_items.h"

namespace hgf {

struct StreamBuffer;
struct FilterProc;

// The function that yields the next byte of the current chart's data: the
// stream reader for files opened directly, the block reader for the charts
// of a presentation.  Only the low 8 bits count; 0xFF past the end.
using ByteGetter = uint16_t (*)(FilterProc &);

// File kinds (set by VwStreamOpen).
enum FileKind : uint8_t {
    kFilePresentation = 1,
    kFileChart2 = 2,
    kFileChart3 = 3,
    kFileChart3Multi = 4,
};

// Chart kinds of the current section; kChartNone when a presentation has no
// chart to show.
constexpr uint16_t kChartNone = 0xFFFF;

// What every word reads as once the data is exhausted, and so the type of
// the end-of-data record of every record loop.  The byte getter also
// answers it (not just 0xFF) for a byte past the end, so that loops over
// bytes can end there too.
constexpr uint16_t kEndOfData = 0xFFFF;

// Record types that more than one reader meets.
constexpr uint16_t kRecordEnd = 1;           // end of a chart or a list
constexpr uint16_t kRecordChartStart = 516;  // 3.x chart start: extents
constexpr uint16_t kRecordReference = 404;   // reference to another file

constexpr int kBlockSize = 1024;
constexpr int kPointSlots = 128;
constexpr int kWorkSize = 1024;
constexpr int kChartNameSize = 64;
constexpr int kSubPathTableSize = 52;

struct FilterProc {
    // ---- Position record (copied out and in by the host) ----------------
    StreamSaveData save;

    // ---- Sent at every section start ------------------------------------
    SectionHeader header;

    // ---- Stream handle: the StreamBuffer over the host's stream ---------
    StreamBuffer *stream;

    // ---- File and record state ------------------------------------------
    uint8_t fileKind;          // FileKind; 0 until a file is recognised
    uint16_t chartKind;        // kind of the current section's chart
    uint16_t recordLength;     // body length of the record being read
    uint16_t recordType;       // type of the record being read
    uint16_t paletteCount;     // palette entries sent for this section
    uint32_t directoryOffset;  // body of the section name directory, or ~0
    uint32_t noChartYet;       // presentations: 1 until a chart was found

    // ---- Block reader (presentations' chart files) ----------------------
    uint8_t blockBuffer[kBlockSize];
    char chartFileName[kChartNameSize];  // also receives section names

    // ---- Small state -----------------------------------------------------
    uint8_t bulletCode;        // 2.x bullet symbol; survives sections
    uint8_t lastJustify;       // 2.x: last valid justification, per call
    uint16_t record30[2];      // the two words of record 30
    uint16_t loadedChartIndex; // chartIndex whose name chartFileName holds
    int16_t loadedBlock;       // block the block buffer holds
    uint16_t scaleShift;       // binary places ReadFixed scales by
    int16_t blockFill;         // bytes the block buffer holds

    // ---- Transforms -------------------------------------------------------
    TransformRecord objectTransform;
    HgfBeginGroup group;       // groupHeader followed by the group transform

    // ---- Point buffer and drawing scratch ---------------------------------
    HgfPoint points[kPointSlots];
    uint16_t subPathCounts[kSubPathTableSize];
    HgfArc arcPayload;
    HgfBeginPath pathPayload;
    HgfBeginText textFrame;

    // ---- Drawing attributes ----------------------------------------------
    HgfPen pen;
    HgfFont font;
    HgfBrush brush;
    ColourRef patternColour;
    ColourRef altFillColour;

    // ---- Work area: palette file block, text item buffers ----------------
    alignas(4) uint8_t work[kWorkSize];

    // ---- Byte getter -----------------------------------------------------
    ByteGetter getByte;

    // ---- Host routines and user words ------------------------------------
    SoRtn routines[HGF_SORTN_COUNT];  // slot n lives at index n - 1
    uint32_t user1;
    uint32_t user2;
};

}  // namespace hgf
