// hgfilter thumbnail -s SIZE INPUT OUTPUT: the first chart of a file as a
// PNG whose longer side is SIZE pixels, for desktop thumbnailers (see
// data/hgfilter.thumbnailer).  The PNG is written under a temporary name and
// renamed into place, so a file manager never picks up half a picture.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "hgfhost/read.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "inputs.h"

namespace hgfcli {

namespace {

// The drawing a thumbnail may cost, in the renderer's units (drawCost):
// about 2 s on the machine the project is measured on, whatever the input,
// so that a file manager never waits long on one file.  What is left over
// is not drawn; the picture is then partial.
constexpr uint64_t kThumbnailBudget = 600000;

}  // namespace

int thumbnail(const hgfhost::FilterLibrary &library, const ThumbnailOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;
    InputList list = expandInputs({options.input}, false);
    for (const std::string &problem : list.problems) complain(problem);
    if (list.inputs.empty()) return kExitFailed;
    const Input &input = list.inputs.front();

    // Only the first section is read: a presentation of a hundred charts
    // costs no more than its first.
    hgfrender::RenderSink sink;
    hgfhost::ReadOptions read;
    read.searchDirs = options.common.searchDirs;
    read.maxSections = 1;
    hgfhost::FileReport report = readInput(library, input, read, sink);
    sink.finish();
    if (!report.ok()) {
        complain(hgfhost::reportError(report));
        return kExitFailed;
    }
    if (!options.common.quiet)
        for (const std::string &warning : hgfhost::reportWarnings(report)) complain(warning);
    const hgfrender::Section *first = nullptr;
    for (const hgfrender::Section &s : sink.sections) {
        if (!s.noChart) {
            first = &s;
            break;
        }
    }
    if (first == nullptr) {
        complain("error: " + shownName(input) + ": no chart to draw");
        return kExitFailed;
    }

    // Every page's longer side is the same length: a resolution of SIZE
    // over that length makes the picture's longer side SIZE pixels.
    hgfrender::PageSize page = hgfrender::pageSizeOf(*first);
    hgfrender::OutputOptions output;
    output.dpi = static_cast<double>(options.size) / std::max(page.widthInches, page.heightInches);
    output.drawBudget = kThumbnailBudget;
    bool cut = false;
    try {
        hgfrender::WriteReport written = hgfrender::writePng(*first, options.output, output, *charset);
        if (written.textLeftOut != 0 && !options.common.quiet)
            complain("warning: " + shownName(input) + ": " + std::to_string(written.textLeftOut) +
                     " text(s) too large to draw left out of " + options.output);
        cut = written.itemsNotDrawn != 0;
        if (cut && !options.common.quiet)
            complain("warning: " + shownName(input) + ": the thumbnail is partial: " +
                     std::to_string(written.itemsNotDrawn) + " of " + std::to_string(first->itemsKept ? first->items.size() : first->itemCount) +
                     " items not drawn, past what a thumbnail may cost");
    } catch (const hgfrender::OutputError &e) {
        complain("error: " + shownName(input) + ": cannot write " + e.what());
        return kExitFailed;
    }
    if (options.common.verbose) complain("wrote " + options.output);
    // The picture stands, but a damaged chart or a partial picture is not
    // called clean.
    return cut || damagedOrPartial(report) ? kExitDamaged : kExitOk;
}

}  // namespace hgfcli
