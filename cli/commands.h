// The subcommands of the hgfilter command.
#pragma once

#include <string>
#include <vector>

#include "hgfhost/filter_library.h"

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

int identify(const hgfhost::FilterLibrary &library, const std::vector<std::string> &files);
int dump(const hgfhost::FilterLibrary &library, const DumpOptions &options);

// "hgfilter: " + message, on stderr.
void complain(const std::string &message);

}  // namespace hgfcli
