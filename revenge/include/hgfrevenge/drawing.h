// Sections as editable drawings through librevenge's drawing interface.
//
// drawDocument() hands the sections of one file to any
// librevenge::RVNGDrawingInterface: one page per section, sized as the
// renderer's page (pageSizeOf) and named after the section, with every
// shape the renderer would paint given as a librevenge shape of its own
// (rectangles, rounded rectangles, ellipses, polygons, polylines and paths
// with their curves), groups as groups, and text as text objects carrying
// their font, size, weight, style, underline, colour and alignment.  The
// section's items are read by the renderer's SectionRenderer, so that
// every reading of what an item means (transforms, arcs, text placement,
// colours against the palette, markers, symbols) is the renderer's own;
// the choices made where a drawing document cannot say what the renderer
// draws are in host_choices.h (namespace choice::revenge).
//
//   librevenge::RVNGRawDrawingGenerator raw(false);
//   hgfrevenge::drawDocument(sections, raw, charset);
#pragma once

#include <librevenge/librevenge.h>

#include <vector>

#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "hgfrender/section.h"

namespace hgfrevenge {

// startDocument, a page per section, endDocument.  Text runs too large to
// lay out are left out and counted, as the renderer's writers do.
hgfrender::WriteReport drawDocument(const std::vector<const hgfrender::Section *> &sections,
                                    librevenge::RVNGDrawingInterface &drawing,
                                    const hgfrender::Charset &charset);

}  // namespace hgfrevenge
