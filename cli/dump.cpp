/*
 * Prints the calls the filter makes while it reads a chart file, as text or JSON, or a summary of
 * their counts. dump expands the inputs and hands them one by one to dumpOne, which sets up a
 * DumpSink and starts the read. During the read the sink gets events through recorded and section
 * numbers through numbered, and with a section list holds back calls whose number is not yet
 * known. After the read release has to run before the closing line, which the verdict decides
 * along with the exit status.
 */
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "commands.h"
#include "hgfhost/describe.h"
#include "hgfhost/events.h"
#include "hgfhost/json.h"
#include "hgfhost/names.h"
#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "inputs.h"

namespace hgfcli {

namespace {

// Prints every event as it arrives (unless quiet) and counts them.
class DumpSink final : public hgfhost::RecordingSink {
public:
    // The options are kept by reference, so they must outlive the sink; dumpOne's do.
    DumpSink(const DumpOptions &options) : options_(options) {
        keepEvents = false;
        // The answer readFile gives (ReadOptions::breakAnswer), recorded
        // with each break.
        if (options.pause) breakAnswer = pauseAnswer;
    }
    // Used both here and as ReadOptions::breakAnswer in dumpOne: one function for both keeps the
    // answer recorded with a break the same as the answer the filter gets.
    static int32_t pauseAnswer(int32_t code) { return code == HGF_BREAK_CHECK ? 1 : 0; }

    std::map<int32_t, unsigned long> items;
    std::map<int32_t, unsigned long> breaks;
    unsigned long paletteEntries = 0;
    unsigned long siblingRequests = 0;
    std::map<hgfhost::SiblingOutcome, unsigned long> siblingOutcomes;
    unsigned long siblingCloses = 0;
    // Counts the calls of unselected sections too, so a JSON call keeps its number whatever
    // --section leaves out.
    uint64_t seq = 0;

    // Both the calls and the closing lines go through here. The text is written by length, not as
    // a C string, and a write error other than a closed pipe lets the run go on to the check in
    // dump's loop.
    void line(const std::string &text) {
        const std::string shown = hgfhost::printableLines(text);
        std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fputc('\n', stdout);
        if (std::ferror(stdout) != 0) flushStandardOutput();  // a closed pipe stops the run
    }

