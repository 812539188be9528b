// hgfilter convert: charts to SVG, PNG or PDF.
//
// Where every output goes is planned first, for the whole run, from the
// inputs alone (output_plan.h).  Every input file is then read through its
// own Session (its own FilterProc) into sections, which are drawn and
// written: one SVG or PNG per section or one PDF per file with a page per
// section, or, into one named file or standard output, every section of
// every input as the pages of one PDF.  Files are independent: -j N
// converts N at a time, and a file that fails is reported and leaves the
// outputs of the others in place.
#include <unistd.h>

#include <algorithm>
#include <list>
#include <atomic>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "commands.h"
#include "hgfhost/document_date.h"
#include "hgfhost/names.h"
#include "hgfhost/read.h"
#include "hgfhost/verdict.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "inputs.h"
#include "output_plan.h"
#include "drawings.h"

namespace hgfcli {

namespace {

namespace fs = std::filesystem;

// One file of pages, a page per section (the outline is the PDF's).
hgfrender::WriteReport writeDocument(hgfrender::Format format,
                                     const std::vector<const hgfrender::Section *> &sections,
                                     const std::string &path, const hgfrender::Charset &charset,
                                     const hgfrender::PdfOutline &outline) {
    if (format == hgfrender::Format::Pdf) return hgfrender::writePdf(sections, path, charset, outline);
    return writeDrawing(format, sections, path, charset, outline.date);
}

// The warnings of what a writer drew short of or otherwise than asked.
std::vector<std::string> writeWarnings(const hgfrender::WriteReport &written, const std::string &prefix,
                                       const std::string &path) {
    std::vector<std::string> warnings;
    if (written.textLeftOut != 0)
        warnings.push_back("warning: " + prefix + std::to_string(written.textLeftOut) +
                           " text(s) too large to draw left out of " + path);
    if (written.pagesAsImages != 0)
        warnings.push_back("warning: " + prefix + std::to_string(written.pagesAsImages) +
                           " page(s) with too many items for vector drawing put into " + path +
                           " as images (their text cannot be selected)");
    return warnings;
}

struct Outcome {
    bool failed = false;
    bool skipped = false;   // a file in a folder that is not a chart
    std::string file;       // as shown in messages
    hgfhost::Verdict verdict;
    uint32_t sections = 0;
    // Raised after each successful write, so a file that fails on its third section still reports
    // the two outputs already written.
    uint32_t outputs = 0;
    std::vector<std::string> messages;  // "error: ...", "warning: ...", "wrote ..."
};

// Messages, counts and the progress line, shared by the workers.
class Reporter {
public:
    // The summary goes to stderr when a document goes to standard output, so the two cannot mix.
    // The progress line is drawn only when stderr is a terminal and -q is not given.
    Reporter(size_t files, const CommonOptions &common, bool summaryToStderr)
        : files_(files), quiet_(common.quiet), verbose_(common.verbose),
          summary_(summaryToStderr ? stderr : stdout),
          terminal_(!common.quiet && isatty(STDERR_FILENO) == 1) {}

