/*
 * hgfilter_items.h -- the vector items the filter sends to its host.
 *
 * Every item is one call of routine 53 (attribute items, 0x100 to 0x10D) or
 * routine 52 (object items, 0x303 to 0x327) with (id, size, payload, user1,
 * user2).  Only the low 16 bits of size count.  An item without payload has
 * size 0 and a null payload.  A payload is valid only during the call.
 *
 * Coordinates are signed 16-bit chart units framed by the SectionHeader
 * extents, y growing upward; sums wrap at 16 bits and nothing is clipped.
 * A box is left, top, right, bottom (top the larger y) unless noted.
 * Style, mode and flag values, the font record and colour values follow the
 * numbering of the Windows graphics device interface.
 *
 * The host keeps the last font, pen, brush, text colour, background mode,
 * background colour and transform it was sent for the rest of the section.
 *
 * Item sequences, as the host sees them:
 *   point list   0x307, zero or more 0x313, 0x308
 *   path         0x30A, figures (point lists each followed by 0x30C, or an
 *                arc 0x314 followed by a reverse arc 0x320), 0x30B, 0x30D
 *   group        0x30E, the group's items, 0x30F (never nested)
 *   text object  0x107(1), 0x106, 0x324, 0x10D, 0x10C, 0x100, 0x326, 0x327,
 *                0x325, 0x107(2)
 *   placed text  0x100, 0x312 (version 2.x)
 *   fill         0x107 (1, or 2 followed by 0x108 when hatched), 0x102
 */
#ifndef HGFILTER_HGFILTER_ITEMS_H
#define HGFILTER_HGFILTER_ITEMS_H

#include "hgfilter.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Attribute items (routine 53). */
#define HGF_ITEM_FONT             0x100 /* HgfFont, 50 bytes                */
#define HGF_ITEM_PEN              0x101 /* HgfPen, 12 bytes                 */
#define HGF_ITEM_BRUSH            0x102 /* HgfBrush, 12 bytes               */
#define HGF_ITEM_TEXT_COLOUR      0x106 /* ColourRef, 4 bytes               */
#define HGF_ITEM_BACKGROUND_MODE  0x107 /* u16 mode, 2 bytes                */
#define HGF_ITEM_BACKGROUND_COLOUR 0x108 /* ColourRef, 4 bytes              */
#define HGF_ITEM_TRANSFORM        0x109 /* HgfTransformItem, 34 bytes       */
#define HGF_ITEM_TEXT_PARAMETERS  0x10C /* three u16 0, 6 bytes             */
#define HGF_ITEM_TEXT_ALIGNMENT   0x10D /* u16 1, 2 or 3, 2 bytes           */

/* Object items (routine 52). */
#define HGF_ITEM_ELLIPSE          0x303 /* HgfBox, 8 bytes                  */
#define HGF_ITEM_LINE             0x305 /* HgfBox (x1,y1,x2,y2), 8 bytes    */
#define HGF_ITEM_BEGIN_POLY       0x307 /* HgfBeginPoly, 4 bytes            */
#define HGF_ITEM_END_POLY         0x308 /* no payload                       */
#define HGF_ITEM_RECTANGLE        0x309 /* HgfBox, 8 bytes                  */
#define HGF_ITEM_BEGIN_PATH       0x30A /* HgfBeginPath, 12 bytes           */
#define HGF_ITEM_END_PATH         0x30B /* no payload                       */
#define HGF_ITEM_CLOSE_FIGURE     0x30C /* no payload                       */
#define HGF_ITEM_DRAW_PATH        0x30D /* u16 mode (3 filled, 2 not)       */
#define HGF_ITEM_BEGIN_GROUP      0x30E /* HgfBeginGroup, 12 or 44 bytes    */
#define HGF_ITEM_END_GROUP        0x30F /* no payload                       */
#define HGF_ITEM_ROUND_RECT       0x310 /* HgfRoundRect, 12 bytes           */
#define HGF_ITEM_PLACED_TEXT      0x312 /* HgfPlacedTextHead + n chars      */
#define HGF_ITEM_POINTS           0x313 /* HgfPoint[k], 4k bytes            */
#define HGF_ITEM_ARC              0x314 /* HgfArc, 12 bytes                 */
#define HGF_ITEM_CLOSED_ARC       0x316 /* HgfArc, 12 bytes                 */
#define HGF_ITEM_REVERSE_ARC      0x320 /* HgfArc, angles exchanged         */
#define HGF_ITEM_BEGIN_TEXT       0x324 /* HgfBeginText, 18 bytes           */
#define HGF_ITEM_END_TEXT         0x325 /* no payload                       */
#define HGF_ITEM_TEXT_STRING      0x326 /* u16 L, L chars, a 0 byte         */
#define HGF_ITEM_END_STRING       0x327 /* no payload; follows every 0x326  */