    // Only the calls of the sections asked for, numbered as everywhere
    // (ReadOptions::onSectionNumber): a section's calls before its header
    // are held until its number is known (those before the first section
    // count as the first's); those of a section never numbered (a search
    // that found no further chart) go with the section before.
    void numbered(uint32_t number) {
        // With --section=2, section 1 arrives as held calls, numbered(1) drops them and the later
        // ones are skipped; after the next SectionStart calls are held again, numbered(2) prints
        // them and the later ones go straight out.
        number_ = number;
        chosen_ = options_.common.sections.contains(number);
        release();
    }
    // The calls held, printed when the section they go with was asked for.
    void release() {
        if (chosen_)
            for (const std::string &held : held_) line(held);
        // Cleared whether printed or not, or an unselected section's calls would come out with the
        // next selected one.
        held_.clear();
    }

protected:
    void recorded(const hgfhost::Event &event) override {
        using hgfhost::EventKind;
        // Counted ahead of the early returns below, as are the tallies in the switch, so a section
        // list or a summary changes what is printed but not the counts.
        ++seq;
        switch (event.kind) {
        // Zero sends the section's calls to held_ until its number comes. chosen_ is left as it
        // was, which is what makes a section never numbered follow the one before.
        case EventKind::SectionStart: number_ = 0; break;
        case EventKind::ObjectItem:
        case EventKind::AttributeItem: ++items[event.code]; break;
        case EventKind::Break: ++breaks[event.code]; break;
        case EventKind::PaletteEntry: ++paletteEntries; break;
        case EventKind::SiblingRequest:
            ++siblingRequests;
            ++siblingOutcomes[event.sibling.outcome];
            break;
        case EventKind::SiblingClose: ++siblingCloses; break;
        default: break;
        }
        if (options_.summary) return;
        const bool all = options_.common.sections.all();
        if (!all && number_ != 0 && !chosen_) return;
        std::string shown = options_.json ? formatter_.json(event, seq) : formatter_.text(event);
        if (all || number_ != 0) line(shown);
        else held_.push_back(std::move(shown));
    }

private:
    const DumpOptions &options_;
    hgfhost::EventFormatter formatter_;
    uint32_t number_ = 0;  // the number of the section being read; 0 until its header
    bool chosen_ = false;  // the section being read is one asked for
    std::vector<std::string> held_;
};

std::string summaryText(const DumpSink &sink, const hgfhost::FileReport &report,
                        const std::string &file, const std::string &result) {
    // The name in printable form: a line break in it cannot begin a line.
    std::string out = "file: " + hgfhost::printableText(file) + "\nformat: " + report.format +
                      "\nsections: " + std::to_string(report.sections) +
                      "\nread calls: " + std::to_string(report.readCalls);
    unsigned long total = 0;
    for (const auto &[id, n] : sink.items) total += n;
    out += "\nitems: " + std::to_string(total);
    char buffer[64];
    for (const auto &[id, n] : sink.items) {
        std::snprintf(buffer, sizeof buffer, "\n  0x%03x %s: %lu", static_cast<unsigned>(id),
                      std::string(hgfhost::itemName(id)).c_str(), n);
        out += buffer;
    }
    out += "\nbreaks:";
    for (const auto &[code, n] : sink.breaks)
        out.append(" ").append(std::to_string(code)).append(" x").append(std::to_string(n));
    out += "\npalette entries: " + std::to_string(sink.paletteEntries);
    // Looked up with find, as the sink is const and an outcome that did not occur has no entry; it
    // counts as 0.
    auto outcome = [&](hgfhost::SiblingOutcome o) {
        auto it = sink.siblingOutcomes.find(o);
        return std::to_string(it == sink.siblingOutcomes.end() ? 0 : it->second);
    };
    out += "\nsibling requests: " + std::to_string(sink.siblingRequests) + " (" +
           outcome(hgfhost::SiblingOutcome::Opened) + " opened, " +
           outcome(hgfhost::SiblingOutcome::NotFound) + " not found, " +
           outcome(hgfhost::SiblingOutcome::Refused) + " refused)";
    out += "\nresult: " + result;
    return out;
}

std::string summaryJson(const DumpSink &sink, const hgfhost::FileReport &report,
                        const std::string &file, const std::string &result, const hgfhost::Verdict &verdict) {
    hgfhost::Json j = {{"call", "summary"}};
    hgfhost::putHostText(j, "file", file);
    j["format"] = report.format;
    j["sections"] = report.sections;
    j["readCalls"] = report.readCalls;
    hgfhost::Json items = hgfhost::Json::object();
    char buffer[16];
    for (const auto &[id, n] : sink.items) {
        std::snprintf(buffer, sizeof buffer, "0x%03x", static_cast<unsigned>(id));
        items[buffer] = n;
    }
    j["items"] = std::move(items);
    hgfhost::Json breaks = hgfhost::Json::object();
    for (const auto &[code, n] : sink.breaks) breaks[std::to_string(code)] = n;
    j["breaks"] = std::move(breaks);
    j["paletteEntries"] = sink.paletteEntries;
    j["siblingRequests"] = sink.siblingRequests;
    hgfhost::putHostText(j, "result", result);
    hgfhost::putVerdict(j, verdict);
    return hgfhost::jsonLine(j, true);
}

}  // namespace

namespace {

// One file: its calls or its summary on standard output.
int dumpOne(const hgfhost::FilterLibrary &library, const DumpOptions &options, const Input &input,
            bool several) {
    const std::string file = shownName(input);
    // A new sink for the file: the counts, call numbers and held calls of the one before do not
    // carry over.
    DumpSink sink(options);
    hgfhost::ReadOptions read;
    read.searchDirs = options.common.searchDirs;
    // Clamped, since a plain cast would wrap: with a 64-bit unsigned long, 5000000000 would become
    // 705032704.
    read.maxReadCalls =
        options.maxReads > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(options.maxReads);
    if (options.pause) read.breakAnswer = DumpSink::pauseAnswer;
    read.observer = &sink;
    read.onSectionNumber = [&sink](uint32_t number) { sink.numbered(number); };
    // With several files, each one's calls are headed by its name.
    if (several && !options.summary) {
        if (options.json) {
            hgfhost::Json head = {{"call", "file"}};
            hgfhost::putHostText(head, "file", file);
            sink.line(hgfhost::jsonLine(head, true));
        } else {
            sink.line("file " + hgfhost::printableText(file));
        }
    }
    hgfhost::ItemVisitor items;  // the dump prints the calls themselves
    hgfhost::FileReport report = readInput(library, input, read, items);
    // Calls still held belong to a section that got no number. They go by the last numbered
    // section, and are dropped when none was numbered, as chosen_ is then still false.
    sink.release();
    if (report.outsideTree) {
        if (!options.common.quiet) complain(passedOverWarning(report));
        return kExitOk;
    }
    if (report.outcome == hgfhost::ReadOutcome::CannotOpen) {
        complain(hgfhost::reportError(report));
        return kExitFailed;
    }

    // For a file read without failure whose outcome is not Clean, the result text below takes the
    // first reason, so judge must give at least one.
    const hgfhost::Verdict verdict = hgfhost::judge(report);
    const int status = hgfhost::exitStatus(verdict.outcome);
    // What the end line says of the file: "complete", or the outcome and
    // its first reason.
    std::string result = !report.ok() ? hgfhost::failureReason(report)
                         : verdict.outcome == hgfhost::Outcome::Clean
                             ? std::string("complete")
                             : std::string(hgfhost::outcomeWord(verdict.outcome)) + ": " +
                                   verdict.reasons.front().detail;
    const char *word = verdict.outcome == hgfhost::Outcome::Clean     ? "complete"
                       : verdict.outcome == hgfhost::Outcome::Partial ? "partial"
                       : verdict.outcome == hgfhost::Outcome::Damaged ? "damaged"
                                                                      : "failed";

    if (options.summary) {
        sink.line(options.json ? summaryJson(sink, report, file, result, verdict)
                               : summaryText(sink, report, file, result));
    } else if (options.json) {
        hgfhost::Json end = {{"call", "end"},
                             {"format", report.format},
                             {"sections", report.sections},
                             {"readCalls", report.readCalls}};
        hgfhost::putHostText(end, "result", result);
        hgfhost::putVerdict(end, verdict);
        sink.line(hgfhost::jsonLine(end, true));
    } else {
        sink.line("end sections=" + std::to_string(report.sections) +
                  " read-calls=" + std::to_string(report.readCalls) + " result=" + word);
    }
    // Pushes the output through now, so dump's check of stdout sees a failed write of this file
    // before the next one is started.
    flushStandardOutput();

    for (const std::string &w : hgfhost::reportWarnings(report)) complain(w);
    if (!report.ok()) complain(hgfhost::reportError(report));
    else if (report.noChart) complain("error: " + hgfhost::noChartMessage(file));
    const SectionSelection &wanted = options.common.sections;
    // none_of is also true for an empty list, so a file without numbered sections fails too.
    // Asking for section 5 of a file numbered 1 to 3 ends here, after its end line, with
    // kExitFailed even if the verdict was Partial.
    if (report.ok() && !options.summary && !wanted.all() &&
        std::none_of(report.sectionNumbers.begin(), report.sectionNumbers.end(),
                     [&wanted](uint32_t n) { return wanted.contains(n); })) {
        complain("error: " + file + ": no section " + wanted.text() + " (it has " +
                 std::to_string(hgfhost::sectionCount(report)) + ")");
        return kExitFailed;
    }
    return status;
}

}  // namespace

int dump(const hgfhost::FilterLibrary &library, const DumpOptions &options) {
    InputList list = expandInputs(options.files, options.common.recursive);
    for (const std::string &problem : list.problems) complain(problem);
    if (!options.common.quiet)
        for (const std::string &warning : list.warnings) complain(warning);
    // A problem with one operand fails the run, but the inputs that were found are still dumped.
    int status = list.problems.empty() ? kExitOk : kExitFailed;
    // A recursive run counts as several even if it finds one file, so the headings do not depend
    // on what the folder holds.
    const bool several = list.inputs.size() > 1 || options.common.recursive;
    for (const Input &input : list.inputs) {
        std::string passedOver;
        if (!input.named && !isChart(library, input, &passedOver)) {  // found in a folder: charts only
            if (!passedOver.empty()) {
                if (!options.common.quiet) complain(passedOver);
            } else if (options.common.verbose) complain(input.path + ": not a chart file the filter reads, passed over");
            continue;
        }
        int one = dumpOne(library, options, input, several);
        // The lowest status other than kExitOk wins: 4 then 1 gives 1, and 1 then 4 stays 1.
        if (one != kExitOk && (status == kExitOk || one < status)) status = one;
        if (std::ferror(stdout) != 0) break;  // reported on the way out
    }
    return status;
}

}  // namespace hgfcli