    void done(const Outcome &o) {
        std::lock_guard<std::mutex> lock(mutex_);
        clearProgress();
        for (const std::string &m : o.messages) {
            if (m.rfind("error: ", 0) == 0 || (!quiet_ && m.rfind("warning: ", 0) == 0) ||
                (verbose_ && m.rfind("wrote ", 0) == 0))
                complain(m);
        }
        ++finished_;
        if (o.failed) ++failed_;
        if (o.skipped) ++skipped_;
        if (!o.failed && !o.skipped && o.verdict.outcome != hgfhost::Outcome::Clean) ++damaged_;
        if (!o.skipped && (o.failed || o.verdict.outcome != hgfhost::Outcome::Clean)) {
            hgfhost::Verdict v = o.verdict;
            if (o.failed && v.outcome < hgfhost::Outcome::NotAChart) v.outcome = hgfhost::Outcome::Failed;
            if (!o.file.empty()) notClean_.push_back({o.file, std::move(v)});
        }
        if (!o.failed && !o.skipped) ++converted_;
        if (!o.failed) sections_ += o.sections;
        outputs_ += o.outputs;
        showProgress();
    }
    void fail(const std::string &message) {
        Outcome o;
        o.failed = true;
        o.messages.push_back(message);
        done(o);
    }
    // Outputs written after the files were read (one PDF of them all).
    void wrote(uint32_t outputs, const std::string &message) {
        std::lock_guard<std::mutex> lock(mutex_);
        outputs_ += outputs;
        if (verbose_) complain(message);
    }
    void finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        clearProgress();
        if (quiet_) return;
        std::fprintf(summary_, "converted %zu of %zu files: %u sections, %u outputs written", converted_,
                     files_ - skipped_, sections_, outputs_);
        if (damaged_ != 0) std::fprintf(summary_, "; %zu damaged or partial", damaged_);
        if (failed_ != 0) std::fprintf(summary_, "; %zu failed", failed_);
        if (skipped_ != 0) std::fprintf(summary_, "; %zu files in folders were not charts", skipped_);
        std::fprintf(summary_, "\n");
        // Each file that is not clean: its outcome and the kinds of reason.
        std::sort(notClean_.begin(), notClean_.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        for (const auto &[file, verdict] : notClean_) {
            const std::string outcome = hgfhost::outcomeWord(verdict.outcome);
            std::string line = hgfhost::printableText(file) + ": " + outcome;
            // A kind that only repeats the outcome ("not a chart") adds nothing.
            std::vector<std::string> kinds;
            for (const hgfhost::Reason &r : verdict.reasons) {
                const std::string word = hgfhost::reasonWord(r.kind);
                if (word != outcome && std::find(kinds.begin(), kinds.end(), word) == kinds.end())
                    kinds.push_back(word);
            }
            for (size_t i = 0; i < kinds.size(); ++i) line += (i == 0 ? " (" : ", ") + kinds[i];
            if (!kinds.empty()) line += ")";
            std::fprintf(summary_, "  %s\n", line.c_str());
        }
        std::fflush(summary_);
    }
    int status() const {
        if (failed_ != 0) return kExitFailed;
        return damaged_ != 0 ? kExitDamaged : kExitOk;
    }

private:
    void clearProgress() {
        // The escape sequence returns to the first column and erases the line. Nothing is sent
        // unless a progress line is showing. Callers hold the lock.
        if (terminal_ && shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }
    void showProgress() {
        if (!terminal_) return;
        // Written without a newline, so that clearProgress can still erase it before the next
        // message.
        std::fprintf(stderr, "\r%zu/%zu files, %u sections, %zu failed", finished_, files_, sections_,
                     failed_);
        std::fflush(stderr);
        shown_ = true;
    }

    std::mutex mutex_;
    size_t files_;
    bool quiet_, verbose_;
    FILE *summary_;
    bool terminal_;
    bool shown_ = false;
    size_t finished_ = 0, converted_ = 0, failed_ = 0, skipped_ = 0, damaged_ = 0;
    std::vector<std::pair<std::string, hgfhost::Verdict>> notClean_;
    uint32_t sections_ = 0, outputs_ = 0;
};

// The sections of one file that are converted, kept for a PDF of every
// input (one named file or standard output).
// A file's pages kept for one document of several files: base, date,
// sections and their numbers as the PDF shows them.
struct Gathered : hgfrender::PdfSource {
    std::string file;                       // as shown in messages
    std::unique_ptr<hgfrender::RenderSink> sink;
    std::shared_ptr<std::list<hgfrender::Section>> gapPages;  // missingChartPage()s
};

class Converter {
public:
    Converter(const hgfhost::FilterLibrary &library, const ConvertOptions &options,
              const hgfrender::Charset &charset, hgfrender::Format format, const Plan &plan)
        : library_(library), options_(options), charset_(charset), format_(format), plan_(plan) {
        read_.searchDirs = options.common.searchDirs;
        // Shared by every file and worker: each folder listed once a run.
        read_.listings = std::make_shared<hgfhost::FolderListings>();
        output_.width = options.width;
        output_.height = options.height;
        // Without --dpi the default of OutputOptions stays in force.
        if (options.dpi) output_.dpi = *options.dpi;
        output_.background = options.background;
        output_.transparent = options.transparent;
    }

