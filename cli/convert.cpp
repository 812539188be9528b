// hgfilter convert: charts to SVG, PNG or PDF.
//
// Every input file is read through hgfhost::readFile (its own FilterProc)
// into sections, which are then drawn and written: one SVG or PNG per
// section (NAME.svg for a single section, NAME-1.svg, NAME-2.svg...
// otherwise) or one PDF per file with a page per section.  Files are
// independent: -j N converts N at a time, and a file that fails is reported
// and leaves the outputs of the others in place.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "commands.h"
#include "hgfhost/read.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"

namespace hgfcli {

namespace {

namespace fs = std::filesystem;

struct Job {
    std::string input;
    fs::path outputFolder;
    std::string stem;       // output name without extension
    bool named = true;      // named on the command line (else found in a folder)
};

struct Outcome {
    bool failed = false;
    bool skipped = false;   // a file in a folder that is not a chart
    uint32_t sections = 0;
    uint32_t outputs = 0;
    std::vector<std::string> messages;  // printed as they stand
};

// Messages, counts and the progress line, shared by the workers.
class Reporter {
public:
    Reporter(size_t files) : files_(files), terminal_(isatty(STDERR_FILENO) == 1) {}

    void done(const Outcome &o) {
        std::lock_guard<std::mutex> lock(mutex_);
        clearProgress();
        for (const std::string &m : o.messages) complain(m);
        ++finished_;
        if (o.failed) ++failed_;
        if (o.skipped) ++skipped_;
        if (!o.failed && !o.skipped) ++converted_;
        sections_ += o.sections;
        outputs_ += o.outputs;
        showProgress();
    }
    void fail(const std::string &message) {
        Outcome o;
        o.failed = true;
        o.messages.push_back(message);
        done(o);
    }
    void finish() {
        std::lock_guard<std::mutex> lock(mutex_);
        clearProgress();
        std::printf("converted %zu of %zu files: %u sections, %u outputs written", converted_,
                    files_ - skipped_, sections_, outputs_);
        if (failed_ != 0) std::printf("; %zu failed", failed_);
        if (skipped_ != 0) std::printf("; %zu files in folders were not charts", skipped_);
        std::printf("\n");
        std::fflush(stdout);
    }
    bool anyFailed() const { return failed_ != 0; }

private:
    void clearProgress() {
        if (terminal_ && shown_) std::fputs("\r\033[K", stderr);
        shown_ = false;
    }
    void showProgress() {
        if (!terminal_) return;
        std::fprintf(stderr, "\r%zu/%zu files, %u sections, %zu failed", finished_, files_, sections_,
                     failed_);
        std::fflush(stderr);
        shown_ = true;
    }

    std::mutex mutex_;
    size_t files_;
    bool terminal_;
    bool shown_ = false;
    size_t finished_ = 0, converted_ = 0, failed_ = 0, skipped_ = 0;
    uint32_t sections_ = 0, outputs_ = 0;
};

class Converter {
public:
    Converter(const hgfhost::FilterLibrary &library, const ConvertOptions &options,
              const hgfrender::Charset &charset, hgfrender::Format format)
        : library_(library), charset_(charset), format_(format) {
        read_.searchDirs = options.searchDirs;
        // Shared by every file and worker: each folder listed once a run.
        read_.listings = std::make_shared<hgfhost::FolderListings>();
        output_.width = options.width;
        output_.dpi = options.dpi;
    }

    Outcome convert(const Job &job) const {
        Outcome o;
        try {
            convertInto(job, o);
        } catch (const std::exception &e) {
            o.failed = true;
            o.messages.push_back(std::string("error: ") + e.what());
        }
        return o;
    }

private:
    void convertInto(const Job &job, Outcome &o) const {
        // Sections framed by their header are drawn from a second read of
        // the file, item by item, so that memory does not grow with them.
        hgfrender::RenderSink sink(false);
        hgfhost::FileReport report = hgfhost::readFile(library_, job.input, read_, sink);
        sink.finish();
        if (!report.ok()) {
            // Files met in a folder that are not charts are passed over.
            if (report.outcome == hgfhost::ReadOutcome::NotRecognised && !job.named) {
                o.skipped = true;
                return;
            }
            o.failed = true;
            o.messages.push_back(hgfhost::reportError(report));
            return;
        }
        for (const std::string &w : hgfhost::reportWarnings(report)) o.messages.push_back(w);
        hgfrender::attachReplays(sink.sections, library_, job.input, read_);

        std::vector<const hgfrender::Section *> usable;
        for (const hgfrender::Section &s : sink.sections) {
            if (s.noChart) {
                o.messages.push_back("warning: " + hgfhost::noChartMessage(job.input));
                continue;
            }
            if (s.truncated)
                o.messages.push_back("warning: " + job.input + ": section " + std::to_string(s.index + 1) +
                                     " has more drawing than is kept; the rest is left out");
            usable.push_back(&s);
        }
        if (usable.empty()) {
            o.failed = true;
            o.messages.push_back("error: " + job.input + ": no chart to convert");
            return;
        }
        o.sections = static_cast<uint32_t>(usable.size());

        std::error_code ec;
        fs::path folder = job.outputFolder.empty() ? fs::path(".") : job.outputFolder;
        fs::create_directories(folder, ec);
        if (ec) {
            o.failed = true;
            o.messages.push_back("error: " + job.outputFolder.string() + ": cannot create the folder: " +
                                 ec.message());
            return;
        }
        std::string ext = std::string(".") + hgfrender::formatExtension(format_);
        try {
            if (format_ == hgfrender::Format::Pdf) {
                hgfrender::writePdf(usable, (folder / (job.stem + ext)).string(), charset_);
                ++o.outputs;
                return;
            }
            for (size_t i = 0; i < usable.size(); ++i) {
                std::string name = usable.size() == 1 ? job.stem : job.stem + "-" + std::to_string(i + 1);
                std::string path = (folder / (name + ext)).string();
                if (format_ == hgfrender::Format::Svg)
                    hgfrender::writeSvg(*usable[i], path, output_, charset_);
                else
                    hgfrender::writePng(*usable[i], path, output_, charset_);
                ++o.outputs;
            }
        } catch (const hgfrender::OutputError &e) {
            o.failed = true;
            o.messages.push_back("error: " + job.input + ": cannot write " + e.what());
        }
    }

