// Writing sections as SVG, PNG and PDF.
//
// Every writer first looks at what the output's name holds
// (outputDestination, hgfhost/destination.h).  A new name or a regular
// file is written to a temporary file in the final one's folder, renamed
// into place only once the whole file is written, flushed to disk and
// closed, so that a failed or interrupted conversion never leaves a
// partial file under the final name.  A character device or a FIFO
// (/dev/null, a pipe) is written straight into, as cp does: it is never
// replaced.  A name of one of the process's own descriptors (/dev/stdout,
// /dev/fd/N) is written through that descriptor, as standard output is.
// A symbolic link is not replaced either: the file it leads to is
// written, in that file's folder (created when the link dangles).
// Anything else is refused.  The temporary has no name while it is
// written where the file system allows it, so that even a killed process
// leaves nothing behind; elsewhere removeTemporaries() removes the named
// ones.  The name "-" (kStandardOutput) writes to standard output instead.
// Failures, a short write included, throw OutputError naming the file and
// the reason.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hgfhost/destination.h"
#include "hgfhost/document_date.h"
#include "hgfrender/charset.h"
#include "hgfrender/section.h"

namespace hgfrender {

// Odg, Fodg (OpenDocument drawings) and Raw (a call dump) are written by
// the drawing adapter (hgfrevenge), in builds that have it.
enum class Format { Svg, Png, Pdf, Odg, Fodg, Raw };
const char *formatExtension(Format format);  // "svg", "png", "pdf", "odg", "fodg", "raw"
std::optional<Format> formatFromName(const std::string &name);  // "svg"... or ".svg"
// A format of pages: one file holds every section of an input (PDF and the
// drawings), rather than one file per section.
inline bool formatHoldsPages(Format format) { return format != Format::Svg && format != Format::Png; }

inline constexpr const char *kStandardOutput = "-";

// Removes every temporary file of this process that has a name and is not
// yet committed.  Async-signal-safe: for a SIGINT or SIGTERM handler, which
// then ends the process.
void removeTemporaries() noexcept;

class OutputError : public std::runtime_error {
public:
    explicit OutputError(const std::string &message, int error = 0)
        : std::runtime_error(message), error_(error) {}
    // The errno of a failed write (EPIPE: the reader of a pipe has gone), or 0.
    int error() const { return error_; }

private:
    int error_;
};

// How an output named `path` is written, from what the name holds now
// (hgfhost/destination.h).
using hgfhost::OutputDestination;
using hgfhost::outputDestination;

struct OutputOptions {
    // PNG and SVG: the width and height in pixels.  With one of them the
    // other follows the chart's aspect; with both the chart is fitted and
    // centred in that size.  Without either, the page's size at `dpi`.
    std::optional<int> width;
    std::optional<int> height;
    double dpi = 96;
    // PNG and SVG: the page's colour instead of the chart's background, or
    // no background at all (PNG with an alpha channel).
    std::optional<Rgb> background;
    bool transparent = false;
    // PNG: at most this much drawing (SectionRenderer::setBudget, in units
    // of drawCost); what it leaves out is counted in the report, and the
    // picture is partial.  0: no bound.
    uint64_t drawBudget = 0;
};

// A colour named on a command line: "#rrggbb", "#rgb", "rrggbb" or one of
// white, black, red, green, blue, yellow, cyan, magenta, grey/gray.
std::optional<Rgb> colourFromName(const std::string &name);

// The PDF's document title, date and outline: one bookmark per entry, at
// its level (0 at the top, each deeper level under the last entry above
// it), leading to a page (from 0).  The date (seconds since 1970, UTC) is
// the document's creation and modification date: hgfhost::documentDate()
// of the input, so that the same input gives the same bytes.  The PDF's
// creator is "hgfilter VERSION".
struct PdfOutline {
    std::string title;
    int64_t date = hgfhost::kEarliestDocumentDate;
    struct Entry {
        std::string label;  // UTF-8
        int level = 0;
        size_t page = 0;
    };
    std::vector<Entry> entries;
};

// One file's pages in a PDF: what its title and bookmarks are made of.
struct PdfSource {
    std::string base;                      // the file's base name, never a path
    int64_t date = hgfhost::kEarliestDocumentDate;  // hgfhost::documentDate() of the file
    std::vector<const Section *> sections;  // its pages, in order
    std::vector<uint32_t> numbers;          // each page's section number, from 1
};
// The document's title when it holds one file: the chart's own name
// ("Chart N" when it has none) with the file's base name, or the base name
// alone for a file of several charts.  Never a path, so that the same file
// gives the same document wherever it lies.
std::string pdfTitle(const PdfSource &file, const Charset &charset);
// The PDF's title, its date (the latest of its files') and a bookmark per
// file and section ("Section N: NAME").
PdfOutline pdfOutline(const std::string &title, const std::vector<const PdfSource *> &files,
                      const Charset &charset);

// The page of a section: its chart box fitted, aspect kept, into a page
// whose longer side is the chosen page length.
struct PageSize {
    double widthInches = 0, heightInches = 0;
};
PageSize pageSizeOf(const Section &section);
// PNG and SVG size in pixels (at least 1 by 1, at most kMaxPixels a side).
inline constexpr int kMaxPixels = 16384;
// PNG and SVG resolution, dots per inch of the page (at least 1).
inline constexpr double kMaxDpi = 1600;
struct PixelSize {
    int width = 1, height = 1;
};
PixelSize pixelSizeOf(const Section &section, const OutputOptions &options);

// PNG pictures are drawn into a surface in memory, 4 bytes a pixel (up to
// 1 GiB at kMaxPixels a side).  The surfaces of the pictures being drawn at
// the same time, on any thread, stay within one budget: writePng waits
// until its surface fits beside the others, and refuses (OutputError) a
// picture whose surface alone passes the budget.  The default budget is
// 2 GiB, or half the machine's physical memory when that is less (at
// least 256 MiB).
uint64_t surfaceBudget();
void setSurfaceBudget(uint64_t bytes);
// The most surface memory held at once since the budget was last set.
uint64_t surfaceBudgetPeak();

// Sections of more items than this become images in a PDF (writePdf).
constexpr uint64_t kPdfVectorItemsDefault = 500000;
uint64_t pdfVectorItemLimit();
void setPdfVectorItemLimit(uint64_t items);

// The items of a section, kept or counted.
uint64_t itemsOf(const Section &section);
// The section drawn as a PNG image for a page of w x h points, as a PDF
// page past pdfVectorItemLimit() is drawn (200 dpi, at most 24 M pixels);
// text runs left out are added to *textLeftOut.  `path` names the output
// in errors.
std::string pageImagePng(const Section &section, double w, double h, const Charset &charset,
                         const std::string &path, unsigned *textLeftOut);

// What a writer drew short of the section: text runs too large to lay out
// (see CairoPainter::kMaxTextEm), left out while the rest is drawn.
struct WriteReport {
    unsigned textLeftOut = 0;
    // PDF and OpenDocument: pages drawn as one image each, having too many
    // items for a vector page (see writePdf, and hgfrevenge's writers).
    unsigned pagesAsImages = 0;
    // PNG: items left undrawn when OutputOptions::drawBudget was spent.
    uint64_t itemsNotDrawn = 0;
};


// One section as an SVG document (SvgPainter, text kept as text), handed to
// `write` in pieces: the bytes writeSvg puts in its file.
void writeSvgDocument(const Section &section, const OutputOptions &options, const Charset &charset,
                      const std::function<void(std::string_view)> &write);
// One section to one SVG file (written by SvgPainter, text kept as text)
// or one PNG file.
void writeSvg(const Section &section, const std::string &path, const OutputOptions &options,
              const Charset &charset);
WriteReport writePng(const Section &section, const std::string &path, const OutputOptions &options,
                     const Charset &charset);
// Sections as the pages of one PDF file (at least one section), its text
// extractable, symbols included (see kSymbolText).  cairo holds a whole
// page's drawing until the page is finished, so memory grows with the
// largest page; a section of more items than pdfVectorItemLimit() is drawn
// as one image of its page instead (200 dpi, at most 24 M pixels), which
// bounds it.  The report counts such pages.
WriteReport writePdf(const std::vector<const Section *> &sections, const std::string &path,
                     const Charset &charset, const PdfOutline &outline = {});

// The bytes writePng and writePdf put in their files, made in memory (the
// PNG's surface counted in the same budget).  What was drawn short of the
// section goes into *report.  Errors (OutputError) name the output "PNG"
// or "PDF".
std::string pngBytes(const Section &section, const OutputOptions &options, const Charset &charset,
                     WriteReport *report = nullptr);
std::string pdfBytes(const std::vector<const Section *> &sections, const Charset &charset,
                     const PdfOutline &outline = {}, WriteReport *report = nullptr);

// Bytes made elsewhere (another document format) written as the writers
// above write theirs: to a temporary file renamed into place once written.
void writeFileAtomically(const std::string &path, std::string_view bytes);

}  // namespace hgfrender