    // Reads one input and writes its outputs under the plan's names, or,
    // when `single` is given, to that one file (one section as SVG or
    // PNG), or, when `gathered` is given, keeps its sections there.
    Outcome convert(const PlannedInput &job, const std::string *single, Gathered *gathered) const {
        // Declared outside the try block so that messages and output counts gathered before an
        // exception are kept. The exception must stop here: if it left a worker thread's function,
        // the whole process would be terminated.
        Outcome o;
        try {
            convertInto(job, single, gathered, o);
        } catch (const std::exception &e) {
            o.failed = true;
            o.messages.push_back(std::string("error: ") + e.what());
        }
        return o;
    }

    // Notes the files an input names (palettes, a presentation's charts)
    // by reading it once without drawing: run over every input before any
    // output is written, so that no output replaces a file that an input
    // read later names.  Standard input cannot be read twice; what it
    // names is noted as it is read, before its outputs are written.
    void noteNamedFiles(const PlannedInput &job) const {
        if (!canReadAgain(job.input)) return;
        hgfhost::ItemVisitor none;
        try {
            hgfhost::FileReport report = readInput(library_, job.input, read_, none);
            std::lock_guard<std::mutex> lock(namedMutex_);
            hgfhost::addNamedInputs(report, namedIds_);
        } catch (const std::exception &) {
            // The read that draws the file meets the same and says so.
        }
    }

