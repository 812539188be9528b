// hgfilter thumbnail -s SIZE INPUT OUTPUT: the first chart of a file as a
// PNG whose longer side is SIZE pixels, for desktop thumbnailers (see
// data/hgfilter.thumbnailer).  The PNG is written under a temporary name and
// renamed into place, so a file manager never picks up half a picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "hgfhost/error.h"
#include "hgfhost/read.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"

namespace hgfcli {

namespace {

const char kThumbnailUsage[] = "Usage: hgfilter thumbnail -s SIZE INPUT OUTPUT\n";

int thumbnailUsage(const std::string &problem) {
    complain(problem);
    std::fputs(kThumbnailUsage, stderr);
    return kExitUsage;
}

}  // namespace

int thumbnailCommand(const std::string &filterPath, const std::vector<std::string> &args) {
    long size = 0;
    std::vector<std::string> operands;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        if (arg == "-s" || arg == "--size") {
            if (i + 1 >= args.size()) return thumbnailUsage(arg + " needs a number of pixels");
            const std::string &v = args[++i];
            char *end = nullptr;
            size = std::strtol(v.c_str(), &end, 10);
            if (end == v.c_str() || *end != '\0' || size <= 0 || size > hgfrender::kMaxPixels)
                return thumbnailUsage(arg + " needs a number of pixels from 1 to " +
                                      std::to_string(hgfrender::kMaxPixels));
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kThumbnailUsage, stdout);
            return kExitOk;
        } else if (arg == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return thumbnailUsage("unknown option " + arg);
        } else {
            operands.push_back(arg);
        }
    }
    if (size == 0) return thumbnailUsage("thumbnail needs -s SIZE");
    if (operands.size() != 2) return thumbnailUsage("thumbnail needs an input and an output file");
    const std::string &input = operands[0];
    const std::string &output = operands[1];

    std::optional<hgfhost::FilterLibrary> library;
    try {
        library.emplace(hgfhost::FilterLibrary::load(filterPath));
    } catch (const hgfhost::HostError &error) {
        complain(error.what());
        return kExitNoFilter;
    }
    std::optional<hgfrender::Charset> charset = charsetNamed("CP437");
    if (!charset) return kExitFailed;

    // Only the first section is read: a presentation of a hundred charts
    // costs no more than its first.
    hgfrender::RenderSink sink;
    hgfhost::ReadOptions read;
    read.maxSections = 1;
    hgfhost::FileReport report = hgfhost::readFile(*library, input, read, sink);
    sink.finish();
    if (!report.ok()) {
        complain(hgfhost::reportError(report));
        return kExitFailed;
    }
    for (const std::string &warning : hgfhost::reportWarnings(report)) complain(warning);
    const hgfrender::Section *first = nullptr;
    for (const hgfrender::Section &s : sink.sections) {
        if (!s.noChart) {
            first = &s;
            break;
        }
    }
    if (first == nullptr) {
        complain("error: " + input + ": no chart to draw");
        return kExitFailed;
    }

    // Every page's longer side is the same length: a resolution of SIZE
    // over that length makes the picture's longer side SIZE pixels.
    hgfrender::PageSize page = hgfrender::pageSizeOf(*first);
    hgfrender::OutputOptions options;
    options.dpi = static_cast<double>(size) / std::max(page.widthInches, page.heightInches);
    try {
        hgfrender::writePng(*first, output, options, *charset);
    } catch (const hgfrender::OutputError &e) {
        complain("error: " + input + ": cannot write " + e.what());
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace hgfcli
