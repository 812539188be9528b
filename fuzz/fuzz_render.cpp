// Harness: the renderer and the three writers on what the filter makes of a
// file.  Input as for the file harness (harness.h): the control bytes, then
// the file; control byte 5 sets the PNG width (16 to 271 pixels, small so
// that a run stays quick).  The file is read whole through the reference
// host into sections, and each of the first four sections is written as
// SVG and PNG, all of them as one PDF, into a folder of this process's own.
// A writer may refuse a section (OutputError); anything else (a crash, a
// sanitizer report, a leak, a hang) is a finding.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "read_sections.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"

namespace {

// Removed at exit, with whatever the last run left in it.
struct OutputFolder {
    std::string path;
    OutputFolder() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/hgf-fuzz-render-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) hgfz::Finding("cannot make a temporary folder");
        path = pattern;
    }
    ~OutputFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::string &Folder() {
    static OutputFolder folder;
    return folder.path;
}

constexpr size_t kMostSections = 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const hgfz::Controls controls = hgfz::TakeControls(data, size);
    hgfrender::RenderSink sink;
    hgfz::ReadSections(data, size, sink);

    const hgfrender::Charset charset;
    hgfrender::OutputOptions output;
    output.width = 16 + controls.byte[5];
    std::vector<const hgfrender::Section *> pages;
    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart) continue;
        if (pages.size() == kMostSections) break;
        pages.push_back(&section);
        const std::string stem = Folder() + "/" + std::to_string(pages.size());
        try {
            hgfrender::writeSvg(section, stem + ".svg", output, charset);
        } catch (const hgfrender::OutputError &) {
        }
        try {
            hgfrender::writePng(section, stem + ".png", output, charset);
        } catch (const hgfrender::OutputError &) {
        }
    }
    if (!pages.empty()) {
        try {
            hgfrender::writePdf(pages, Folder() + "/all.pdf", charset);
        } catch (const hgfrender::OutputError &) {
        }
    }
    return 0;
}
