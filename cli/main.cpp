// hgfilter: identify chart files, dump what the filter makes of them, convert
// them to pictures and documents, and print their text.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "commands.h"
#include "hgfhost/names.h"
#include "hgfhost/error.h"

namespace {

const char kUsage[] =
    "Usage: hgfilter [--filter LIB] identify FILE... [--json]\n"
    "       hgfilter [--filter LIB] dump FILE [--json] [--quiet] [--search-dir DIR]...\n"
    "                                    [--pause] [--max-reads N]\n"
    "       hgfilter [--filter LIB] convert INPUT... [-o OUT] [--format svg|png|pdf|odg|fodg|raw]\n"
    "                                    [--width N] [--dpi N] [-r] [-j N]\n"
    "                                    [--charset NAME] [--search-dir DIR]...\n"
    "       hgfilter [--filter LIB] text FILE... [--json] [--charset NAME]\n"
    "                                    [--search-dir DIR]...\n"
    "       hgfilter --help | --version\n";

const char kHelp[] =
    "\n"
    "Commands:\n"
    "  identify FILE...   print 'FILE: FORMAT' for each chart file the filter\n"
    "                     recognises, 'FILE: not a chart file the filter reads'\n"
    "                     for any other file\n"
    "  dump FILE          read the whole file through the filter and print every\n"
    "                     routine call it makes, one line each\n"
    "  convert INPUT...   draw every chart as SVG or PNG (one file per section:\n"
    "                     NAME.svg for one section, NAME-1.svg, NAME-2.svg...\n"
    "                     otherwise) or PDF (one file, a page per section)\n"
    "  text FILE...       print the text of every section in drawing order: a\n"
    "                     line 'FILE, section N \"NAME\":' per section, then\n"
    "                     one line per string, indented by two spaces (a\n"
    "                     special symbol, such as a bullet, as U+2022)\n"
    "\n"
    "Options:\n"
    "  --filter LIB       load the filter from LIB (default: $HGFILTER_LIB, else\n"
    "                     libhgfilter.so next to this program, in ../lib, or in\n"
    "                     the build tree)\n"
    "  --json             identify: one JSON object per file (path, format,\n"
    "                     formatId, kind); dump: JSON Lines, one object per\n"
    "                     call, with payload hex; text: JSON Lines, one\n"
    "                     object per string (file, section, name, kind, text,\n"
    "                     x, y, align, anchor, height, font, weight, italic,\n"
    "                     underline, colour)\n"
    "  --quiet            dump: only a summary (sections, items by id, breaks)\n"
    "  --search-dir DIR   dump, convert, text: also look for (and allow) files\n"
    "                     the chart names in DIR; may be repeated.  Without it\n"
    "                     only the chart's own folder is searched\n"
    "  --pause            dump: answer 1 to every break 10, so that the read\n"
    "                     returns and resumes after every unit of drawing\n"
    "  --max-reads N      dump: give up after N read calls (default 100000)\n"
    "  -o OUT             convert: the folder for the outputs (made when missing),\n"
    "                     or, for one input file, the output's name; default:\n"
    "                     beside each input\n"
    "  --format F         convert: svg (default), png, pdf, odg (an editable\n"
    "                     drawing: a page per section), fodg (the same as\n"
    "                     flat XML) or raw (the drawing calls, for bug reports)\n"
    "  --width N          convert: width of PNG and SVG in pixels\n"
    "  --dpi N            convert: PNG and SVG resolution for a 10-inch page\n"
    "                     (default 96)\n"
    "  -r                 convert: a folder converts every chart below it, the\n"
    "                     tree mirrored under -o\n"
    "  -j N               convert: N files at a time\n"
    "  --charset NAME     convert, text: the character set of chart text (default\n"
    "                     CP437; any single-byte set iconv knows)\n"
    "\n"
    "Exit status: 0 success; 1 a file was not recognised, could not be read,\n"
    "was given up or could not be converted; 2 usage error; 3 the filter\n"
    "library could not be loaded.\n";

// A positive whole number, or nothing.
std::optional<long> positive(const std::string *v, long most) {
    if (v == nullptr) return std::nullopt;
    char *end = nullptr;
    long n = std::strtol(v->c_str(), &end, 10);
    if (end == v->c_str() || *end != '\0' || n <= 0 || n > most) return std::nullopt;
    return n;
}

int usage(const std::string &problem) {
    hgfcli::complain(problem);
    std::fputs(kUsage, stderr);
    return hgfcli::kExitUsage;
}

}  // namespace

