// The subcommands of the hgfilter command.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "sections.h"

namespace hgfcli {

// Exit statuses.  When several apply, the first in this order wins:
// usage, no filter, failed, damaged.
constexpr int kExitOk = 0;          // every file recognised and read to its end
constexpr int kExitFailed = 1;      // some file not recognised, unreadable, given up or not written
constexpr int kExitUsage = 2;       // bad command line
constexpr int kExitNoFilter = 3;    // the filter library could not be loaded
constexpr int kExitDamaged = 4;     // all done, but some file was damaged or partial

// What every command takes.
struct CommonOptions {
    bool quiet = false;                    // -q: errors only
    bool verbose = false;                  // -v: also every file opened and written
    bool recursive = false;                // -r: folders give every chart below them
    SectionSelection sections;             // --section
    std::vector<std::string> searchDirs;   // --search-dir
};

struct DumpOptions {
    std::vector<std::string> files;
    CommonOptions common;
    bool json = false;
    bool summary = false;                  // --quiet: only the summary
    bool pause = false;                    // answer 1 to every break 10
    unsigned long maxReads = 100000;
};

struct ConvertOptions {
    std::vector<std::string> inputs;
    CommonOptions common;
    std::string output;                       // -o: a folder, one file's name, or "-"
    std::optional<hgfrender::Format> format;  // --format; else from -o, else SVG
    std::optional<int> width;                 // --width (PNG, SVG)
    std::optional<int> height;                // --height (PNG, SVG)
    std::optional<double> dpi;                // --dpi (PNG, SVG)
    std::optional<hgfrender::Rgb> background; // --background (PNG, SVG)
    bool transparent = false;                 // --background transparent
    unsigned jobs = 1;                        // -j
    std::string charset = "CP437";            // --charset
};

struct TextOptions {
    std::vector<std::string> files;
    CommonOptions common;
    bool json = false;                        // --json: JSON Lines
    std::string charset = "CP437";            // --charset
};

struct IdentifyOptions {
    std::vector<std::string> files;
    CommonOptions common;
    bool json = false;
};

struct ThumbnailOptions {
    std::string input;                        // one chart file, or "-"
    std::string output;                       // the PNG to write
    int size = 0;                             // -s: the longer side in pixels
    CommonOptions common;
    std::string charset = "CP437";            // --charset
};

int identify(const hgfhost::FilterLibrary &library, const IdentifyOptions &options);
int convert(const hgfhost::FilterLibrary &library, const ConvertOptions &options);
int dump(const hgfhost::FilterLibrary &library, const DumpOptions &options);
int text(const hgfhost::FilterLibrary &library, const TextOptions &options);
int thumbnail(const hgfhost::FilterLibrary &library, const ThumbnailOptions &options);

// Flushes standard output, keeping the first write error for the end of
// the run (checkStandardOutput).
void flushStandardOutput();
// The status to exit with once standard output is flushed and closed: a
// failed write is reported and makes a success a failure.
int checkStandardOutput(int status);
// When `error` is EPIPE (standard output's reader has gone): ends the
// process quietly as SIGPIPE would have, the way the tools it is piped
// with stop.  Other errors return: they are errors to report.
void stopIfReaderGone(int error);

// "hgfilter: " + message, on stderr.
void complain(const std::string &message);

// The character set named on the command line, or nothing (after a message
// saying why) when iconv does not know it as a single-byte set.
std::optional<hgfrender::Charset> charsetNamed(const std::string &name);

}  // namespace hgfcli