/* Values. */
#define HGF_PEN_SOLID   0
#define HGF_PEN_DASHED  1
#define HGF_PEN_DOTTED  2
#define HGF_PEN_NONE    5

#define HGF_BRUSH_SOLID   0
#define HGF_BRUSH_HOLLOW  1
#define HGF_BRUSH_HATCHED 2

#define HGF_HATCH_HORIZONTAL 0
#define HGF_HATCH_VERTICAL   1
#define HGF_HATCH_FDIAGONAL  2
#define HGF_HATCH_BDIAGONAL  3
#define HGF_HATCH_CROSS      4
#define HGF_HATCH_DIAGCROSS  5

#define HGF_BK_TRANSPARENT 1
#define HGF_BK_OPAQUE      2

/* Placed text flags (0x312). */
#define HGF_TEXT_LEFT   0
#define HGF_TEXT_RIGHT  2
#define HGF_TEXT_CENTRE 6
#define HGF_TEXT_BOTTOM 8  /* the point is the bottom of the text, else top */

#define HGF_DRAW_PATH_STROKE 2
#define HGF_DRAW_PATH_FILL   3

/*
 * ColourRef: 32-bit colour value.  High byte:
 *   0x01  palette entry, index in the low byte (the section's palette)
 *   0x02  colour matched to the palette: red | green << 8 | blue << 16
 *   0x00  plain colour, same layout
 */
typedef uint32_t ColourRef;
#define HGF_COLOUR_FORM(c)     ((uint32_t)(c) >> 24)
#define HGF_COLOUR_PALETTE     0x01u
#define HGF_COLOUR_MATCHED     0x02u
#define HGF_COLOUR_PLAIN       0x00u
#define HGF_PALETTE_INDEX(i)   (0x01000000u | ((uint32_t)(i) & 0xFFu))
#define HGF_RGB(r, g, b) \
    ((uint32_t)((r) & 0xFF) | ((uint32_t)((g) & 0xFF) << 8) | \
     ((uint32_t)((b) & 0xFF) << 16))

typedef struct HgfPoint {
    int16_t x;
    int16_t y;
} HgfPoint;
HGF_STATIC_ASSERT(sizeof(HgfPoint) == 4, "HgfPoint layout");

/* 0x303, 0x305, 0x309: x1, y1, x2, y2. */
typedef struct HgfBox {
    int16_t x1;
    int16_t y1;
    int16_t x2;
    int16_t y2;
} HgfBox;
HGF_STATIC_ASSERT(sizeof(HgfBox) == 8, "HgfBox layout");

/* 0x100: the 16-bit logical font record.  The filter sets height, weight,
 * italic and underline; the other fields are 0 and the face name empty. */
typedef struct HgfFont {
    int16_t  height;
    int16_t  width;
    int16_t  escapement;
    int16_t  orientation;
    uint16_t weight;          /* 400 normal, 700 bold */
    uint8_t  italic;          /* 0 or 1 */
    uint8_t  underline;       /* 0 or 1 */
    uint8_t  strikeOut;
    uint8_t  charSet;
    uint8_t  outPrecision;
    uint8_t  clipPrecision;
    uint8_t  quality;
    uint8_t  pitchAndFamily;
    char     faceName[32];    /* zero-terminated */
} HgfFont;
HGF_STATIC_ASSERT(sizeof(HgfFont) == 50, "HgfFont layout");

/* 0x101. */
typedef struct HgfPen {
    uint16_t  style;          /* HGF_PEN_*                     */
    int16_t   width;          /* chart units                   */
    int16_t   width2;         /* always equal to width         */
    uint16_t  zero;
    ColourRef colour;
} HgfPen;
HGF_STATIC_ASSERT(sizeof(HgfPen) == 12, "HgfPen layout");

/* 0x102. */
typedef struct HgfBrush {
    uint16_t  style;          /* HGF_BRUSH_*                   */
    uint16_t  zero1;
    ColourRef colour;
    uint16_t  hatch;          /* HGF_HATCH_*, with style 2     */
    uint16_t  zero2;
} HgfBrush;
HGF_STATIC_ASSERT(sizeof(HgfBrush) == 12, "HgfBrush layout");

