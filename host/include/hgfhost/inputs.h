// The files a run reads: operands expanded (folders walked with -r), and
// each opened as a stream, standard input included.  The command, the
// Python package and the migration collect their inputs here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfhost/read.h"
#include "hgfhost/stream.h"

namespace hgfhost {

struct Input {
    std::string path;            // as given or found below a folder; "-" for standard input
    std::string root;            // found by walking: the folder given that it was found below
    std::string below;           // found by walking: its path below root, slash-separated
    bool named = true;           // named as an operand (else found in a folder)
    bool standardInput = false;  // "-", or a name of this process's standard input
};

struct InputList {
    std::vector<Input> inputs;
    // "error: ..." for operands that give no file (missing, or a folder
    // without recursion), in operand order.
    std::vector<std::string> problems;
    // "warning: ..." for files below a folder that are passed over (links
    // leading out of the tree).
    std::vector<std::string> warnings;
};

// Operands in order; a folder with `recursive` gives the regular files
// below it in order of their paths (without it, it is a problem).  The
// walk opens every folder from its parent's descriptor following no link:
// links to folders are not followed, links to files only when they lead to
// a file inside the tree.
InputList expandInputs(const std::vector<std::string> &operands, bool recursive);

// The read options for one input: a file of a walk is opened beneath its
// tree (ReadOptions::tree).
ReadOptions readOptionsFor(const Input &input, const ReadOptions &options);

// The stream of an input.  Standard input that cannot seek (a pipe) is
// first copied to an unnamed temporary file; a file of a walk is opened
// beneath its tree.  Throws HostError naming the input when it cannot be
// opened (OutsideTree for a file of a walk now leading out of it).
std::unique_ptr<FileStream> openInput(const Input &input, std::shared_ptr<const SearchFolders> folders);

// Reads an input through readFile (readStream for standard input, whose
// named files are looked for only in options.searchDirs).  The report
// names the input as shownName() does.
FileReport readInput(const FilterLibrary &library, const Input &input, const ReadOptions &options,
                     ItemVisitor &visitor);

// True when the input can be read a second time and give the same bytes:
// a regular file, not standard input or a pipe.
bool canReadAgain(const Input &input);

// The input's name in messages ("standard input" for "-").
std::string shownName(const Input &input);

}  // namespace hgfhost
