// Where convert's outputs go: -o read, and the plan of hgfhost/plan.h made
// for the format written (see OUTPUT NAMES in --help).
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "hgfhost/plan.h"
#include "hgfrender/output.h"
#include "inputs.h"

namespace hgfcli {

using hgfhost::FileId;
using hgfhost::fileIdOf;
using hgfhost::Plan;
using hgfhost::PlannedInput;

// What -o names.
enum class OutputKind {
    Beside,          // no -o: beside each input
    Folder,          // a folder for every output
    File,            // one file (several inputs or sections only as PDF)
    StandardOutput,  // "-", or a name of its descriptor (/dev/stdout)
};

struct OutputTarget {
    OutputKind kind = OutputKind::Beside;
    std::string path;                         // Folder, File; StandardOutput: the name given, if any
    std::optional<hgfrender::Format> format;  // from the File's extension
    int descriptor = -1;                      // File, StandardOutput: the descriptor `path` names
};

// -o's meaning, or an error message (a usage error).
std::variant<OutputTarget, std::string> outputTargetOf(const std::string &output);

// "wrote PATH", saying where a link led the output (taken before the
// write: a dangling link's target is made by it).
std::string wroteMessage(const std::string &path);

// The error for an output whose name says another format than the one
// written ("" when it does not).
std::string extensionMismatch(const std::string &path, hgfrender::Format written);

// The outputs of every input for Beside and Folder targets.
Plan planOutputs(const std::vector<Input> &inputs, const OutputTarget &target, hgfrender::Format format);

// The path of one output.
std::string outputPath(const PlannedInput &planned, hgfrender::Format format, size_t sectionsInFile,
                       uint32_t sectionNumber);

}  // namespace hgfcli
