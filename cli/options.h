// The command line of hgfilter: GNU syntax through getopt_long.
//
//   hgfilter [OPTION]... COMMAND [OPTION]... OPERAND...
//
// Options may come before or after the command and the operands, long
// options take their value as --name=VALUE or --name VALUE, short ones as
// -j4 or -j 4, and "--" ends the options.  "-" is an operand: standard input.
#pragma once

#include <string>

#include "commands.h"

namespace hgfcli {

struct CommandLine {
    std::string command;   // identify, dump, convert or text
    std::string filterPath;
    IdentifyOptions identify;
    DumpOptions dump;
    ConvertOptions convert;
    TextOptions text;
    // When set, the command is not run: exit with this status (after --help,
    // --version, or a usage error already reported).
    std::optional<int> exitNow;
    bool version = false;  // --version: print it once the filter is looked for
};

CommandLine parseCommandLine(int argc, char **argv);

// The usage lines and the help text (--help, the man page).
extern const char kUsage[];
extern const char kHelp[];

}  // namespace hgfcli
