/*
 * hgfilter.h -- the binary interface of the hgfilter stream filter.
 *
 * hgfilter is a shared library (libhgfilter.so) that a file-viewing host
 * loads with dlopen.  It identifies three kinds of chart file -- version 3.x
 * charts ("HGB3"), version 2.x charts ("Falc") and presentations ("HGB1") --
 * and describes every chart to the host as a stream of numbered vector items
 * (see hgfilter_items.h).  The filter never renders and never writes a file.
 *
 * Platform: Linux x86-64 (LP64, little-endian).  Plain C; usable from C and
 * C++.  Every structure that travels between filter and host has an exact
 * byte layout with no padding inside; multi-byte fields are little-endian.
 *
 * Calling order expected of the host, per file:
 *   1. VwGetRtns once after dlopen; VwGetInfo at any time.
 *   2. VwAllocProc, then VwLocalUp with the host's HostStream.
 *   3. VwSetSoRtn for each routine the host offers, and VwSetUser.  These
 *      must come after VwLocalUp, which resets every routine slot.
 *   4. VwStreamOpen.  On success: VwStreamSection, then VwStreamRead
 *      repeatedly until the break routine (routine 13) has been called with
 *      code 2 (no more data) or 3 (another section follows; call
 *      VwStreamSection again).  Positions: VwStreamTell + VwGetData to save,
 *      VwSetData + VwStreamSeek to return.
 *   5. VwLocalDown, which hands the HostStream back, then VwFreeProc.
 *
 * Threads: the filter keeps no global state.  Any number of files may be
 * open at once, each with its own FilterProc; one FilterProc must be used by
 * one thread at a time.  Host routines must not call back into the filter.
 */
#ifndef HGFILTER_HGFILTER_H
#define HGFILTER_HGFILTER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__cplusplus)
#define HGF_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define HGF_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

#if defined(HGFILTER_BUILDING_LIBRARY)
#define HGF_API __attribute__((visibility("default")))
#else
#define HGF_API
#endif

/* ------------------------------------------------------------------------ */
/* Results                                                                  */
/* ------------------------------------------------------------------------ */

#define HGF_OK            0   /* success                                   */
#define HGF_FAILED       (-1) /* VwStreamSeek: saved chart not found again  */
#define HGF_NOT_RECOGNISED (-2) /* VwStreamOpen: not a file the filter reads */

/* ------------------------------------------------------------------------ */
/* The host's stream                                                        */
/* ------------------------------------------------------------------------ */

typedef struct HostStream HostStream;

/*
 * A host's stream object begins with this structure; the host keeps its own
 * state after it.  Every operation answers 0 for success.  The filter calls
 * close only on streams it opened itself through open (sibling files).
 */
struct HostStream {                                         /* slot */
    int32_t (*close)(HostStream *self);                     /* 0 */
    /* Reads up to count bytes from the current position and advances it;
     * *delivered receives the bytes delivered, 0 at the end of the data. */
    int32_t (*read)(HostStream *self, void *destination,
                    uint32_t count, uint32_t *delivered);   /* 1 */
    void    *reserved2;                                     /* 2: not used */
    /* Positions at offset; origin is always 0 (from the start). */
    int32_t (*seek)(HostStream *self, int32_t origin,
                    uint32_t offset);                       /* 3 */
    int32_t (*tell)(HostStream *self, uint32_t *position);  /* 4 */
    void    *reserved5;                                     /* 5: not used */
    /* Opens another file; *newStream receives it, standing at offset 0.
     * code 1 (HGF_OPEN_BY_NAME): name is a zero-terminated file name as the
     *        chart file stored it (it may carry a DOS drive and directories).
     * code 9 (HGF_OPEN_SIBLING): name is a SiblingRequest: a bare file name
     *        to be found where the base stream's file lies.
     * flags is always 1. */
    int32_t (*open)(HostStream **newStream, uint32_t code,
                    const void *name, uint32_t flags);      /* 6 */
};

#define HGF_OPEN_BY_NAME 1u
#define HGF_OPEN_SIBLING 9u
#define HGF_SIBLING_NAME_SIZE 256

