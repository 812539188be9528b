// The text of a section as the renderer draws it: one entry per text run
// (a placed text, one string of a text object, or the text a drawn symbol
// stands for), in drawing order, decoded with the given Charset.  The SVG
// writer and `hgfilter text` see exactly these strings, since both come
// from the same SectionRenderer.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "hgfrender/charset.h"
#include "hgfrender/painter.h"
#include "hgfrender/section.h"

namespace hgfrender {

struct TextEntry {
    TextRun::Kind kind = TextRun::PlacedText;
    std::string utf8;            // never empty
    // The anchor in chart units: where the run's alignment and vertical
    // anchor put it (a symbol's: the top middle of its shapes).
    double x = 0, y = 0;
    TextRun::HAlign align = TextRun::Left;
    TextRun::VAnchor anchor = TextRun::Top;
    double height = 0;           // chart units, as the run's height
    bool heightIsCell = true;
    std::string family;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    Rgb colour;
};

std::vector<TextEntry> sectionText(const Section &section, const Charset &charset);
// The same entries handed to `each` one by one as they are found, so that
// a long section's text needs no memory of its own.
void sectionText(const Section &section, const Charset &charset,
                 const std::function<void(TextEntry &&)> &each);

const char *kindName(TextRun::Kind kind);     // "placed", "object", "symbol"
const char *alignName(TextRun::HAlign align);  // "left", "right", "centre"
const char *anchorName(TextRun::VAnchor anchor);  // "top", "bottom"

}  // namespace hgfrender
