// The subcommands of the hgfilter command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfrender/charset.h"
#include "hgfrender/output.h"

namespace hgfcli {

// Exit statuses.
constexpr int kExitOk = 0;          // every file recognised / read to its end
constexpr int kExitFailed = 1;      // some file not recognised, unreadable, or given up
constexpr int kExitUsage = 2;       // bad command line
constexpr int kExitNoFilter = 3;    // the filter library could not be loaded

struct DumpOptions {
    std::string file;
    bool json = false;
    bool quiet = false;
    bool pause = false;                    // answer 1 to every break 10
    unsigned long maxReads = 100000;
    std::vector<std::string> searchDirs;
};

struct ConvertOptions {
    std::vector<std::string> inputs;
    std::string output;                       // -o: a folder, or one file's name
    std::optional<hgfrender::Format> format;  // --format; else from -o, else SVG
    std::optional<int> width;                 // --width (PNG, SVG)
    double dpi = 96;                          // --dpi (PNG, SVG)
    bool recursive = false;                   // -r
    unsigned jobs = 1;                        // -j
    std::string charset = "CP437";            // --charset
    std::vector<std::string> searchDirs;
};

struct TextOptions {
    std::vector<std::string> files;
    bool json = false;                        // --json: JSON Lines
    std::string charset = "CP437";            // --charset
    std::vector<std::string> searchDirs;
};

// identify, one line per file; with json one JSON object per line.
int identify(const hgfhost::FilterLibrary &library, const std::vector<std::string> &files,
             bool json = false);
int convert(const hgfhost::FilterLibrary &library, const ConvertOptions &options);
int dump(const hgfhost::FilterLibrary &library, const DumpOptions &options);
int text(const hgfhost::FilterLibrary &library, const TextOptions &options);

// thumbnail -s SIZE INPUT OUTPUT, given the arguments after the command
// name: it reads its own options and loads the filter itself.
int thumbnailCommand(const std::string &filterPath, const std::vector<std::string> &args);

// "hgfilter: " + message, on stderr.
void complain(const std::string &message);

// The character set named on the command line, or nothing (after a message
// saying why) when iconv does not know it as a single-byte set.
std::optional<hgfrender::Charset> charsetNamed(const std::string &name);

}  // namespace hgfcli
