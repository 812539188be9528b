// hgfilter thumbnail -s SIZE INPUT OUTPUT: the first chart of a file as a
// PNG whose longer side is SIZE pixels, for desktop thumbnailers (see
// data/hgfilter.thumbnailer).  The PNG is written under a temporary name and
// renamed into place, so a file manager never picks up half a picture; "-"
// (or /dev/stdout) writes it to standard output, a name of another of the
// process's descriptors through that descriptor.  The output is never one of the inputs:
// the chart, or a file it names that the filter opened.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string>

#include "commands.h"
#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "inputs.h"
#include "output_plan.h"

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

    // Refused before any work: a name saying another format, a name that
    // holds what is not ours to replace, the input itself.  A name of
    // standard output's descriptor (/dev/stdout) is standard output.
    const bool named = options.output != hgfrender::kStandardOutput;
    bool toStandardOutput = !named;
    if (named) {
        const std::string mismatch = extensionMismatch(options.output, hgfrender::Format::Png);
        if (!mismatch.empty()) {
            complain("error: " + mismatch);
            return kExitUsage;
        }
        const hgfrender::OutputDestination where = hgfrender::outputDestination(options.output);
        if (where.kind == hgfrender::OutputDestination::Kind::Refused) {
            complain("error: " + where.refusal);
            return kExitFailed;
        }
        toStandardOutput =
            where.kind == hgfrender::OutputDestination::Kind::Descriptor && where.descriptor == STDOUT_FILENO;
    }
    const std::string target = toStandardOutput ? std::string(hgfrender::kStandardOutput) : options.output;
    std::set<FileId> inputIds;
    if (!input.standardInput)
        if (std::optional<FileId> id = fileIdOf(input.path)) inputIds.insert(*id);
    auto refuseInput = [&](const char *what) {
        std::optional<FileId> id = named ? fileIdOf(options.output) : std::nullopt;
        if (!id || inputIds.count(*id) == 0) return false;
        complain("error: " + options.output + ": " + what + "; not replaced");
        return true;
    };
    if (refuseInput("it is the input")) return kExitFailed;

    // Only the first section is read: a presentation of a hundred charts
    // costs no more than its first.  Of a section framed by its header,
    // only the items the budget can draw are kept, the rest counted, so
    // that memory stays within the budget's however large the chart, from
    // a file or a pipe, with one read.
    hgfrender::RenderSink sink;
    sink.keepCost(kThumbnailBudget);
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
    hgfhost::addNamedInputs(report, inputIds);
    if (refuseInput("the chart names it (it is an input)")) return kExitFailed;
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
    hgfhost::Verdict verdict = hgfhost::judge(report);
    const std::string wrote = wroteMessage(target);
    try {
        hgfrender::WriteReport written = hgfrender::writePng(*first, target, output, *charset);
        if (written.textLeftOut != 0 && !options.common.quiet)
            complain("warning: " + shownName(input) + ": " + std::to_string(written.textLeftOut) +
                     " text(s) too large to draw left out of " + options.output);
        if (written.itemsNotDrawn != 0) {
            const std::string note = "the thumbnail is partial: " + std::to_string(written.itemsNotDrawn) + " of " +
                                     std::to_string(hgfrender::itemsOf(*first)) +
                                     " items not drawn, past what a thumbnail may cost";
            if (!options.common.quiet) complain("warning: " + shownName(input) + ": " + note);
            verdict.add(hgfhost::ReasonKind::OutputLeftOut, note);
        }
    } catch (const hgfrender::OutputError &e) {
        if (toStandardOutput) stopIfReaderGone(e.error());
        complain("error: " + shownName(input) + ": cannot write " + e.what());
        return kExitFailed;
    }
    if (options.common.verbose) complain(wrote);
    // The picture stands, but a damaged chart or a partial picture is not
    // called clean.
    return hgfhost::exitStatus(verdict.outcome);
}

}  // namespace hgfcli