namespace hgfcli {

std::optional<hgfrender::Charset> charsetNamed(const std::string &name) {
    try {
        return hgfrender::Charset(name);
    } catch (const std::invalid_argument &e) {
        complain(e.what());
        return std::nullopt;
    }
}

void complain(const std::string &message) {
    std::fflush(stdout);
    // Names from the command line, from folders and from files reach the
    // message as they are: the terminal gets them in printable form.
    std::fprintf(stderr, "hgfilter: %s\n", hgfhost::printableText(message).c_str());
}

}  // namespace hgfcli

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string filterPath;
    std::string command;
    std::vector<std::string> operands;
    hgfcli::DumpOptions dumpOptions;
    hgfcli::ConvertOptions convertOptions;
    bool convertOnly = false;
    bool charsetGiven = false;
    bool maxReadsGiven = false;  // an option that only convert takes was given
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
                std::printf("filter %s, built %s %s\n", hgfhost::printableText(library.path()).c_str(),
                            library.buildDate().c_str(), library.buildTime().c_str());
            } catch (const hgfhost::HostError &error) {
                std::printf("filter not loaded: %s\n", hgfhost::printableText(error.what()).c_str());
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
            maxReadsGiven = true;
        } else if (!endOfOptions && arg == "-o") {
            const std::string *v = value("-o");
            if (v == nullptr) return usage("-o needs a file or folder");
            convertOptions.output = *v;
            convertOnly = true;
        } else if (!endOfOptions && arg == "--format") {
            const std::string *v = value("--format");
            auto format = v != nullptr ? hgfrender::formatFromName(*v) : std::nullopt;
            if (!format || (*v)[0] == '.') return usage("--format needs svg, png, pdf, odg, fodg or raw");
            convertOptions.format = format;
            convertOnly = true;
        } else if (!endOfOptions && arg == "--width") {
            auto n = positive(value("--width"), hgfrender::kMaxPixels);
            if (!n) return usage("--width needs a number of pixels from 1 to " +
                                 std::to_string(hgfrender::kMaxPixels));
            convertOptions.width = static_cast<int>(*n);
            convertOnly = true;
        } else if (!endOfOptions && arg == "--dpi") {
            auto n = positive(value("--dpi"), 1600);
            if (!n) return usage("--dpi needs a number from 1 to 1600");
            convertOptions.dpi = static_cast<double>(*n);
            convertOnly = true;
        } else if (!endOfOptions && arg == "-r") {
            convertOptions.recursive = true;
            convertOnly = true;
        } else if (!endOfOptions && arg == "-j") {
            auto n = positive(value("-j"), 256);
            if (!n) return usage("-j needs a number from 1 to 256");
            convertOptions.jobs = static_cast<unsigned>(*n);
            convertOnly = true;
        } else if (!endOfOptions && arg == "--charset") {
            const std::string *v = value("--charset");
            if (v == nullptr || v->empty()) return usage("--charset needs a name");
            convertOptions.charset = *v;
            charsetGiven = true;
        } else if (!endOfOptions && arg.size() > 1 && arg[0] == '-') {
            return usage("unknown option " + arg);
        } else if (command.empty()) {
            command = arg;
        } else {
            operands.push_back(arg);
        }
    }

    if (command.empty()) return usage("no command given");
    if (command != "identify" && command != "dump" && command != "convert" && command != "text")
        return usage("unknown command " + command);
    bool dumpOnly = dumpOptions.quiet || dumpOptions.pause || maxReadsGiven;
    hgfcli::TextOptions textOptions;
    if (command == "identify") {
        if (operands.empty()) return usage("identify needs at least one file");
        if (dumpOnly || !dumpOptions.searchDirs.empty() || convertOnly || charsetGiven)
            return usage("identify takes no option but --json");
    } else if (command == "dump") {
        if (operands.size() != 1) return usage("dump needs exactly one file");
        if (convertOnly || charsetGiven)
            return usage("-o, --format, --width, --dpi, -r, -j and --charset belong to convert");
    } else if (command == "text") {
        if (operands.empty()) return usage("text needs at least one file");
        if (dumpOnly || convertOnly)
            return usage("text takes no option but --json, --charset and --search-dir");
        textOptions.files = operands;
        textOptions.json = dumpOptions.json;
        textOptions.charset = convertOptions.charset;
        textOptions.searchDirs = dumpOptions.searchDirs;
    } else {
        if (operands.empty()) return usage("convert needs at least one file or folder");
        if (dumpOnly || dumpOptions.json)
            return usage("--json, --quiet, --pause and --max-reads do not belong to convert");
        convertOptions.inputs = operands;
        convertOptions.searchDirs = dumpOptions.searchDirs;
    }

    std::optional<hgfhost::FilterLibrary> library;
    try {
        library.emplace(hgfhost::FilterLibrary::load(filterPath));
    } catch (const hgfhost::HostError &error) {
        hgfcli::complain(error.what());
        return hgfcli::kExitNoFilter;
    }

    try {
        if (command == "identify") return hgfcli::identify(*library, operands, dumpOptions.json);
        if (command == "convert") return hgfcli::convert(*library, convertOptions);
        if (command == "text") return hgfcli::text(*library, textOptions);
        dumpOptions.file = operands.front();
        return hgfcli::dump(*library, dumpOptions);
    } catch (const std::exception &error) {
        hgfcli::complain(error.what());
        return hgfcli::kExitFailed;
    }
}
