// Where a run's outputs go: decided for the whole run, from the inputs
// alone, before anything is read or written.  The command, the Python
// package and the migration name their outputs here.
//
// Each input's outputs are FOLDER/STEM.EXT, or FOLDER/STEM-N.EXT for
// section N of a file of several sections in a format of one file per
// section.  FOLDER is the input's own, or the folder of the outputs with
// the input's path below the folder it was found in; the same file name
// from several folders into one keeps its path below the folder that holds
// them all; in one folder, equal stems, or a stem that another file's
// sections would take, keep their whole file names.
#pragma once

#include <sys/types.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hgfhost/inputs.h"

namespace hgfhost {

// A file's identity on disk.
using FileId = std::pair<dev_t, ino_t>;
// The identity of what path leads to (links followed), if anything.
std::optional<FileId> fileIdOf(const std::string &path);

struct PlannedInput {
    Input input;
    std::string folder;
    std::string stem;
};

struct OutputNaming {
    std::string folder;                   // "" for beside each input
    std::vector<std::string> extensions;  // of every format written ("svg", "pdf")
};

struct Plan {
    std::vector<PlannedInput> inputs;
    std::vector<std::string> warnings;  // inputs given twice
    std::vector<std::string> errors;    // names that clash or would replace an input
    std::set<FileId> inputIds;          // every input's identity: never written over
};

// The outputs of every input.  Work in n log n for n inputs.
Plan planOutputs(const std::vector<Input> &inputs, const OutputNaming &naming);

// Adds the identities of the files a read opened by name (palettes, a
// presentation's charts): inputs of the run as much as the file read, so
// never written over.
void addNamedInputs(const FileReport &report, std::set<FileId> &ids);

// True when a format writes a file per section (STEM-N.EXT for a file of
// several sections): every format but PDF, whose sections are the pages of
// one file.
bool writesSectionFiles(std::string_view extension);

// The path of one output of a file of `sectionsInFile` sections: section
// `sectionNumber` (from 1) in a format that writes a file per section and
// a file of several, else the input's only output in that format.
std::string outputPath(const PlannedInput &planned, std::string_view extension, size_t sectionsInFile,
                       uint32_t sectionNumber);

}  // namespace hgfhost