    std::string titleOf(const Gathered &g) const { return hgfrender::pdfTitle(g, charset_); }
    hgfrender::PdfOutline outlineOf(const std::string &title, const std::vector<const Gathered *> &files) const {
        return hgfrender::pdfOutline(title, {files.begin(), files.end()}, charset_);
    }

private:
    void convertInto(const PlannedInput &job, const std::string *single, Gathered *gathered,
                     Outcome &o) const {
        const std::string file = shownName(job.input);
        o.file = file;
        // Sections framed by their header are drawn from a second read of
        // the file, item by item, so that memory does not grow with them;
        // standard input and pipes cannot be read again and keep them.
        const bool again = canReadAgain(job.input);
        auto sinkOwner = std::make_unique<hgfrender::RenderSink>(!again);
        hgfrender::RenderSink &sink = *sinkOwner;
        hgfhost::FileReport report = readInput(library_, job.input, read_, sink);
        sink.finish();
        o.verdict = hgfhost::judge(report);
        if (!report.ok()) {
            if (report.outsideTree) {
                o.skipped = true;
                o.messages.push_back(passedOverWarning(report));
                return;
            }
            // Files met in a folder that are not charts are passed over.
            if (report.outcome == hgfhost::ReadOutcome::NotRecognised && !job.input.named) {
                o.skipped = true;
                return;
            }
            o.failed = true;
            o.messages.push_back(hgfhost::reportError(report));
            return;
        }
        for (const std::string &w : hgfhost::reportWarnings(report)) o.messages.push_back(w);
        {
            std::lock_guard<std::mutex> lock(namedMutex_);
            hgfhost::addNamedInputs(report, namedIds_);
        }
        if (again) hgfrender::attachReplays(sink.sections, library_, job.input.path, readOptionsFor(job.input, read_));
        // A presentation's sections are numbered by their charts' places
        // in its list: a chart that cannot be had leaves a gap.
        auto numberOf = [&report](const hgfrender::Section &s) {
            return s.index < report.sectionNumbers.size() ? report.sectionNumbers[s.index] : s.index + 1;
        };
        const size_t slots = std::max<size_t>(sink.sections.size(), report.sectionSlots);

        std::vector<const hgfrender::Section *> usable;
        std::vector<uint32_t> numbers;
        for (const hgfrender::Section &s : sink.sections) {
            if (s.noChart) {
                o.messages.push_back("warning: " + hgfhost::noChartMessage(file));
                continue;
            }
            if (!options_.common.sections.contains(numberOf(s))) continue;
            if (s.truncated)
                o.messages.push_back("warning: " + file + ": section " + std::to_string(numberOf(s)) +
                                     " has more drawing than is kept; the rest is left out");
            usable.push_back(&s);
            numbers.push_back(numberOf(s));
        }
        if (usable.empty()) {
            o.failed = true;
            o.messages.push_back("error: " + file + ": " +
                                 (options_.common.sections.all()
                                      ? std::string("no chart to convert")
                                      : "no section " + options_.common.sections.text() + " to convert (it has " +
                                            std::to_string(slots) + ")"));
            return;
        }
        o.sections = static_cast<uint32_t>(usable.size());
        // A PDF of a presentation keeps its numbers: a page names each chart
        // that cannot be had, in its place.
        auto gapPages = std::make_shared<std::list<hgfrender::Section>>();
        if (format_ == hgfrender::Format::Pdf)
            hgfrender::insertMissingChartPages(
                usable, numbers, report.gaps, [this](uint32_t n) { return options_.common.sections.contains(n); },
                *gapPages);

        const std::string base =
            job.input.standardInput ? file : fs::path(job.input.path).filename().string();
        const int64_t date = hgfhost::documentDate(job.input.standardInput ? "-" : job.input.path);
        if (gathered != nullptr) {
            gathered->file = file;
            gathered->base = base;
            gathered->date = date;
            gathered->sections = usable;
            gathered->gapPages = gapPages;
            gathered->numbers = numbers;
            gathered->sink = std::move(sinkOwner);
            return;
        }
        if (single != nullptr && usable.size() != 1) {
            o.failed = true;
            o.messages.push_back("error: " + file + " has " + std::to_string(usable.size()) +
                                 " sections to convert, and " + (*single == "-" ? "standard output" : *single) +
                                 " as " + hgfrender::formatExtension(format_) +
                                 " takes one (give --section N, a folder for -o, or --format pdf)");
            return;
        }

        std::error_code ec;
        if (single == nullptr && !job.folder.empty()) {
            std::filesystem::create_directories(job.folder, ec);
            if (ec) {
                o.failed = true;
                o.messages.push_back("error: " + job.folder + ": cannot create the folder: " + ec.message());
                return;
            }
        }
        try {
            auto noteLeftOut = [&](const hgfrender::WriteReport &written, const std::string &path) {
                for (std::string &w : writeWarnings(written, file + ": ", path)) {
                    o.verdict.add(hgfhost::ReasonKind::OutputLeftOut, w.substr(w.find(file + ": ") + file.size() + 2));
                    o.messages.push_back(std::move(w));
                }
            };
            if (hgfrender::formatHoldsPages(format_)) {
                std::string path = single != nullptr ? *single : outputPath(job, format_, 1, 1);
                refuseInput(path);
                const std::string wrote = wroteMessage(path);
                Gathered self{{base, date, usable, numbers}, file, nullptr, gapPages};
                noteLeftOut(writeDocument(format_, usable, path, charset_, outlineOf(titleOf(self), {&self})),
                            path);
                ++o.outputs;
                o.messages.push_back(wrote);
                return;
            }
            for (const hgfrender::Section *section : usable) {
                std::string path = single != nullptr ? *single : outputPath(job, format_, slots, numberOf(*section));
                refuseInput(path);
                const std::string wrote = wroteMessage(path);
                if (format_ == hgfrender::Format::Svg)
                    hgfrender::writeSvg(*section, path, output_, charset_);
                else
                    noteLeftOut(hgfrender::writePng(*section, path, output_, charset_), path);
                ++o.outputs;
                o.messages.push_back(wrote);
            }
        } catch (const hgfrender::OutputError &e) {
            if (single != nullptr && *single == hgfrender::kStandardOutput) stopIfReaderGone(e.error());
            o.failed = true;
            o.messages.push_back("error: " + file + ": cannot write " + e.what());
        }
    }

public:
    // An output is never written over one of the inputs, nor over a file
    // that a chart read so far named and the filter opened.
    void refuseInput(const std::string &path) const {
        if (path == hgfrender::kStandardOutput) return;
        std::optional<FileId> id = fileIdOf(path);
        if (!id) return;
        if (plan_.inputIds.count(*id) != 0)
            throw hgfrender::OutputError(path + ": it is one of the inputs; not replaced");
        std::lock_guard<std::mutex> lock(namedMutex_);
        if (namedIds_.count(*id) != 0)
            throw hgfrender::OutputError(path + ": a chart read names it (it is an input); not replaced");
    }

private:

