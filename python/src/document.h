// A chart file read whole for the Python package: its sections as the
// renderer keeps them, and a report of what the read met.  Everything here
// is plain C++ so that the module can run it with the interpreter's lock
// released.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfhost/read.h"
#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "hgfrender/section.h"

namespace hgfpy {

// A file that could not be read at all: the file and the cause, apart.
class DocumentError : public std::runtime_error {
public:
    DocumentError(std::string path, std::string cause)
        : std::runtime_error(path + ": " + cause), path_(std::move(path)), cause_(std::move(cause)) {}
    const std::string &path() const { return path_; }
    const std::string &cause() const { return cause_; }

private:
    std::string path_, cause_;
};

// A file the chart names, once, with its fate (hgfhost::MissingFiles).
struct NamedFile {
    std::string name;         // as stored
    std::string fate;         // "opened", "not found", "refused"
    std::string role;         // "palette", "chart"
    std::string path;         // opened: the file
    std::string reason;       // otherwise: why
};

// One reason of the verdict: its kind and detail (hgfhost::judge).
struct Reason {
    std::string kind;
    std::string detail;
};

struct Document {
    std::string path;
    std::string format;                       // the filter's name for it
    std::vector<hgfrender::Section> sections; // every section, in order
    std::vector<NamedFile> named;
    std::vector<std::string> warnings;        // missing files, parts left out
    bool damaged = false;                     // the data ended before its end
    std::string outcome;                      // the verdict: "clean", "partial", ...
    std::vector<Reason> reasons;
    std::vector<uint32_t> numbers;            // each section's number, from 1
    uint32_t sectionCount = 0;                // the highest number (missing charts count)
    std::vector<hgfhost::FileReport::Gap> gaps;  // a presentation's charts that cannot be had
    uint32_t readCalls = 0;
    int64_t date = 0;                         // hgfhost::documentDate(): the PDF's date
};

struct ReadOptions {
    std::vector<std::string> searchDirs;
    std::string charset = "CP437";
    // A file of a walk (hgfhost/inputs.h): opened beneath its tree.
    std::string tree, below;
};

// The format's name, or "" when the filter does not read the file.
// Throws DocumentError when the file cannot be opened.
// A file of a walk is opened beneath `tree` (ReadOptions::tree).
std::string identify(const hgfhost::FilterLibrary &library, const std::string &path,
                     const std::string &tree = {}, const std::string &below = {});

// Reads the whole file.  Throws DocumentError when it cannot be opened or
// read, or is not a chart file.
Document read(const hgfhost::FilterLibrary &library, const std::string &path,
              const ReadOptions &options);

// A drawn output, in memory, with what the writer drew short of or
// otherwise than asked, in words (the command's warnings without their
// "warning: FILE: " and the output's name).
struct Output {
    std::string bytes;
    std::vector<std::string> warnings;
};

// The outputs, in memory: exactly the bytes `hgfilter convert` writes.
std::string svg(const hgfrender::Section &section, const hgfrender::OutputOptions &options,
                const hgfrender::Charset &charset);
Output png(const hgfrender::Section &section, const hgfrender::OutputOptions &options,
           const hgfrender::Charset &charset);
Output pdf(const std::vector<const hgfrender::Section *> &sections, const hgfrender::Charset &charset,
           const hgfrender::PdfOutline &outline);

}  // namespace hgfpy
