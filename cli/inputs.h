// The files a command reads: operands expanded (folders with -r), and each
// opened as a stream, standard input included.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfhost/read.h"
#include "hgfhost/stream.h"

namespace hgfcli {

struct Input {
    std::string path;         // as given or found below a folder; "-" for standard input
    std::string root;         // with -r: the folder given that it was found below
    bool named = true;        // named on the command line (else found in a folder)
    bool standardInput = false;  // "-", or a name of this process's standard input
};

struct InputList {
    std::vector<Input> inputs;
    // "error: ..." for operands that give no file (missing, or a folder
    // without -r), in command-line order.
    std::vector<std::string> problems;
    // "warning: ..." for files below a folder that are passed over (links
    // leading out of the tree).
    std::vector<std::string> warnings;
};

// Operands in order; a folder with -r gives the regular files below it in
// byte order of their paths (without -r it is a problem).
InputList expandInputs(const std::vector<std::string> &operands, bool recursive);

// The stream of an input.  Standard input that cannot seek (a pipe) is
// first copied to an unnamed temporary file.  Throws HostError naming the
// input when it cannot be opened.
std::unique_ptr<hgfhost::FileStream> openInput(const Input &input,
                                               std::shared_ptr<const hgfhost::SearchFolders> folders);

// Reads an input through hgfhost::readFile (readStream for standard input,
// whose named files are looked for only in options.searchDirs).  The
// report names the input as shownName() does.
hgfhost::FileReport readInput(const hgfhost::FilterLibrary &library, const Input &input,
                              const hgfhost::ReadOptions &options, hgfhost::ItemVisitor &visitor);

// False only when the filter does not recognise the input (opened and
// closed again): one that cannot be opened or read is no less a chart to
// fail.
bool isChart(const hgfhost::FilterLibrary &library, const Input &input);

// True when the input can be read a second time and give the same bytes:
// a regular file, not standard input or a pipe.  Conversions read such
// inputs again section by section instead of keeping their items.
bool canReadAgain(const Input &input);

// The input's name in messages ("standard input" for "-").
std::string shownName(const Input &input);

}  // namespace hgfcli
