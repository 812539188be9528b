/*
 * Turns the command line into a CommandLine that main acts on. parseCommandLine first lets
 * getopt_long walk the arguments, checks values as they come and collects the operands and the
 * option ids seen. The command can stand after its options, so the shared ones wait in locals, and
 * whether an option fits the command is checked in a second step against kOnlyFor. Last, the
 * locals are copied into the options of the chosen command. An error goes through usageError,
 * which prints it and sets exitNow, so the caller has to look at version and exitNow before
 * command.
 */
#include "options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace hgfcli {

// Goes to standard output ahead of kHelp for -h, and to standard error by itself after a usage
// error.
const char kUsage[] =
    "Usage: hgfilter [OPTION]... identify FILE...\n"
    "       hgfilter [OPTION]... dump FILE...\n"
    "       hgfilter [OPTION]... convert INPUT... [-o OUT]\n"
    "       hgfilter [OPTION]... text FILE...\n"
    "       hgfilter [OPTION]... thumbnail -s SIZE INPUT OUTPUT\n"
    "       hgfilter --help | --version\n";

// Opens with an empty line because it is printed right after kUsage. Limits and defaults are
// written out as text, so a change to a check or a default must be made here as well.
const char kHelp[] =
    "\n"
    "Commands:\n"
    "  identify FILE...   print 'FILE: FORMAT' for each chart file the filter\n"
    "                     recognises, 'FILE: not a chart file the filter reads'\n"
    "                     for any other file\n"
    "  dump FILE...       read each file through the filter and print every\n"
    "                     routine call it makes, one line each\n"
    "  convert INPUT...   draw every chart as SVG or PNG (one file per section)\n"
    "                     or PDF (one file, a page per section); see OUTPUT NAMES\n"
    "  text FILE...       print the text of every section in drawing order: a\n"
    "                     line 'FILE, section N \"NAME\":' per section, then\n"
    "                     one line per string, indented by two spaces (a\n"
    "                     special symbol, such as a bullet, as U+2022)\n"
    "  thumbnail -s SIZE INPUT OUTPUT\n"
    "                     draw the first chart of INPUT as a PNG whose longer\n"
    "                     side is SIZE pixels (for desktop thumbnailers),\n"
    "                     within a fixed budget of drawing (past it: what\n"
    "                     was drawn, called partial); an OUTPUT of '-' is\n"
    "                     standard output\n"
    "\n"
    "A FILE or INPUT of '-' is standard input; files it names are then looked\n"
    "for only in the --search-dir folders.\n"
    "\n"
    "Options for every command:\n"
    "  --filter=LIB       load the filter from LIB (default: $HGFILTER_LIB, else\n"
    "                     libhgfilter.so next to this program, in ../lib, or in\n"
    "                     the build tree)\n"
    "  -r, --recursive    a folder gives every chart below it (files that are\n"
    "                     not charts are passed over)\n"
    "  --section=LIST     only these sections, numbered from 1: N, N-M, N- (to\n"
    "                     the last), separated by commas (identify: a file\n"
    "                     holding none of them is an error)\n"
    "  -q, --quiet        errors only: no warnings, progress or summary (dump:\n"
    "                     only the summary of each file)\n"
    "  -v, --verbose      also name every file opened and every output written\n"
    "  --search-dir=DIR   dump, convert, text, thumbnail: also look for (and\n"
    "                     allow) files the chart names in DIR; may be repeated.\n"
    "                     Without it only the chart's own folder is searched\n"
    "  --json             identify: one JSON object per file (path, format,\n"
    "                     formatId, kind, mimeType, and for a chart read to its\n"
    "                     end: sections holding a chart, files it names with\n"
    "                     what became of each, damaged); dump: JSON Lines, one\n"
    "                     object per call, with payload hex; text: JSON Lines,\n"
    "                     one object per string (file, section, name, kind,\n"
    "                     text, x, y, align, anchor, height, font, weight,\n"
    "                     italic, underline, colour)\n"
    "  --charset=NAME     convert, text, thumbnail: the character set of chart\n"
    "                     text (default CP437; any single-byte set iconv knows)\n"
    "  -h, --help         this text\n"
    "  --version          the versions of the command and the filter\n"
    "\n"
    "dump:\n"
    "  --pause            answer 1 to every break 10, so that the read returns\n"
    "                     and resumes after every unit of drawing\n"
    "  --max-reads=N      give up after N read calls (default 100000)\n"
    "\n"
    "convert:\n"
    "  -o, --output=OUT   a folder for the outputs (made when missing; an\n"
    "                     existing folder, a name ending in '/' or a name\n"
    "                     without extension), or one file's name ending in\n"
    "                     .svg, .png, .pdf, .odg, .fodg or .raw (another\n"
    "                     extension is an error), or '-' for standard output.\n"
    "                     Several inputs or sections go into one file only as\n"
    "                     PDF or a drawing; SVG and PNG take one section.\n"
    "                     Default: beside each input\n"
    "                     (standard output for '-')\n"
    "  -f, --format=F     svg, png, pdf, odg (an editable drawing, a page per\n"
    "                     section), fodg (the same as flat XML) or raw (the\n"
    "                     drawing calls, for bug reports); default: from -o's\n"
    "                     extension, else svg\n"
    "  --width=N          PNG, SVG: width in pixels (the height follows the\n"
    "                     chart's aspect unless --height is given too)\n"
    "  --height=N         PNG, SVG: height in pixels (likewise; with both the\n"
    "                     chart is fitted and centred)\n"
    "  --dpi=N            PNG, SVG: resolution for the 10-inch page (default\n"
    "                     96); not with --width or --height.  PDF pages are\n"
    "                     always 10 inches on the longer side: --dpi is refused\n"
    "                     for PDF, as are --width, --height and --background\n"
    "  --background=C     PNG, SVG: the page colour instead of the chart's\n"
    "                     (#rrggbb, #rgb or a name such as white), or\n"
    "                     'transparent'\n"
    "  -j, --jobs=N       convert N files at a time\n"
    "\n"
    "thumbnail:\n"
    "  -s, --size=N       the longer side of the PNG in pixels (1 to 16384)\n"
    "\n"
    "OUTPUT NAMES (convert): an output is named after its input, less the\n"
    "extension: NAME.svg for a file of one section, NAME-N.svg for section N\n"
    "of a file of several, NAME.pdf.  Outputs go beside the input, into the -o\n"
    "folder, or, for files found with -r, into the same place under -o that\n"
    "they have under the folder given.  Names are decided for the whole run\n"
    "before anything is written, from the inputs alone:\n"
    "  - two inputs whose NAMEs are equal in one output folder, or where one\n"
    "    NAME is another's followed by -N, keep their whole file names\n"
    "    (a.ch3.svg, a.ch2.svg);\n"
    "  - inputs whose outputs still share a name (the same file name from\n"
    "    several folders) keep their paths below the folder that holds them\n"
    "    all (OUT/a/chart.svg, OUT/b/chart.svg);\n"
    "  - an output that would replace one of the inputs, or a name that still\n"
    "    clashes, is an error before any file is converted; so is an output\n"
    "    over a file a chart read names (a palette, a presentation's chart).\n"
    "Each output is written under a temporary name in its folder and renamed\n"
    "into place when complete: an existing file is replaced whole or not at\n"
    "all.  A character device or a FIFO (/dev/null, a pipe) is written into\n"
    "as it is; a name of one of the command's open descriptors (/dev/stdout,\n"
    "/dev/stderr, /dev/fd/N, /proc/self/fd/N, or a link to one) is written\n"
    "through it, as -o - is, never truncated or replaced (/dev/stdout is\n"
    "standard output); a symbolic link is kept and the file it leads to written (made\n"
    "when the link leads nowhere; -v says so); a folder or anything else is\n"
    "refused.  A name whose extension says another format than the one\n"
    "written (-o x.png with --format svg) is refused.\n"
    "\n"
    "Exit status:\n"
    "  0  success: every file recognised and read to its end, every output\n"
    "     written\n"
    "  1  a file was not recognised, could not be read, was given up or could\n"
    "     not be converted or written (also a failed write to standard output;\n"
    "     when its reader has gone, hgfilter stops quietly as if killed by\n"
    "     SIGPIPE)\n"
    "  2  usage error\n"
    "  3  the filter library could not be loaded\n"
    "  4  everything was done, but some file was damaged or partial: its data\n"
    "     ended before its end record, or a presentation names charts that\n"
    "     could not be read (each named in a warning)\n"
    "When several apply, the lowest non-zero status but 4 wins.\n";

