// Where convert's outputs go: decided for the whole run, from the inputs
// alone, before anything is read or written (see OUTPUT NAMES in --help).
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "hgfrender/output.h"
#include "inputs.h"

namespace hgfcli {

// What -o names.
enum class OutputKind {
    Beside,          // no -o: beside each input
    Folder,          // a folder for every output
    File,            // one file (several inputs or sections only as PDF)
    StandardOutput,  // "-"
};

struct OutputTarget {
    OutputKind kind = OutputKind::Beside;
    std::string path;                       // Folder, File
    std::optional<hgfrender::Format> format;  // from the File's extension
};

// -o's meaning, or an error message (a usage error).
std::variant<OutputTarget, std::string> outputTargetOf(const std::string &output);

// One input's outputs: FOLDER/STEM.EXT, or FOLDER/STEM-N.EXT for section
// N of a file of several sections (SVG, PNG).
struct PlannedInput {
    Input input;
    std::string folder;
    std::string stem;
};

// A file's identity on disk.
using FileId = std::pair<dev_t, ino_t>;
std::optional<FileId> fileIdOf(const std::string &path);

struct Plan {
    std::vector<PlannedInput> inputs;
    std::vector<std::string> warnings;  // inputs given twice
    std::vector<std::string> errors;    // names that clash or would replace an input
    std::set<FileId> inputIds;          // every input's identity: never written over
};

// The outputs of every input for Beside and Folder targets.
Plan planOutputs(const std::vector<Input> &inputs, const OutputTarget &target, hgfrender::Format format);

// The path of one output.
std::string outputPath(const PlannedInput &planned, hgfrender::Format format, size_t sectionsInFile,
                       uint32_t sectionNumber);

}  // namespace hgfcli