    const hgfhost::FilterLibrary &library_;
    const ConvertOptions &options_;
    const hgfrender::Charset &charset_;
    hgfrender::Format format_;
    const Plan &plan_;
    hgfhost::ReadOptions read_;
    hgfrender::OutputOptions output_;
    mutable std::mutex namedMutex_;
    mutable std::set<FileId> namedIds_;  // the files the reads opened by name
};

// Whether an output of the plan might fall on a file an input names.  Those
// are found beside the file that names them or in a --search-dir folder
// (or below one), so only an output folder at or below one of those can
// hold one.
bool outputsMayMeetNamedFiles(const Plan &plan, const std::vector<std::string> &searchDirs) {
    auto canonical = [](const std::string &folder) {
        std::error_code ec;
        fs::path p = fs::weakly_canonical(folder.empty() ? fs::path(".") : fs::path(folder), ec);
        return ec ? fs::path(folder).lexically_normal() : p;
    };
    std::set<fs::path> named;
    for (const PlannedInput &pi : plan.inputs) named.insert(canonical(fs::path(pi.input.path).parent_path().string()));
    for (const std::string &d : searchDirs) named.insert(canonical(d));
    std::set<fs::path> seen;
    for (const PlannedInput &pi : plan.inputs) {
        fs::path out = canonical(pi.folder);
        if (!seen.insert(out).second) continue;
        for (fs::path at = out;; at = at.parent_path()) {
            if (named.count(at) != 0) return true;
            if (at == at.parent_path()) break;
        }
    }
    return false;
}

// Returns the status so that callers can report and leave in one statement.
int usageError(const std::string &message) {
    complain(message);
    return kExitUsage;
}

}  // namespace

int convert(const hgfhost::FilterLibrary &library, const ConvertOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;

    auto targetOrError = outputTargetOf(options.output);
    if (auto *problem = std::get_if<std::string>(&targetOrError)) return usageError(*problem);
    OutputTarget target = std::get<OutputTarget>(targetOrError);
    const bool stdinGiven = std::any_of(options.inputs.begin(), options.inputs.end(),
                                        [](const std::string &i) { return i == "-"; });
    if (target.kind == OutputKind::Beside && stdinGiven) {
        // Standard input has no place beside it: its output goes to
        // standard output.
        if (options.inputs.size() > 1)
            return usageError("standard input ('-') with other inputs needs -o");
        target.kind = OutputKind::StandardOutput;
    }
    hgfrender::Format format = options.format ? *options.format : target.format.value_or(hgfrender::Format::Svg);
    // -o names the one output: a file, or standard output by a name of
    // its own (/dev/stdout) rather than "-".
    const bool named = target.kind == OutputKind::File || (target.kind == OutputKind::StandardOutput && !target.path.empty());
    if (named) {
        const std::string mismatch = extensionMismatch(target.path, format);
        if (!mismatch.empty()) return usageError("-o " + mismatch);
    }
    if (hgfrender::formatHoldsPages(format) &&
        (options.width || options.height || options.dpi || options.background || options.transparent))
        return usageError(std::string("--width, --height, --dpi and --background apply to PNG and SVG; ") +
                          (format == hgfrender::Format::Pdf ? "PDF" : "drawing") +
                          " pages are 10 inches on the longer side");

    InputList list = expandInputs(options.inputs, options.common.recursive);
    if (!options.common.quiet)
        for (const std::string &warning : list.warnings) complain(warning);
    // Files found in folders that are not charts take no part in naming.
    std::vector<Input> inputs;
    size_t passedOver = 0;
    for (const Input &input : list.inputs) {
        std::string outside;
        if (input.named || isChart(library, input, &outside)) inputs.push_back(input);
        else if (outside.empty()) ++passedOver;
        else if (!options.common.quiet) complain(outside);
    }
    const bool oneFile = target.kind == OutputKind::File || target.kind == OutputKind::StandardOutput;
    if (oneFile && !hgfrender::formatHoldsPages(format) && inputs.size() + list.problems.size() > 1)
        return usageError("-o " + (named ? target.path : std::string("-")) +
                          " as " + hgfrender::formatExtension(format) +
                          " takes one section of one input; give a folder, or --format pdf for one document");
    Plan plan = planOutputs(inputs, target, format);
    std::optional<FileId> singleId;
    if (named) {
        singleId = fileIdOf(target.path);
        if (singleId && plan.inputIds.count(*singleId) != 0)
            plan.errors.push_back("error: -o " + target.path + " is one of the inputs; not replaced");
    }
    // A name that holds what is not ours to replace (a folder, a socket)
    // is refused before any work.
    auto refused = [&](const std::string &path) {
        const hgfrender::OutputDestination where = hgfrender::outputDestination(path);
        if (where.kind == hgfrender::OutputDestination::Kind::Refused) plan.errors.push_back("error: " + where.refusal);
    };
    if (target.kind == OutputKind::File) refused(target.path);
    if (!oneFile)
        for (const PlannedInput &pi : plan.inputs) refused(outputPath(pi, format, 1, 1));
    for (const std::string &w : plan.warnings)
        if (!options.common.quiet) complain(w);
    if (!plan.errors.empty()) {
        for (const std::string &e : plan.errors) complain(e);
        complain("nothing converted");
        return kExitFailed;
    }
    if (target.kind == OutputKind::File) {
        std::error_code ec;
        fs::path parent = fs::path(target.path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        if (ec) {
            complain("error: " + parent.string() + ": cannot create the folder: " + ec.message());
            return kExitFailed;
        }
    }

    Reporter reporter(plan.inputs.size() + list.problems.size() + passedOver, options.common,
                      target.kind == OutputKind::StandardOutput);
    for (const std::string &problem : list.problems) reporter.fail(problem);
    for (size_t i = 0; i < passedOver; ++i) {
        Outcome skipped;
        skipped.skipped = true;
        reporter.done(skipped);
    }

    const std::string single = target.kind == OutputKind::File ? target.path : std::string(hgfrender::kStandardOutput);
    const bool gather = oneFile && hgfrender::formatHoldsPages(format);
    std::vector<Gathered> gathered(gather ? plan.inputs.size() : 0);
    Converter converter(library, options, *charset, format, plan);
    // Each input once through `each`, options.jobs at a time.
    auto everyInput = [&](const std::function<void(size_t)> &each) {
        std::atomic<size_t> next{0};
        auto work = [&] {
            for (size_t i = next++; i < plan.inputs.size(); i = next++) each(i);
        };
        unsigned workers = std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(plan.inputs.size())));
        std::vector<std::thread> threads;
        for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
        work();
        for (std::thread &t : threads) t.join();
    };
    // One input is read whole before its outputs are written, and so are
    // all before one file of them all; of several written one by one, each
    // might name another's output.
    if (!oneFile && plan.inputs.size() > 1 && outputsMayMeetNamedFiles(plan, options.common.searchDirs))
        everyInput([&](size_t i) { converter.noteNamedFiles(plan.inputs[i]); });
    everyInput([&](size_t i) {
        reporter.done(converter.convert(plan.inputs[i], oneFile ? &single : nullptr, gather ? &gathered[i] : nullptr));
    });