/*
 * TransformRecord (32 bytes), in 0x109 and 0x30E.  flags tells which fields
 * hold a value; flags == 1 alone marks the identity.  Matrix values are
 * rationals: numerator in the high 16 bits (signed), denominator 128 in the
 * low 16 bits.
 */
#define HGF_XF_IDENTITY 0x01
#define HGF_XF_XOFFSET  0x04
#define HGF_XF_YOFFSET  0x08
#define HGF_XF_M11      0x10
#define HGF_XF_M22      0x20
#define HGF_XF_M21      0x40
#define HGF_XF_M12      0x80
typedef struct TransformRecord {
    uint16_t flags;
    uint16_t reserved1;
    uint16_t reserved2;
    int16_t  xOffset;
    int16_t  yOffset;
    uint16_t reserved3;
    uint32_t m11;
    uint32_t m22;
    uint32_t m21;
    uint32_t m12;
    uint32_t reserved4;
} TransformRecord;
HGF_STATIC_ASSERT(sizeof(TransformRecord) == 32, "TransformRecord layout");

/* 0x109: u16 1 then the transform (34 bytes; the record starts at offset 2,
 * so it is declared byte-wise here). */
#define HGF_TRANSFORM_ITEM_SIZE 34

/* 0x307. */
typedef struct HgfBeginPoly {
    uint16_t kind;   /* 1, 3 open polyline; 2, 4 closed polygon */
    uint16_t count;  /* points as the chart states them          */
} HgfBeginPoly;
HGF_STATIC_ASSERT(sizeof(HgfBeginPoly) == 4, "HgfBeginPoly layout");

/* 0x30A. */
typedef struct HgfBeginPath {
    uint16_t size;   /* 12 */
    int16_t  left;
    int16_t  top;
    int16_t  right;
    int16_t  bottom;
    uint16_t zero;
} HgfBeginPath;
HGF_STATIC_ASSERT(sizeof(HgfBeginPath) == 12, "HgfBeginPath layout");

/* 0x30E: size 12 + 32 * transformCount. */
typedef struct HgfGroupHeader {
    uint16_t size;            /* 12 */
    int16_t  left;
    int16_t  top;
    int16_t  right;
    int16_t  bottom;
    uint16_t transformCount;  /* 0 or 1 */
} HgfGroupHeader;
HGF_STATIC_ASSERT(sizeof(HgfGroupHeader) == 12, "HgfGroupHeader layout");

typedef struct HgfBeginGroup {
    HgfGroupHeader  header;
    TransformRecord transform;  /* present when transformCount is 1 */
} HgfBeginGroup;
HGF_STATIC_ASSERT(sizeof(HgfBeginGroup) == 44, "HgfBeginGroup layout");

/* 0x310. */
typedef struct HgfRoundRect {
    int16_t x1, y1, x2, y2;
    int16_t cornerWidth;
    int16_t cornerHeight;
} HgfRoundRect;
HGF_STATIC_ASSERT(sizeof(HgfRoundRect) == 12, "HgfRoundRect layout");

/* 0x312: this head, then n single-byte characters without terminator;
 * size 8 + n (8 when n <= 0). */
typedef struct HgfPlacedTextHead {
    int16_t  x;
    int16_t  y;
    uint16_t flags;   /* HGF_TEXT_* */
    int16_t  count;
} HgfPlacedTextHead;
HGF_STATIC_ASSERT(sizeof(HgfPlacedTextHead) == 8, "HgfPlacedTextHead layout");

/* 0x314, 0x316, 0x320: box, then the angle words as the chart stores them. */
typedef struct HgfArc {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
    int16_t startAngle;
    int16_t endAngle;
} HgfArc;
HGF_STATIC_ASSERT(sizeof(HgfArc) == 12, "HgfArc layout");

/* 0x324: the text frame p1..p4, then five u16 0. */
typedef struct HgfBeginText {
    int16_t  p1, p2, p3, p4;
    uint16_t zero[5];
} HgfBeginText;
HGF_STATIC_ASSERT(sizeof(HgfBeginText) == 18, "HgfBeginText layout");

/* 0x326: u16 L, the L characters, a 0 byte; size L + 3. */

#ifdef __cplusplus
}
#endif

#endif /* HGFILTER_HGFILTER_ITEMS_H */