    const hgfhost::FilterLibrary &library_;
    const hgfrender::Charset &charset_;
    hgfrender::Format format_;
    hgfhost::ReadOptions read_;
    hgfrender::OutputOptions output_;
};

}  // namespace

int convert(const hgfhost::FilterLibrary &library, const ConvertOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;

    // -o names a file when one file is converted and -o ends in a format's
    // extension; otherwise it is the folder the outputs go to.
    std::optional<hgfrender::Format> format = options.format;
    bool outputIsFile = false;
    fs::path out(options.output);
    if (!options.output.empty() && options.inputs.size() == 1 &&
        !fs::is_directory(options.inputs.front()) && !fs::is_directory(out)) {
        if (auto fromName = hgfrender::formatFromName(out.extension().string())) {
            if (format && *format != *fromName) {
                complain("-o " + options.output + " does not end in ." +
                         hgfrender::formatExtension(*format));
                return kExitUsage;
            }
            format = fromName;
            outputIsFile = true;
        }
    }
    if (!format) format = hgfrender::Format::Svg;

    // The files to convert, and where their outputs go.
    std::vector<Job> jobs;
    std::vector<std::string> problems;
    for (const std::string &input : options.inputs) {
        std::error_code ec;
        fs::file_status status = fs::status(input, ec);
        if (ec || !fs::exists(status)) {
            problems.push_back("error: " + input + ": no such file or folder");
            continue;
        }
        if (!fs::is_directory(status)) {
            fs::path p(input);
            Job job{input, p.parent_path(), p.stem().string(), true};
            if (outputIsFile) {
                job.outputFolder = out.parent_path();
                job.stem = out.stem().string();
            } else if (!options.output.empty()) {
                job.outputFolder = out;
            }
            jobs.push_back(job);
            continue;
        }
        if (!options.recursive) {
            problems.push_back("error: " + input + ": is a folder (give -r to convert the charts in it)");
            continue;
        }
        std::vector<fs::path> found;
        fs::recursive_directory_iterator it(input, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
            if (it->is_regular_file(ec)) found.push_back(it->path());
        if (ec) problems.push_back("error: " + input + ": cannot read the folder: " + ec.message());
        std::sort(found.begin(), found.end());
        for (const fs::path &p : found) {
            fs::path relative = p.lexically_relative(input).parent_path();
            fs::path folder = options.output.empty() ? p.parent_path() : out / relative;
            jobs.push_back({p.string(), folder, p.stem().string(), false});
        }
    }

    // Two files that would write the same names (a.ch2 and a.ch3 in one
    // folder) keep their whole file names instead.
    std::map<std::pair<fs::path, std::string>, int> uses;
    for (const Job &job : jobs) ++uses[{job.outputFolder, job.stem}];
    for (Job &job : jobs)
        if (uses[{job.outputFolder, job.stem}] > 1 && !outputIsFile)
            job.stem = fs::path(job.input).filename().string();

    Reporter reporter(jobs.size() + problems.size());
    for (const std::string &problem : problems) reporter.fail(problem);

    Converter converter(library, options, *charset, *format);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) reporter.done(converter.convert(jobs[i]));
    };
    unsigned workers = std::max(1u, std::min<unsigned>(options.jobs, static_cast<unsigned>(jobs.size())));
    std::vector<std::thread> threads;
    for (unsigned i = 1; i < workers; ++i) threads.emplace_back(work);
    work();
    for (std::thread &t : threads) t.join();

    reporter.finish();
    return reporter.anyFailed() ? kExitFailed : kExitOk;
}

}  // namespace hgfcli