namespace {

// Starts at 256, above the 8-bit character codes, so the options without a letter cannot be
// mistaken for one such as 'h' (104), for the 1 of an operand or for getopt_long's ':' and '?'.
enum Option {
    kFilter = 256, kJson, kSearchDir, kPause, kMaxReads, kWidth, kHeight, kDpi, kBackground,
    kCharset, kSection, kVersion, kSummaryQuiet,
};

// An option with a short form has that letter as its value, so -o and --output reach the same case
// and the same kOnlyFor entry. The null flag makes getopt_long return the value. The last entry,
// all null, ends the table for getopt_long; optionName steps over it.
const option kLongOptions[] = {
    {"filter", required_argument, nullptr, kFilter},
    {"json", no_argument, nullptr, kJson},
    {"quiet", no_argument, nullptr, 'q'},
    {"verbose", no_argument, nullptr, 'v'},
    {"recursive", no_argument, nullptr, 'r'},
    {"section", required_argument, nullptr, kSection},
    {"search-dir", required_argument, nullptr, kSearchDir},
    {"pause", no_argument, nullptr, kPause},
    {"max-reads", required_argument, nullptr, kMaxReads},
    {"output", required_argument, nullptr, 'o'},
    {"format", required_argument, nullptr, 'f'},
    {"width", required_argument, nullptr, kWidth},
    {"height", required_argument, nullptr, kHeight},
    {"dpi", required_argument, nullptr, kDpi},
    {"background", required_argument, nullptr, kBackground},
    {"jobs", required_argument, nullptr, 'j'},
    {"size", required_argument, nullptr, 's'},
    {"charset", required_argument, nullptr, kCharset},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The commands that take each option (all of them when not listed).
const std::map<int, std::set<std::string>> kOnlyFor = {
    {kJson, {"identify", "dump", "text"}},
    {kSearchDir, {"dump", "convert", "text", "thumbnail"}},
    {kPause, {"dump"}},
    {kMaxReads, {"dump"}},
    {'o', {"convert"}},
    {'f', {"convert"}},
    {kWidth, {"convert"}},
    {kHeight, {"convert"}},
    {kDpi, {"convert"}},
    {kBackground, {"convert"}},
    {'j', {"convert"}},
    {kCharset, {"convert", "text", "thumbnail"}},
    {'s', {"thumbnail"}},
    {'r', {"identify", "dump", "convert", "text"}},
    {kSection, {"identify", "dump", "convert", "text"}},
};

// Gives the long name even if the letter was typed, so -o given to identify is reported as
// --output.
std::string optionName(int id) {
    for (const option &o : kLongOptions)
        if (o.val == id && o.name != nullptr) return std::string("--") + o.name;
    return std::string("-") + static_cast<char>(id);
}

// A whole number from 1 to most, or nothing.
std::optional<long> positive(const char *v, long most) {
    char *end = nullptr;
    // An overflow gives LONG_MAX, which the test against most refuses as long as most is below it,
    // so errno need not be looked at.
    long n = std::strtol(v, &end, 10);
    // end == v means no digits at all, and a character left over refuses '12px' and '72.5'. Both 0
    // and negative numbers are refused, so a caller can use 0 for not given.
    if (end == v || *end != '\0' || n <= 0 || n > most) return std::nullopt;
    return n;
}

// Returns a copy of the line, so a check in parseCommandLine can report and leave in one
// statement. What was parsed so far stays in it; exitNow is what tells main not to run the
// command.
CommandLine usageError(CommandLine &line, const std::string &problem) {
    complain(problem);
    std::fputs(kUsage, stderr);
    std::fputs("Try 'hgfilter --help' for more information.\n", stderr);
    line.exitNow = kExitUsage;
    return line;
}

}  // namespace

// On return version is set, or exitNow holds the status to end with, or command is one of the five
// known names and its options are filled in. Names of files and character sets are passed on as
// typed, apart from the empty ones refused below.
CommandLine parseCommandLine(int argc, char **argv) {
    CommandLine line;
    // Kept apart because the command is not known yet; copied into the chosen command's options at
    // the end.
    CommonOptions common;
    // The ids in the order given, repeats included, for the check against kOnlyFor once the
    // command is known.
    std::vector<int> given;
    std::vector<std::string> operands;
    bool json = false;
    // Empty means not given: --charset refuses an empty name, and the command's own default then
    // stays in place.
    std::string charset;
    // These two are filled directly in the result. An option meant for another command does land
    // there, but the kOnlyFor check turns it down before the command runs.
    ConvertOptions &c = line.convert;
    DumpOptions &d = line.dump;

    // getopt_long prints nothing itself; the messages come from usageError.
    opterr = 0;
    optind = 1;
    int id;
    // "-" first: operands come back in order as 1, wherever they stand,
    // even under POSIXLY_CORRECT; ":" next: a missing value is told apart.
    while ((id = getopt_long(argc, argv, "-:o:f:j:s:rqvh", kLongOptions, nullptr)) != -1) {
        const char *v = optarg;
        if (id == 1) {
            operands.emplace_back(v);
            continue;
        }
        given.push_back(id);
        switch (id) {
        case 'h':
            // Help ends the parse at once, so what follows it on the command line is not looked
            // at, and exitNow makes main end with success.
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            line.exitNow = kExitOk;
            return line;
        case kVersion: line.version = true; break;
        case kFilter: line.filterPath = v; break;
        case kJson: json = true; break;
        case 'q': common.quiet = true; break;
        case 'v': common.verbose = true; break;
        case 'r': common.recursive = true; break;
        case kSection: {
            auto s = SectionSelection::parse(v);
            if (!s) return usageError(line, std::string("--section needs numbers from 1 such as 2, 1,3 or 2-4, not ") + v);
            common.sections = *s;
            break;
        }
        case kSearchDir: common.searchDirs.emplace_back(v); break;
        case kPause: d.pause = true; break;
        case kMaxReads: {
            // The limit, 1073741824, fits a 32-bit long and also the uint32_t that dumpOne casts
            // it to.
            auto n = positive(v, 1L << 30);
            if (!n) return usageError(line, "--max-reads needs a positive number");
            d.maxReads = static_cast<unsigned long>(*n);
            break;
        }
        case 'o':
            if (*v == '\0') return usageError(line, "-o needs a file or folder");
            c.output = v;
            break;
        case 'f': {
            auto format = hgfrender::formatFromName(v);
            if (!format || v[0] == '.') return usageError(line, "--format needs svg, png, pdf, odg, fodg or raw");
            c.format = format;
            break;
        }
        case kWidth:
        case kHeight: {
            auto n = positive(v, hgfrender::kMaxPixels);
            if (!n)
                return usageError(line, optionName(id) + " needs a number of pixels from 1 to " +
                                            std::to_string(hgfrender::kMaxPixels));
            (id == kWidth ? c.width : c.height) = static_cast<int>(*n);
            break;
        }
        case kDpi: {
            // Whole numbers only, although dpi is a double: 72.5 is refused because strtol stops
            // at the point.
            auto n = positive(v, static_cast<long>(hgfrender::kMaxDpi));
            if (!n)
                return usageError(line, "--dpi needs a number from 1 to " +
                                            std::to_string(static_cast<int>(hgfrender::kMaxDpi)));
            c.dpi = static_cast<double>(*n);
            break;
        }
        case kBackground:
            // A colour and transparent undo each other, so the last --background wins: white and
            // then transparent leaves no colour and transparent set.
            if (std::string(v) == "transparent") {
                c.transparent = true;
                c.background.reset();
            } else if (auto colour = hgfrender::colourFromName(v)) {
                c.background = colour;
                c.transparent = false;
            } else {
                return usageError(line, std::string("--background needs #rrggbb, a colour name or transparent, not ") + v);
            }
            break;
        case 'j': {
            auto n = positive(v, 256);
            if (!n) return usageError(line, "-j needs a number from 1 to 256");
            c.jobs = static_cast<unsigned>(*n);
            break;
        }
        case 's': {
            auto n = positive(v, hgfrender::kMaxPixels);
            if (!n)
                return usageError(line, "-s needs a number of pixels from 1 to " +
                                            std::to_string(hgfrender::kMaxPixels));
            // Cannot be 0 here, so a size of 0 further down means that -s was not given.
            line.thumbnail.size = static_cast<int>(*n);
            break;
        }
        case kCharset:
            if (*v == '\0') return usageError(line, "--charset needs a name");
            charset = v;
            break;
        // optopt holds the option's id, the letter or the value from the table, so --width without
        // a value is named as --width.
        case ':': return usageError(line, optionName(optopt) + " needs a value");
        default: {
            // optopt is the letter for an unknown short option, so -qz is reported as -z. For an
            // unknown long option it is 0, and the word just passed, argv[optind - 1], is shown
            // whole.
            std::string bad = optopt != 0 ? std::string("-") + static_cast<char>(optopt) : argv[optind - 1];
            return usageError(line, "unknown option " + bad);
        }
        }
    }
    // What follows a '--' is not returned by getopt_long. It is added here, so 'dump -- -a.ch3'
    // reads a file called -a.ch3.
    for (int i = optind; i < argc; ++i) operands.emplace_back(argv[i]);
    // --version needs no command, so it leaves before the checks that ask for one.
    if (line.version) return line;

    if (operands.empty()) return usageError(line, "no command given");
    line.command = operands.front();
    // Removed so that operands holds just the command's files. The command is the first operand
    // wherever options stand: '-q dump a' and 'dump -q a' are the same.
    operands.erase(operands.begin());
    const std::string &command = line.command;
    // main runs dump for any name it does not compare with, so an unknown name has to be stopped
    // here.
    if (command != "identify" && command != "dump" && command != "convert" && command != "text" &&
        command != "thumbnail")
        return usageError(line, "unknown command " + command);
    // The first option in the order given that does not belong is reported. The set is sorted, so
    // --json with convert lists 'dump, identify, text'. Options not in kOnlyFor, such as --filter
    // and -v, pass.
    for (int g : given) {
        auto only = kOnlyFor.find(g);
        if (only != kOnlyFor.end() && only->second.count(command) == 0) {
            std::string list;
            for (const std::string &name : only->second) list += (list.empty() ? "" : ", ") + name;
            return usageError(line, optionName(g) + " does not belong to " + command + " (only " + list + ")");
        }
    }
    if (operands.empty())
        return usageError(line, command + " needs at least one " +
                                    (command == "convert" ? "file or folder" : "file"));
    // thumbnail's last operand is its output, where "-" is standard output.
    const auto inputsEnd = command == "thumbnail" && operands.size() == 2 ? operands.end() - 1 : operands.end();
    // 'text - -' is refused, while 'thumbnail -s 64 - -' passes because the count stops before the
    // output.
    if (std::count(operands.begin(), inputsEnd, std::string("-")) > 1)
        return usageError(line, "standard input ('-') can be read only once");

    if (command == "thumbnail") {
        if (operands.size() != 2) return usageError(line, "thumbnail needs an input and an output file");
        if (line.thumbnail.size == 0) return usageError(line, "thumbnail needs -s SIZE");
        line.thumbnail.input = operands[0];
        line.thumbnail.output = operands[1];
        line.thumbnail.common = common;
        if (!charset.empty()) line.thumbnail.charset = charset;
    } else if (command == "identify") {
        // Filled by position: the order must stay that of the members of IdentifyOptions, files,
        // common and json.
        line.identify = {operands, common, json};
    } else if (command == "dump") {
        d.files = operands;
        d.common = common;
        d.json = json;
        // dump's --quiet has always meant "the summary only", warnings kept.
        d.summary = common.quiet;
        // The flag has done its work as summary. Left set, it would also silence the warnings in
        // dump and dumpOne.
        d.common.quiet = false;
    } else if (command == "text") {
        line.text.files = operands;
        line.text.common = common;
        line.text.json = json;
        if (!charset.empty()) line.text.charset = charset;
    } else {
        c.inputs = operands;
        c.common = common;
        if (!charset.empty()) c.charset = charset;
        // Tested after the whole parse, so the order of the options does not matter. Both settle
        // the size of the picture.
        if (c.dpi && (c.width || c.height))
            return usageError(line, "--dpi and --width or --height cannot be given together");
    }
    // Neither version nor exitNow is set here, so main goes on to load the filter and run the
    // command.
    return line;
}

}  // namespace hgfcli