/* Passed to HostStream.open with code 9.  Valid only during the call. */
typedef struct SiblingRequest {
    HostStream *base;                   /* the stream the host opened      */
    char        name[HGF_SIBLING_NAME_SIZE]; /* bare name, zero-terminated */
} SiblingRequest;
/* 264 bytes with 64-bit pointers, 260 with 32-bit ones (wasm32). */
HGF_STATIC_ASSERT(sizeof(SiblingRequest) == (sizeof(void *) == 8 ? 264 : 260),
                  "SiblingRequest layout");

/* ------------------------------------------------------------------------ */
/* Records the host receives or keeps                                      */
/* ------------------------------------------------------------------------ */

/* Written by VwStreamOpen. */
typedef struct StreamOpenInfo {
    uint16_t sectionType;     /* always 6                                   */
    uint16_t openCode;        /* always 3                                   */
    char     formatName[41];  /* recognised format's name, zero-terminated;
                                 untouched when the file is not recognised */
} StreamOpenInfo;

#define HGF_SECTION_TYPE 6
#define HGF_OPEN_CODE    3

/* Format ids reported by VwGetInfo query 7, and the names VwStreamOpen
 * writes into StreamOpenInfo.formatName. */
#define HGF_FORMAT_CHART3       0x05F3
#define HGF_FORMAT_CHART2       0x05F4
#define HGF_FORMAT_PRESENTATION 0x05F5
#define HGF_NAME_CHART3       "Harvard Graphics 3.x Chart"
#define HGF_NAME_CHART2       "Harvard Graphics 2.x Chart"
#define HGF_NAME_PRESENTATION "Harvard Graphics Presentation"

/*
 * The position record: the first 32 bytes of the FilterProc.  Opaque to the
 * host, which copies it out with VwGetData (after VwStreamTell) and back with
 * VwSetData (before VwStreamSeek).  It holds offsets and counters only,
 * never addresses, so a copy stays valid for the life of the FilterProc.
 */
typedef struct StreamSaveData {
    uint32_t streamOffset;   /*  0: read position of the host stream       */
    uint16_t pictureDone;    /*  4: progress inside a 2.x picture record   */
    uint16_t pictureLength;  /*  6: length of that picture record          */
    uint32_t insideGroup;    /*  8: 3.x: inside a group; 2.x: picture open */
    uint16_t blockOffset;    /* 12: presentations: offset in the block     */
    uint16_t blockNumber;    /* 14: presentations: block of the chart file */
    uint32_t listOffset;     /* 16: presentations: search start in list    */
    uint32_t nextListOffset; /* 20: presentations: after current entry     */
    uint16_t chartIndex;     /* 24: presentations: current chart index     */
    int16_t  textX;          /* 26: 2.x text cursor                        */
    int16_t  textY;          /* 28                                         */
    uint16_t sectionIndex;   /* 30: charts of a multi-chart 3.x file       */
} StreamSaveData;
HGF_STATIC_ASSERT(sizeof(StreamSaveData) == 32, "StreamSaveData layout");

/*
 * Sent through routine 51 at the end of every section start.  Extents are
 * in chart units, y growing upward (top is the larger y).
 */
typedef struct SectionHeader {
    uint16_t size;              /*  0: 20                                  */
    int16_t  left;              /*  2                                      */
    int16_t  top;               /*  4                                      */
    int16_t  right;             /*  6                                      */
    int16_t  bottom;            /*  8                                      */
    uint16_t xUnits;            /* 10: 2978                                */
    uint16_t yUnits;            /* 12: 2978                                */
    uint16_t sectionType;       /* 14: 6                                   */
    uint32_t backgroundColour;  /* 16: red | green << 8 | blue << 16       */
} SectionHeader;
HGF_STATIC_ASSERT(sizeof(SectionHeader) == 20, "SectionHeader layout");

#define HGF_SAVE_DATA_SIZE 32

/* ------------------------------------------------------------------------ */
/* Host routines                                                            */
/* ------------------------------------------------------------------------ */

/*
 * The host hands its routines to VwSetSoRtn cast to SoRtn; the filter casts
 * each slot back to the routine's true type below before calling it.  Every
 * routine gets user word 1 and user word 2 (VwSetUser) as its last two
 * arguments.  Pointers passed to routines are valid only during the call.
 */
typedef void (*SoRtn)(void);

