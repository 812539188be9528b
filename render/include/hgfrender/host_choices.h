// Where the items leave a meaning to the host, the renderer's reading of it.
//
// Each choice is one named constant, here and nowhere else, so that it can
// change in one place when real charts show otherwise.  The README lists
// them.  All angles and lengths are as the renderer uses them; "chart
// units" are the coordinates of the items.
#pragma once

#include <cstdint>

namespace hgfrender::choice {

// Arc angle words (0x314, 0x316, 0x320): tenths of a degree, measured from
// the positive x axis and counter-clockwise with y growing upward.
inline constexpr double kAngleWordsPerDegree = 10.0;

// An arc runs from its start angle counter-clockwise to its end angle; a
// reverse arc (0x320) runs clockwise, so that an arc followed by the reverse
// arc of a lowered box outlines a band.  Equal start and end angles draw the
// whole ellipse.
inline constexpr bool kArcCounterClockwise = true;

// A closed arc (0x316) is a pie slice: the arc and two lines to the centre.
// false would make it a chord (the arc closed by one straight line).
inline constexpr bool kClosedArcIsPie = true;

// A reverse arc closes the figure it ends (the band of an elliptic slice).
inline constexpr bool kReverseArcClosesFigure = true;

// Draw path modes (0x30D): mode 3 fills the path with the brush and then
// outlines it with the pen; every other mode (2) only outlines it.
inline constexpr uint16_t kDrawPathFillMode = 3;
inline constexpr bool kFilledPathIsAlsoOutlined = true;

// Point list kinds (0x307): bit 0 clear means closed.  Kinds 1 and 3 are
// open polylines, 2 and 4 closed polygons; 3 and 4 draw exactly as 1 and 2.
inline constexpr bool polyKindIsClosed(uint16_t kind) { return (kind & 1u) == 0; }

// Polygons and filled paths use the even-odd rule (the default fill mode
// of the graphics interface whose numbering the items follow).
inline constexpr bool kEvenOddFill = true;

// Text placement.  Each reading is chosen so that the values charts use
// most give what their author asked for.
enum class Align { Left, Right, Centre };

// Text object frame (0x324): p1 left, p2 top, p3 right, p4 bottom; the text
// hangs from p2.  Why: a symbol drawn for the same kind of record takes
// (p1, p2) as its cell's upper left corner.
inline constexpr bool kTextHangsFromFrameTop = true;

// Text object alignment (0x10D).  The filter sends 1 for a record's
// alignment code 1, 2 for code 3 and 3 for any other code, 0 and 2
// included.
// 1: left-justified at p1.  Why: code 1 is left in the 2.x numbering (1
// left, 2 centre, 3 right), and the filter widens only the frame's right
// side for it, which moves nothing that starts at p1.
inline constexpr uint16_t kTextObjectLeft = 1;
// 2: right-justified at p3.  Why: it comes from code 3, right in the 2.x
// numbering.
inline constexpr uint16_t kTextObjectRight = 2;
// 3 (and any other value): centred between p1 and p3.  Why: it comes from
// code 2, centre in the 2.x numbering, and from a record with no alignment
// bits (flags 0), whose author set nothing: a chart's commonest text,
// titles and labels under bars, is centred in its frame.
inline constexpr Align textObjectAlign(uint16_t a) {
    return a == kTextObjectLeft ? Align::Left : a == kTextObjectRight ? Align::Right : Align::Centre;
}

// Placed text (0x312) flags, in the numbering of the graphics interface's
// text alignment: 6 centred on x, else 2 right-justified at x, else
// left-justified at x; 8 puts the text's bottom at y, else its top.  Why:
// the filter turns the 2.x justifications 1, 2, 3 (left, centre, right)
// into 0, 6, 2 and anchors them at the text cursor, the middle of the page
// and its right edge, so each line lands where its justification says;
// the footnote line (bottom 8) sits on the page's bottom edge.
inline constexpr uint16_t kPlacedCentre = 6, kPlacedRight = 2, kPlacedBottom = 8;
inline constexpr Align placedTextAlign(uint16_t flags) {
    return (flags & kPlacedCentre) == kPlacedCentre ? Align::Centre
           : (flags & kPlacedRight) != 0             ? Align::Right
                                                     : Align::Left;
}
inline constexpr bool placedTextHangsFromTop(uint16_t flags) { return (flags & kPlacedBottom) == 0; }

// Colours matched to the palette (ColourRef form 0x02) are drawn with their
// own red, green and blue; true would draw the nearest palette entry.
inline constexpr bool kMatchColoursToPalette = false;

// A palette index at or beyond the palette's size wraps around it.
inline constexpr bool kPaletteIndexWraps = true;

// Font height (0x100): a positive height is the character cell (ascent plus
// descent), a negative one the em size, as in the font record's own
// interface.  Height 0 takes this fraction of the smaller chart dimension.
inline constexpr double kDefaultFontHeightFraction = 0.04;

// The pen and brush before a section sends any: a thin solid pen in plain
// white and a solid black brush, the colours the filter's chart header
// starts from.  Version 2.x pictures send brushes but never a pen, and draw
// on black, so their outlines need a pen that shows there.
inline constexpr uint16_t kInitialPenStyle = 0;  // solid
inline constexpr int16_t kInitialPenWidth = 0;   // one pixel
inline constexpr uint32_t kInitialPenColour = 0x00FFFFFF;
inline constexpr uint32_t kInitialBrushColour = 0x00000000;

// Background mode (0x107) opaque fills the background colour behind the
// lines of a hatched brush; it does not touch text or the gaps of dashed
// pens.  Before any 0x108 the background colour is white.
inline constexpr uint32_t kInitialBackgroundColour = 0x00FFFFFF;

// Hatch lines are spaced a 120th of the page's longer side apart and a
// 960th wide (at least one pixel), aligned to the page: 8 pixels and 1 on
// the default 96 dpi page, as a screen of the charts' era drew hatched
// brushes, and the same pattern on a page of any resolution, so that a
// print at 300 dpi is not three times as dense.
inline constexpr double kHatchSpacingPageFraction = 1.0 / 120;
inline constexpr double kHatchLineWidthPageFraction = 1.0 / 960;
inline constexpr double kMinHatchLineWidthPx = 1.0;

// Pens: a width below one pixel (0 included) draws one pixel wide.  Dashes
// are 4 widths on and 2 off, dots 1 on and 1 off, with the width taken as at
// least 2 pixels for the pattern so that short dashes stay visible.
inline constexpr double kMinPenWidthPx = 1.0;
inline constexpr double kDashOn = 4.0, kDashOff = 2.0;
inline constexpr double kDotOn = 1.0, kDotOff = 1.0;
inline constexpr double kMinDashUnitPx = 2.0;

// Transforms: a point is taken through the object transform (0x109), then
// through the transform of the group it is in (0x30E), then onto the page.
// A matrix value is n / d with n the signed high 16 bits and d the low 16
// bits (128 as the filter writes them; 0 is read as 128).
inline constexpr bool kObjectTransformInsideGroupTransform = true;

// A marker set's join line goes under its markers, though it comes after
// them: an open polyline whose points are, in order, the middles of the
// shapes drawn right before it (the same number of ellipses, lines or
// rectangles around each point) is drawn before those shapes.
inline constexpr bool kMarkerJoinUnderMarkers = true;

// A begin group's box does not clip the group's drawing.
inline constexpr bool kGroupBoxClips = false;

// Page: the chart's extents, aspect kept, on a page whose longer side is 10
// inches (PDF pages in points, PNG at --dpi, 96 by default).  Extents with
// no area are replaced by the bounds of what the section draws.
inline constexpr double kPageLongSideInches = 10.0;

// The page shows a margin around the extents, a fiftieth of their width at
// the left and right and of their height at the top and bottom (so the
// page keeps their aspect), as paper has: a 2.x chart anchors its first
// line at the top left corner of its extents and its footnotes at the
// bottom right one, and that text would otherwise touch the page's edge.
inline constexpr double kPageMarginFraction = 0.02;
inline constexpr double kDefaultDpi = 96.0;

// A special symbol (a bullet drawn as shapes for a text record whose
// string is a symbol code, or before a bulleted text line) is also written
// as this text, centred over the shapes, so that searching and copying find
// it: invisible text in SVG, text drawn at kHiddenTextAlpha in PDF (the
// lowest alpha that cairo still writes; it changes no channel by more than
// one or two levels of 255), and left out of PNG.  A symbol that draws
// nothing has no text.
inline constexpr const char *kSymbolText = "\xE2\x80\xA2";  // U+2022, the bullet, in UTF-8
inline constexpr double kHiddenTextAlpha = 0.005;

// A symbol's shapes are outlined with a solid pen even when the pen's style
// is "none": the pen item that starts a symbol gives it the symbol's
// colour, so it is meant to draw, and a check mark made of lines would
// otherwise vanish after a hollow pen (the 3.x chart header's, or a 2.x
// chart's, which never sends one).
inline constexpr bool kSymbolsIgnorePenStyleNone = true;

// Single-byte text is decoded as DOS code page 437 unless told otherwise;
// control bytes (below 0x20) show as spaces.
inline constexpr const char *kDefaultCharset = "CP437";
inline constexpr const char *kDefaultFontFamily = "DejaVu Sans";

// ---- Editable drawings (librevenge, OpenDocument) ----------------------------
// Where a drawing document cannot say what the renderer draws, or says it
// in its own terms, what the drawing adapter (revenge/) writes instead.
namespace revenge {

// Hatched brushes become the document's own hatches, so that they stay
// editable: horizontal and vertical lines as single hatches at 0 and 90
// degrees, "\" and "/" as single hatches at 135 and 45 degrees, the crosses
// as double hatches at 0 and 45 degrees.  The line distance is the
// renderer's spacing across the lines (a diagonal's spacing along the axis
// divided by the square root of 2); hatch lines are the viewer's hairlines
// and start at the shape, not at the page, so their phase may differ from
// the renderer's by up to one spacing.  An opaque background fills the
// shape under the lines with the background colour, as the renderer does.
inline constexpr double kHatchRotationDegrees[6] = {0, 90, 135, 45, 0, 45};
inline constexpr bool kHatchIsDouble[6] = {false, false, false, false, true, true};

// Text runs become text boxes that do not grow: a run's box is its
// measured width (the renderer's text metrics) widened by this fraction
// on the side(s) away from its anchor, so that a viewer whose font
// measures a little wider keeps the line on one line; left-aligned runs
// start at the anchor, right-aligned ones end there, centred ones are
// centred on it.  The box is one line high, hanging from the anchor (or
// standing on it), with no padding.
inline constexpr double kTextBoxSlack = 0.25;

// A symbol's text (kSymbolText) is written in the symbol's colour at this
// size in points, centred over the symbol's shapes: the drawing format has
// no invisible text, a one-point bullet is a speck under the shapes (a
// check mark of lines does not hide a full-size one), and the text keeps
// the bullet findable and copyable.
inline constexpr double kSymbolTextPoints = 1.0;

// Every page of a document has one size, the widest and the tallest of the
// renderer's pages of its sections, each chart drawn at its own page's
// size centred on it, the background over the whole page: drawing
// programs give all the pages of one document the first page's size, and
// a presentation's charts differ in shape.  A file of one section gets
// exactly the renderer's page.
inline constexpr bool kOnePageSize = true;

}  // namespace revenge

}  // namespace hgfrender::choice
