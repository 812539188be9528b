// hgfilter thumbnail -s SIZE INPUT OUTPUT: the first chart of a file as a
// PNG whose longer side is SIZE pixels, for desktop thumbnailers (see
// data/hgfilter.thumbnailer).  The PNG is written under a temporary name and
// renamed into place, so a file manager never picks up half a picture.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "commands.h"
#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "inputs.h"

namespace hgfcli {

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
    try {
        hgfrender::WriteReport written = hgfrender::writePng(*first, options.output, output, *charset);
        if (written.textLeftOut != 0 && !options.common.quiet)
            complain("warning: " + shownName(input) + ": " + std::to_string(written.textLeftOut) +
                     " text(s) too large to draw left out of " + options.output);
    } catch (const hgfrender::OutputError &e) {
        complain("error: " + shownName(input) + ": cannot write " + e.what());
        return kExitFailed;
    }
    if (options.common.verbose) complain("wrote " + options.output);
    // The picture stands, but a damaged chart is not called clean.
    return hgfhost::exitStatus(hgfhost::judge(report).outcome);
}

}  // namespace hgfcli