    int status = kExitOk;
    if (gather) {
        // One PDF of every input read, in input order.
        std::vector<const Gathered *> files;
        std::vector<const hgfrender::Section *> pages;
        for (const Gathered &g : gathered) {
            if (g.sections.empty()) continue;
            files.push_back(&g);
            pages.insert(pages.end(), g.sections.begin(), g.sections.end());
        }
        if (!pages.empty()) {
            std::string title = files.size() == 1 ? converter.titleOf(*files.front())
                                : target.kind == OutputKind::File && target.descriptor < 0
                                    ? fs::path(target.path).stem().string()
                                    : std::string("charts");
            try {
                const std::string shown = single == "-" ? std::string("standard output") : single;
                converter.refuseInput(single);
                const std::string wrote = wroteMessage(single);
                const hgfrender::WriteReport written =
                    writeDocument(format, pages, single, *charset, converter.outlineOf(title, files));
                if (!options.common.quiet)
                    for (const std::string &w : writeWarnings(written, "", shown)) complain(w);
                reporter.wrote(1, wrote);
            } catch (const hgfrender::OutputError &e) {
                if (single == hgfrender::kStandardOutput) stopIfReaderGone(e.error());
                complain(std::string("error: cannot write ") + e.what());
                status = kExitFailed;
            }
        }
    }
    reporter.finish();
    return status != kExitOk ? status : reporter.status();
}

}  // namespace hgfcli
