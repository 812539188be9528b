/*
 * Runs a chart file through the host's reader, reshapes the result into plain values for the
 * Python package, and turns sections into SVG, PNG or PDF bytes in memory. read() lets the reader
 * feed a RenderSink, checks the report, then moves the sink's sections into a Document; the
 * drawing functions take such sections later. identify() stops at the format. Nothing is kept
 * between calls.
 */
#include "document.h"

#include <algorithm>
#include <utility>

#include "hgfhost/document_date.h"
#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "hgfrender/render_sink.h"

namespace hgfpy {

std::string identify(const hgfhost::FilterLibrary &library, const std::string &path, const std::string &tree,
                     const std::string &below) {
    hgfhost::ReadOptions options;
    options.openOnly = true;
    options.tree = tree;
    options.below = below;
    hgfhost::ItemVisitor none;
    hgfhost::FileReport report = hgfhost::readFile(library, path, options, none);
    // Only these two outcomes throw. After any other the format is returned as it is, so a file
    // the filter does not read is an empty name and not an error.
    if (report.outcome == hgfhost::ReadOutcome::CannotOpen ||
        report.outcome == hgfhost::ReadOutcome::ReadFailed)
        throw DocumentError(path, hgfhost::failureReason(report));
    return report.format;
}

Document read(const hgfhost::FilterLibrary &library, const std::string &path,
              const ReadOptions &options) {
    // The charset is not passed on: the drawing functions take theirs as an argument of their own.
    hgfhost::ReadOptions read;
    read.searchDirs = options.searchDirs;
    read.tree = options.tree;
    read.below = options.below;
    hgfrender::RenderSink sink;
    hgfhost::FileReport report = hgfhost::readFile(library, path, read, sink);
    sink.finish();
    // On failure the sections gathered so far are dropped with the sink, so a caller gets a whole
    // Document or an exception.
    if (!report.ok()) throw DocumentError(path, hgfhost::failureReason(report));

    Document d;
    d.path = path;
    d.date = hgfhost::documentDate(path);
    d.format = report.format;
    d.readCalls = report.readCalls;
    d.damaged = report.damaged;
    const hgfhost::Verdict verdict = hgfhost::judge(report);
    d.outcome = hgfhost::outcomeWord(verdict.outcome);
    for (const hgfhost::Reason &r : verdict.reasons) d.reasons.push_back({hgfhost::reasonWord(r.kind), r.detail});
    for (const hgfhost::NamedFile &f : verdict.files)
        d.named.push_back({f.name, hgfhost::fateWord(f.fate), f.role == hgfhost::NamedRole::Chart ? "chart" : "palette",
                           f.path, f.reason});
    d.numbers = report.sectionNumbers;
    d.gaps = report.gaps;
    // The command's warnings, without the leading "warning: PATH ".
    for (std::string w : hgfhost::reportWarnings(report)) {
        // A warning carries at most one of the two forms, and one with neither stays whole. The
        // break keeps a second match from cutting into the message itself.
        for (const std::string &prefix : {"warning: " + path + ": ", "warning: " + path + " "})
            if (w.compare(0, prefix.size(), prefix) == 0) {
                w.erase(0, prefix.size());
                break;
            }
        d.warnings.push_back(std::move(w));
    }
    if (report.noChart) d.warnings.push_back("the presentation lists no chart that could be opened");
    d.sections = std::move(sink.sections);
    // Slots can outnumber the sections drawn: 5 slots with 3 sections give 5. Must follow the move
    // above, as it counts d.sections.
    d.sectionCount = std::max<uint32_t>(report.sectionSlots, static_cast<uint32_t>(d.sections.size()));
    // index counts from 0. With numbers {1, 3, 4}, index 2 is reported as section 4; without an
    // entry it falls back to index + 1, here 3.
    for (const hgfrender::Section &s : d.sections)
        if (s.truncated)
            d.warnings.push_back("section " +
                                 std::to_string(s.index < d.numbers.size() ? d.numbers[s.index] : s.index + 1) +
                                 " has more drawing than is kept; the rest is left out");
    return d;
}

std::string svg(const hgfrender::Section &section, const hgfrender::OutputOptions &options,
                const hgfrender::Charset &charset) {
    // Made in memory: the bytes writeSvg would put in its file.
    std::string text;
    // Each piece is copied at once, because a string_view does not own its characters.
    hgfrender::writeSvgDocument(section, options, charset, [&text](std::string_view piece) { text += piece; });
    return text;
}

namespace {

std::vector<std::string> warningsOf(const hgfrender::WriteReport &written) {
    std::vector<std::string> out;
    // A count of zero adds no line, so an empty list means neither case arose.
    if (written.textLeftOut != 0)
        out.push_back(std::to_string(written.textLeftOut) + " text(s) too large to draw left out");
    if (written.pagesAsImages != 0)
        out.push_back(std::to_string(written.pagesAsImages) +
                      " page(s) with too many items for vector drawing put in as images"
                      " (their text cannot be selected)");
    return out;
}

}  // namespace

// PNG and PDF are made in memory as well: the bytes writePng and writePdf
// would put in their files.
Output png(const hgfrender::Section &section, const hgfrender::OutputOptions &options,
           const hgfrender::Charset &charset) {
    hgfrender::WriteReport written;
    std::string bytes = hgfrender::pngBytes(section, options, charset, &written);
    // pngBytes fills written, so the warnings can be worded only after it has run.
    return {std::move(bytes), warningsOf(written)};
}

// All the sections go into one PDF. They are passed as pointers, so the caller keeps them alive
// during the call.
Output pdf(const std::vector<const hgfrender::Section *> &sections, const hgfrender::Charset &charset,
           const hgfrender::PdfOutline &outline) {
    hgfrender::WriteReport written;
    std::string bytes = hgfrender::pdfBytes(sections, charset, outline, &written);
    return {std::move(bytes), warningsOf(written)};
}

}  // namespace hgfpy