#define HGF_SORTN_COUNT          65
#define HGF_SORTN_BREAK          13
#define HGF_SORTN_SECTION_START  26
#define HGF_SORTN_SECTION_NAME   27
#define HGF_SORTN_NO_CHART       29
#define HGF_SORTN_PALETTE_START  37
#define HGF_SORTN_PALETTE_ENTRY  38
#define HGF_SORTN_PALETTE_END    39
#define HGF_SORTN_SECTION_HEADER 51
#define HGF_SORTN_OBJECT_ITEM    52
#define HGF_SORTN_ATTRIBUTE_ITEM 53

/* Break codes passed to routine 13. */
#define HGF_BREAK_DATA_END  2   /* the file is done                         */
#define HGF_BREAK_SECTION   3   /* this section is done; another follows    */
#define HGF_BREAK_CHECK     10  /* a unit of drawing is done; non-zero stops */

/* 13: only the low 16 bits of the answer count; non-zero makes the filter
 * return from VwStreamRead (the next VwStreamRead goes on). */
typedef int32_t (*HgfBreakRtn)(int32_t code, int32_t zero,
                               uint32_t user1, uint32_t user2);
/* 26: first call of every section; sectionType is 6. */
typedef void (*HgfSectionStartRtn)(int32_t sectionType,
                                   uint32_t user1, uint32_t user2);
/* 27: names the section; name is zero-terminated. */
typedef void (*HgfSectionNameRtn)(const char *name,
                                  uint32_t user1, uint32_t user2);
/* 29: a presentation lists no usable chart; zero is 0. */
typedef void (*HgfNoChartRtn)(int32_t zero, uint32_t user1, uint32_t user2);
/* 37 palette start, 39 palette end. */
typedef void (*HgfPaletteMarkRtn)(uint32_t user1, uint32_t user2);
/* 38: one palette entry; only the low 8 bits of each component count. */
typedef void (*HgfPaletteEntryRtn)(int32_t red, int32_t green, int32_t blue,
                                   uint32_t user1, uint32_t user2);
/* 51: sectionHeader points to a SectionHeader. */
typedef void (*HgfSectionHeaderRtn)(const void *sectionHeader,
                                    uint32_t user1, uint32_t user2);
/* 52 object item, 53 attribute item: only the low 16 bits of size count;
 * payload is null when size is 0.  See hgfilter_items.h. */
typedef void (*HgfItemRtn)(int32_t id, int32_t size, const void *payload,
                           uint32_t user1, uint32_t user2);

/* ------------------------------------------------------------------------ */
/* Entry points                                                             */
/* ------------------------------------------------------------------------ */

typedef void (*VwRtn)(void);  /* one entry of the host's VwRtnTable */

/* Indices of the VwRtnTable filled by VwGetRtns. */
#define HGF_RTN_STREAM_OPEN         0
#define HGF_RTN_STREAM_SECTION      1
#define HGF_RTN_STREAM_READ         2
#define HGF_RTN_STREAM_TELL         3
#define HGF_RTN_STREAM_SEEK         4
#define HGF_RTN_GET_INFO            5
#define HGF_RTN_GET_DATA            6
#define HGF_RTN_SET_DATA            7
#define HGF_RTN_LOCAL_UP            8
#define HGF_RTN_LOCAL_DOWN          9
#define HGF_RTN_ALLOC_PROC         10
#define HGF_RTN_FREE_PROC          11
#define HGF_RTN_SET_USER           12
#define HGF_RTN_SET_SORTN          13
#define HGF_RTN_STREAM_CLOSE       14
/* 15 and 16 are null */
#define HGF_RTN_STREAM_READ_RECORD 17
#define HGF_RTN_DO_SPECIAL         18 /* only when the table has 19 entries */
#define HGF_RTN_TABLE_SIZE         19

/* Fills entries 0 to 17 of table (15 and 16 null) whatever entries says,
 * and entry 18 only when entries is 19 or more.  Each entry is the entry
 * point of that index cast to VwRtn; cast it back before calling. */
HGF_API void VwGetRtns(VwRtn *table, uint16_t entries);

/* Answers query 1 to 12 into answer and returns 1; returns 0 and writes
 * nothing for any other query.
 *   1  u16 32 (size of StreamSaveData)      2  u16 2972
 *   3  u16 192    4  u16 400    5  u16 440   6  u16 3 (formats read)
 *   7  three u16: 0x05F3, 0x05F4, 0x05F5
 *   8  12 bytes: build date "Mmm dd yyyy" and a zero
 *   9  9 bytes: build time "hh:mm:ss" and a zero
 *   10 u16 0      11 u16 0      12 u32 0x12345678 */
