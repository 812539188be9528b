// hgfilter: identify chart files and dump what the filter makes of them.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "hgfhost/error.h"

namespace {

const char kUsage[] =
    "Usage: hgfilter [--filter LIB] identify FILE...\n"
    "       hgfilter [--filter LIB] dump FILE [--json] [--quiet] [--search-dir DIR]...\n"
    "                                    [--pause] [--max-reads N]\n"
    "       hgfilter --help | --version\n";

const char kHelp[] =
    "\n"
    "Commands:\n"
    "  identify FILE...   print 'FILE: FORMAT' for each chart file the filter\n"
    "                     recognises, 'FILE: not a chart file the filter reads'\n"
    "                     for any other file\n"
    "  dump FILE          read the whole file through the filter and print every\n"
    "                     routine call it makes, one line each\n"
    "\n"
    "Options:\n"
    "  --filter LIB       load the filter from LIB (default: $HGFILTER_LIB, else\n"
    "                     libhgfilter.so next to this program, in ../lib, or in\n"
    "                     the build tree)\n"
    "  --json             dump: JSON Lines, one object per call, with payload hex\n"
    "  --quiet            dump: only a summary (sections, items by id, breaks)\n"
    "  --search-dir DIR   dump: also look for (and allow) files the chart names\n"
    "                     in DIR; may be repeated.  Without it only the chart's\n"
    "                     own folder is searched\n"
    "  --pause            dump: answer 1 to every break 10, so that the read\n"
    "                     returns and resumes after every unit of drawing\n"
    "  --max-reads N      dump: give up after N read calls (default 100000)\n"
    "\n"
    "Exit status: 0 success; 1 a file was not recognised, could not be read or\n"
    "was given up; 2 usage error; 3 the filter library could not be loaded.\n";

int usage(const std::string &problem) {
    hgfcli::complain(problem);
    std::fputs(kUsage, stderr);
    return hgfcli::kExitUsage;
}

}  // namespace

namespace hgfcli {

void complain(const std::string &message) {
    std::fflush(stdout);
    std::fprintf(stderr, "hgfilter: %s\n", message.c_str());
}

}  // namespace hgfcli

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string filterPath;
    std::string command;
    std::vector<std::string> operands;
    hgfcli::DumpOptions dumpOptions;
    bool endOfOptions = false;

    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        auto value = [&](const char *option) -> const std::string * {
            if (i + 1 >= args.size()) return nullptr;
            (void)option;
            return &args[++i];
        };
        if (!endOfOptions && arg == "--") {
            endOfOptions = true;
        } else if (!endOfOptions && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return hgfcli::kExitOk;
        } else if (!endOfOptions && arg == "--version") {
            std::printf("hgfilter %s\n", HGF_VERSION);
            try {
                hgfhost::FilterLibrary library = hgfhost::FilterLibrary::load(filterPath);
                std::printf("filter %s, built %s %s\n", library.path().c_str(),
                            library.buildDate().c_str(), library.buildTime().c_str());
            } catch (const hgfhost::HostError &error) {
                std::printf("filter not loaded: %s\n", error.what());
            }
            return hgfcli::kExitOk;
        } else if (!endOfOptions && arg == "--filter") {
            const std::string *v = value("--filter");
            if (v == nullptr) return usage("--filter needs a path");
            filterPath = *v;
        } else if (!endOfOptions && arg == "--json") {
            dumpOptions.json = true;
        } else if (!endOfOptions && arg == "--quiet") {
            dumpOptions.quiet = true;
        } else if (!endOfOptions && arg == "--pause") {
            dumpOptions.pause = true;
        } else if (!endOfOptions && arg == "--search-dir") {
            const std::string *v = value("--search-dir");
            if (v == nullptr) return usage("--search-dir needs a folder");
            dumpOptions.searchDirs.push_back(*v);
        } else if (!endOfOptions && arg == "--max-reads") {
            const std::string *v = value("--max-reads");
            char *end = nullptr;
            unsigned long n = v != nullptr ? std::strtoul(v->c_str(), &end, 10) : 0;
            if (v == nullptr || end == v->c_str() || *end != '\0' || n == 0)
                return usage("--max-reads needs a positive number");
            dumpOptions.maxReads = n;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else if (command.empty()) {
            command = arg;
        } else {
            operands.push_back(arg);
        }
    }

    if (command.empty()) return usage("no command given");
    if (command != "identify" && command != "dump") return usage("unknown command " + command);
    if (command == "identify") {
        if (operands.empty()) return usage("identify needs at least one file");
        if (dumpOptions.json || dumpOptions.quiet || dumpOptions.pause ||
            !dumpOptions.searchDirs.empty())
            return usage("--json, --quiet, --pause and --search-dir belong to dump");
    } else if (operands.size() != 1) {
        return usage("dump needs exactly one file");
    }

    std::optional<hgfhost::FilterLibrary> library;
    try {
        library.emplace(hgfhost::FilterLibrary::load(filterPath));
    } catch (const hgfhost::HostError &error) {
        hgfcli::complain(error.what());
        return hgfcli::kExitNoFilter;
    }

    try {
        if (command == "identify") return hgfcli::identify(*library, operands);
        dumpOptions.file = operands.front();
        return hgfcli::dump(*library, dumpOptions);
    } catch (const std::exception &error) {
        hgfcli::complain(error.what());
        return hgfcli::kExitFailed;
    }
}
