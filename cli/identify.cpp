/*
 * Tells the format of each input and turns what was found into an exit status. One set of read
 * options is chosen for the whole run, either opening the files or reading them to their end, and
 * every input goes through readInput() with it. The report then takes the first path that fits:
 * wanted sections absent, file read, non-chart found in a folder, or failure. Answers go to
 * standard output as text or JSON, messages to standard error.
 */
#include <cstdio>
#include <cstring>
#include <optional>

#include "commands.h"
#include "hgfhost/json.h"
#include "hgfhost/read.h"
#include "hgfhost/names.h"
#include "inputs.h"

namespace hgfcli {

namespace {

// The format id and kind of a format name the filter reports.
struct FormatFacts {
    int id;
    const char *kind;
};
// The pointer leads into a static table and stays valid for the whole run; it is null for a name
// that is not in the table, which callers must test.
const FormatFacts *factsOf(const std::string &name) {
    static const struct {
        const char *name;
        FormatFacts facts;
    } table[] = {{HGF_NAME_CHART3, {HGF_FORMAT_CHART3, "chart3"}},
                 {HGF_NAME_CHART2, {HGF_FORMAT_CHART2, "chart2"}},
                 {HGF_NAME_PRESENTATION, {HGF_FORMAT_PRESENTATION, "presentation"}}};
    for (const auto &row : table)
        if (name == row.name) return &row.facts;
    return nullptr;
}

// One file's object; `damaged` only for a file read to its end.
void printJson(const std::string &file, const std::string *format, const std::string &error,
               std::optional<bool> damaged = std::nullopt) {
    hgfhost::Json j = hgfhost::Json::object();
    hgfhost::putHostText(j, "path", file);
    // Null both for a file without a format and for a format name outside the table; in the second
    // case "format" is filled while "formatId" and "kind" are null.
    const FormatFacts *facts = format != nullptr ? factsOf(*format) : nullptr;
    // Unknown values are written as null, so these three keys are present in every object, unlike
    // "damaged" and "error".
    j["format"] = format != nullptr ? hgfhost::Json(*format) : hgfhost::Json(nullptr);
    j["formatId"] = facts != nullptr ? hgfhost::Json(facts->id) : hgfhost::Json(nullptr);
    j["kind"] = facts != nullptr ? hgfhost::Json(facts->kind) : hgfhost::Json(nullptr);
    // Tests whether a value was given, not whether it is true: an undamaged file gets "damaged":
    // false.
    if (damaged) j["damaged"] = *damaged;
    if (!error.empty()) hgfhost::putHostText(j, "error", error);
    std::printf("%s\n", hgfhost::jsonLine(j).c_str());
}

// True when one of the sections 1..count is selected.
bool hasSection(uint32_t count, const SectionSelection &wanted) {
    // A selection may be open-ended, so the file's sections are tried instead of the selection's.
    // With "3-" and a file of two, 1 and 2 both miss and the result is false; a count of 0 is
    // false too.
    for (uint32_t n = 1; n <= count; ++n)
        if (wanted.contains(n)) return true;
    return false;
}

}  // namespace

int identify(const hgfhost::FilterLibrary &library, const IdentifyOptions &options) {
    int status = kExitOk;
    const bool json = options.json;
    // The plain listing only opens each file; --json reads it to its end,
    // to say whether it is damaged, and --section to count its sections.
    const SectionSelection &wanted = options.common.sections;
    hgfhost::ReadOptions read;
    read.openOnly = !json && wanted.all();
    hgfhost::ItemVisitor quiet;
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    if (!options.common.quiet)
        for (const std::string &warning : list.warnings) complain(warning);
    if (!list.problems.empty()) status = kExitFailed;
    for (const Input &input : list.inputs) {
        const std::string file = shownName(input);
        hgfhost::FileReport report = readInput(library, input, read, quiet);
        // Must come before the success branch, since such a report is ok. No line or object is
        // printed for the file, only the error.
        if (report.ok() && !wanted.all() && !hasSection(report.sections, wanted)) {
            complain("error: " + file + ": no section " + wanted.text() + " (it has " +
                     std::to_string(report.sections) + ")");
            status = kExitFailed;
            continue;
        }
        if (report.ok()) {
            bool damaged = damagedOrPartial(report);
            if (json) printJson(file, &report.format, "", damaged);
            else std::printf("%s: %s\n", hgfhost::printableText(file).c_str(), report.format.c_str());
            if (damaged) {
                if (!options.common.quiet)
                    for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);
                // Set only over success, so a damaged file does not hide an earlier failure.
                if (status == kExitOk) status = kExitDamaged;
            }
            continue;
        }
        // A file passed over here leaves the status as it was; the same file named by the user
        // goes on to count as a failure.
        if (report.outcome == hgfhost::ReadOutcome::NotRecognised && !input.named) {
            // Found in a folder: only charts are listed.
            if (options.common.verbose) complain(file + ": not a chart file the filter reads, passed over");
            continue;
        }
        // Overwrites an earlier kExitDamaged, since a failure outranks damage.
        status = kExitFailed;
        // With --json every failure that gets here becomes an object. In the plain listing an
        // unrecognised file is an answer on standard output, and other failures are messages.
        if (json) printJson(file, nullptr, hgfhost::failureReason(report));
        else if (report.outcome == hgfhost::ReadOutcome::NotRecognised)
            std::printf("%s: %s\n", hgfhost::printableText(file).c_str(),
                        hgfhost::failureReason(report).c_str());
        else complain(hgfhost::reportError(report));
    }
    flushStandardOutput();
    return status;
}

}  // namespace hgfcli