HGF_API int32_t VwGetInfo(void *answer, uint16_t query);

/* A new zero-filled FilterProc, or null when memory is short. */
HGF_API void *VwAllocProc(void);
/* Frees a FilterProc from VwAllocProc; null is accepted. */
HGF_API void VwFreeProc(void *proc);

/* Creates the filter's read buffer over stream and writes its address (the
 * stream handle, passed to every stream call) to *handle, or null when
 * memory is short; then resets all 65 routine slots to the default routine.
 * stream must stay open until VwLocalDown. */
HGF_API void VwLocalUp(HostStream *stream, void **handle, void *proc);
/* Frees the read buffer and writes the HostStream it was made over to
 * *stream, so that the host can close it. */
HGF_API void VwLocalDown(void *handle, HostStream **stream);

/* Stores routine in slot number (1 to 65); null stores the default routine,
 * which is never called; other numbers are ignored. */
HGF_API void VwSetSoRtn(int16_t number, SoRtn routine, void *proc);
/* Stores the two user words passed back with every routine call. */
HGF_API void VwSetUser(uint32_t user1, uint32_t user2, void *proc);
/* Copy the 32-byte StreamSaveData out of / into the FilterProc. */
HGF_API void VwGetData(void *destination, void *proc);
HGF_API void VwSetData(const void *source, void *proc);

/* Reads the signature and reports the format.  Returns 0 when recognised
 * (info->formatName holds the name), -2 otherwise.  info->sectionType and
 * info->openCode are written in both cases.  Calls no host routine. */
HGF_API int16_t VwStreamOpen(void *handle, uint32_t unused1, void *unused2,
                             StreamOpenInfo *info, void *proc);
/* Starts a section: routine 26, the chart header, the palette (37, 38...,
 * 39), the section header (51).  Always returns 0. */
HGF_API int16_t VwStreamSection(void *handle, void *proc);
/* Emits drawing until the break routine answers non-zero or the chart
 * ends (break 2 or 3).  Always returns 0; call again unless break 2 or 3
 * was sent. */
HGF_API int16_t VwStreamRead(void *handle, void *proc);
/* Records the read position into the StreamSaveData.  Returns 0. */
HGF_API int16_t VwStreamTell(void *handle, void *proc);
/* Returns to the position in the StreamSaveData (set with VwSetData).
 * Returns 0, or -1 without moving when a presentation's chart cannot be
 * found again. */
HGF_API int16_t VwStreamSeek(void *handle, void *proc);

/* These do nothing. */
HGF_API void VwStreamClose(void *handle, void *proc);
HGF_API void VwStreamReadRecord(void *handle, void *proc);
HGF_API void VwDoSpecial(void *handle, void *proc);
HGF_API void VwGetSectionData(void *destination, void *proc);
HGF_API void VwSetSectionData(const void *source, void *proc);

/* Prototypes of the table entries, for hosts that cast them back. */
typedef void    (*VwGetRtnsFn)(VwRtn *table, uint16_t entries);
typedef int32_t (*VwGetInfoFn)(void *answer, uint16_t query);
typedef void   *(*VwAllocProcFn)(void);
typedef void    (*VwFreeProcFn)(void *proc);
typedef void    (*VwLocalUpFn)(HostStream *stream, void **handle, void *proc);
typedef void    (*VwLocalDownFn)(void *handle, HostStream **stream);
typedef void    (*VwSetSoRtnFn)(int16_t number, SoRtn routine, void *proc);
typedef void    (*VwSetUserFn)(uint32_t user1, uint32_t user2, void *proc);
typedef void    (*VwGetDataFn)(void *destination, void *proc);
typedef void    (*VwSetDataFn)(const void *source, void *proc);
typedef int16_t (*VwStreamOpenFn)(void *handle, uint32_t unused1,
                                  void *unused2, StreamOpenInfo *info,
                                  void *proc);
typedef int16_t (*VwStreamCallFn)(void *handle, void *proc);
typedef void    (*VwStreamVoidFn)(void *handle, void *proc);

#ifdef __cplusplus
}
#endif

#endif /* HGFILTER_HGFILTER_H */
