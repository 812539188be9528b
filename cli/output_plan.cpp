#include "output_plan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace hgfcli {

namespace fs = std::filesystem;

std::variant<OutputTarget, std::string> outputTargetOf(const std::string &output) {
    OutputTarget target;
    if (output.empty()) return target;
    if (output == "-") {
        target.kind = OutputKind::StandardOutput;
        return target;
    }
    target.path = output;
    fs::path p(output);
    // A name of one of the process's own descriptors is the stream the
    // caller opened (written through it, never replaced); standard
    // output's is standard output.  A name that says a format gives it.
    const hgfhost::OutputDestination where = hgfhost::outputDestination(output);
    if (where.descriptor >= 0) {
        target.descriptor = where.descriptor;
        const bool standardOutput =
            where.kind == hgfhost::OutputDestination::Kind::Descriptor && where.descriptor == STDOUT_FILENO;
        target.kind = standardOutput ? OutputKind::StandardOutput : OutputKind::File;
        if (p.has_extension()) target.format = hgfrender::formatFromName(p.extension().string());
        return target;
    }
    struct stat info {};
    const bool exists = ::stat(output.c_str(), &info) == 0;
    // Something that stands under the name and is not a folder (a file, a
    // device, a FIFO, through a link or not) is the one file written.
    if (output.back() == '/' || (exists && S_ISDIR(info.st_mode)) || (!exists && !p.has_extension())) {
        target.kind = OutputKind::Folder;
        return target;
    }
    target.kind = OutputKind::File;
    if (!p.has_extension()) return target;
    target.format = hgfrender::formatFromName(p.extension().string());
    if (!target.format && !(exists && (S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))))
        return "-o " + output + ": " + p.extension().string() +
               " is not an output format (give a name ending in .svg, .png, .pdf, .odg, .fodg or .raw, or a folder)";
    return target;
}

std::string wroteMessage(const std::string &path) {
    if (path == hgfrender::kStandardOutput) return "wrote standard output";
    const hgfrender::OutputDestination where = hgfrender::outputDestination(path);
    if (where.link.empty()) return "wrote " + path;
    return "wrote " + where.file + (where.created ? " (made for the link " : " (through the link ") + path + ")";
}

std::string extensionMismatch(const std::string &path, hgfrender::Format written) {
    const fs::path p(path);
    if (path == hgfrender::kStandardOutput || !p.has_extension()) return {};
    const std::optional<hgfrender::Format> named = hgfrender::formatFromName(p.extension().string());
    if (!named || *named == written) return {};
    return path + ": the name says " + hgfrender::formatExtension(*named) + " but " +
           hgfrender::formatExtension(written) + " would be written into it; not written";
}

Plan planOutputs(const std::vector<Input> &inputs, const OutputTarget &target, hgfrender::Format format) {
    hgfhost::OutputNaming naming;
    if (target.kind == OutputKind::Folder) naming.folder = target.path;
    naming.extensions = {hgfrender::formatExtension(format)};
    // As the names have always been: only PDF is taken to hold every
    // section (the drawings write one file too, but their names follow
    // the rule of the formats of a file per section).
    return hgfhost::planOutputs(inputs, naming);
}

std::string outputPath(const PlannedInput &planned, hgfrender::Format format, size_t sectionsInFile,
                       uint32_t sectionNumber) {
    return hgfhost::outputPath(planned, hgfrender::formatExtension(format), sectionsInFile, sectionNumber);
}

}  // namespace hgfcli
