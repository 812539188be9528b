// The viewer's module: the files the user gave, read through the filter the
// way the reference host reads them, each section handed back as SVG and
// text.
//
// The filter is linked in, but reached only through VwGetRtns and its
// routine table (FilterLibrary::linked).  Every file is read from memory;
// the files a chart names (a palette, a presentation's charts) are looked
// up among the files given, from the folder of the file opened, by the host
// library's memory streams: stored names made relative, matched without
// regard to case, absolute names and ".." refused.
//
//   const viewer = new module.Viewer();
//   viewer.addFile("charts/slides.prs", bytes);    // every file given
//   viewer.identify("charts/slides.prs");          // "presentation"
//   const r = viewer.open("charts/slides.prs");    // {recognised, sections...}
//   viewer.svg(0); viewer.text(0);                 // section 0 of r.sections
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hgfilter/hgfilter.h"
#include "hgfhost/filter_library.h"
#include "hgfhost/plan.h"
#include "hgfhost/read.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "hgfhost/verdict.h"
#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "hgfrender/text_content.h"


namespace {

using emscripten::val;
using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

// The folder part of a path given with '/' separators ("" at the top).
std::string folderOf(const std::string &path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A named-file reason worded for someone who picked files in a browser.
std::string forThePage(std::string warning) {
    static const std::string kMemory = "no such file in memory";
    size_t at = warning.rfind(kMemory);
    if (at != std::string::npos && at + kMemory.size() == warning.size())
        warning.replace(at, kMemory.size(), "not among the files given");
    return warning;
}

// The kind of file the filter recognised (the host's format table):
// "chart3", "chart2", "presentation", or "" when it reads none.
std::string kindOf(const std::string &name) {
    if (name.empty()) return {};
    const hgfhost::FormatFacts *facts = hgfhost::formatFacts(name);
    return facts != nullptr ? facts->kind : "other";
}

val stringArray(const std::vector<std::string> &strings) {
    val out = val::array();
    for (const std::string &s : strings) out.call<void>("push", s);
    return out;
}

class Viewer {
public:
    Viewer() : library_(hgfhost::FilterLibrary::linked(&VwGetRtns, "(filter in the page)")) {}

    // A file the user gave, by its path relative to what was given
    // ("name" for a picked file, "folder/sub/name" from a folder).  A file
    // given again under the same path replaces the earlier one.
    void addFile(const std::string &path, const val &bytes) {
        auto data = std::make_shared<std::vector<uint8_t>>(bytes["length"].as<size_t>());
        val view = val::global("Uint8Array").new_(val::module_property("HEAPU8")["buffer"],
                                                   reinterpret_cast<uintptr_t>(data->data()), data->size());
        view.call<void>("set", bytes);
        files_[path] = std::move(data);
    }

    void clearFiles() {
        files_.clear();
        sections_.clear();
    }

    size_t fileCount() const { return files_.size(); }

    // What the filter makes of the file given under `path` from its start
    // only (VwStreamOpen): the kind as kindOf() names it.
    std::string identify(const std::string &path) const {
        auto file = files_.find(path);
        if (file == files_.end()) return {};
        try {
            hgfhost::EventSink quiet;
            hgfhost::Session session(library_, std::make_unique<hgfhost::MemoryStream>(file->second, path, nullptr),
                                     quiet);
            return kindOf(session.open().formatName());
        } catch (const std::exception &) {
            return {};  // open() says why when the file is opened
        }
    }

    // Reads the file given under `path`.  The answer: {recognised, kind,
    // complete, outcome, reasons: [{kind, detail}], errors: [...],
    // warnings: [...], sectionCount, sections: [{index, name, width,
    // height, truncated}]}: outcome and reasons are the host's verdict, in
    // the command's words; index is the section's number, from 1, and
    // sectionCount the number of sections the file has, the command's
    // count (a presentation's chart that cannot be had leaves a gap and
    // counts).  The sections are kept for svg() and text() until the next
    // open().
    val open(const std::string &path) {
        sections_.clear();
        numbers_.clear();
        slots_ = 0;
        val result = val::object();
        std::vector<std::string> errors, warnings;
        result.set("recognised", false);
        result.set("kind", std::string());
        result.set("outcome", std::string(hgfhost::outcomeWord(hgfhost::Outcome::Failed)));
        result.set("reasons", val::array());
        auto file = files_.find(path);
        if (file == files_.end()) {
            errors.push_back(path + ": not among the files given");
        } else {
            try {
                read(path, file->second, result, errors, warnings);
            } catch (const std::exception &e) {
                // The host's failures (the filter's memory refused, a
                // sink that could not keep up): the file's read ends here.
                sections_.clear();
                errors.push_back(path + ": cannot be read: " + e.what());
            }
        }
        result.set("errors", stringArray(errors));
        result.set("warnings", stringArray(warnings));
        val sections = val::array();
        // Each section's downloads are named as `hgfilter convert` names
        // them beside the file: the host's output plan.
        hgfhost::PlannedInput planned;
        if (!sections_.empty()) {
            hgfhost::Input input;
            input.path = path;
            hgfhost::OutputNaming naming;
            naming.extensions = {"svg", "png"};
            hgfhost::Plan plan = hgfhost::planOutputs({input}, naming);
            if (!plan.inputs.empty()) planned.stem = plan.inputs.front().stem;
        }
        for (size_t i = 0; i < sections_.size(); ++i) {
            const hgfrender::Section &s = sections_[i];
            hgfrender::PixelSize size = hgfrender::pixelSizeOf(s, {});
            val entry = val::object();
            const uint32_t number = s.index < numbers_.size() ? numbers_[s.index] : s.index + 1;
            entry.set("index", static_cast<unsigned>(number));
            val names = val::object();
            for (const char *ext : {"svg", "png"}) names.set(ext, hgfhost::outputPath(planned, ext, slots_, number));
            entry.set("names", names);
            entry.set("name", s.name);
            entry.set("width", size.width);
            entry.set("height", size.height);
            entry.set("truncated", s.truncated);
            sections.call<void>("push", entry);
        }
        result.set("sections", sections);
        result.set("sectionCount", static_cast<unsigned>(sections_.empty() ? 0 : slots_));
        return result;
    }

    // Section i of the last open() as SVG, UTF-8 in a Uint8Array of its
    // own: what `hgfilter convert --format svg` writes for it.  (Bytes, not
    // a string: the caller decodes them at once with TextDecoder, far
    // faster for drawings of megabytes.)
    val svg(size_t i) const {
        std::string out;
        if (i < sections_.size())
            hgfrender::writeSvgDocument(sections_[i], {}, charset_, [&](std::string_view s) { out.append(s); });
        return val(emscripten::typed_memory_view(out.size(), reinterpret_cast<const uint8_t *>(out.data())))
            .call<val>("slice");
    }

    // The strings of section i in drawing order: what `hgfilter text` prints.
    val text(size_t i) const {
        std::vector<std::string> strings;
        if (i < sections_.size())
            for (const hgfrender::TextEntry &e : hgfrender::sectionText(sections_[i], charset_))
                strings.push_back(e.utf8);
        return stringArray(strings);
    }

    // The size in pixels of section i of the last open() drawn `width`
    // pixels wide (when width > 0) or else at `dpi`: the size `hgfilter
    // convert --format png` gives it with --width or --dpi.
    val pixelSize(size_t i, double dpi, int width) const {
        val out = val::object();
        if (i >= sections_.size()) return out;
        hgfrender::OutputOptions options;
        if (width > 0) options.width = width;
        else options.dpi = dpi;
        hgfrender::PixelSize size = hgfrender::pixelSizeOf(sections_[i], options);
        out.set("width", size.width);
        out.set("height", size.height);
        return out;
    }

private:
    void read(const std::string &path, const Bytes &bytes, val &result, std::vector<std::string> &errors,
              std::vector<std::string> &warnings) {
        // The files under the opened file's folder, by their names from it.
        auto folder = std::make_shared<hgfhost::MemoryFolder>();
        std::string base = folderOf(path);
        for (const auto &[name, data] : files_)
            if (name.compare(0, base.size(), base) == 0) folder->add(name.substr(base.size()), data);
        auto stream = std::make_unique<hgfhost::MemoryStream>(bytes, path.substr(base.size()), folder);

        hgfrender::RenderSink sink;
        hgfhost::FileReport report = hgfhost::readStream(library_, std::move(stream), path, {}, sink);
        sink.finish();
        numbers_ = report.sectionNumbers;
        slots_ = hgfhost::sectionCount(report);
        const hgfhost::Verdict verdict = hgfhost::judge(report);
        result.set("outcome", std::string(hgfhost::outcomeWord(verdict.outcome)));
        val reasons = val::array();
        for (const hgfhost::Reason &r : verdict.reasons) {
            val one = val::object();
            one.set("kind", std::string(hgfhost::reasonWord(r.kind)));
            one.set("detail", forThePage(r.detail));
            reasons.call<void>("push", one);
        }
        result.set("reasons", reasons);
        bool recognised = report.outcome != hgfhost::ReadOutcome::NotRecognised &&
                          report.outcome != hgfhost::ReadOutcome::CannotOpen;
        result.set("recognised", recognised);
        if (!recognised) {
            errors.push_back(path + ": " + hgfhost::failureReason(report));
            return;
        }
        result.set("kind", kindOf(report.format));
        result.set("complete", report.ok() && !report.damaged);
        result.set("damaged", report.damaged);
        if (!report.ok()) {
            errors.push_back(path + ": " + hgfhost::failureReason(report));
            return;
        }
        // The command's warnings (missing files, damage, malformed items),
        // without its "warning: " lead.
        for (std::string w : hgfhost::reportWarnings(report)) {
            if (w.rfind("warning: ", 0) == 0) w.erase(0, 9);
            warnings.push_back(forThePage(w));
        }
        for (hgfrender::Section &s : sink.sections) {
            if (s.noChart) {
                warnings.push_back(hgfhost::noChartMessage(path));
                continue;
            }
            if (s.truncated)
                warnings.push_back(path + ": section " +
                                   std::to_string(s.index < numbers_.size() ? numbers_[s.index] : s.index + 1) +
                                   " has more drawing than is kept; the rest is left out");
            sections_.push_back(std::move(s));
        }
        if (sections_.empty()) errors.push_back(path + ": no chart to show");
    }

    hgfhost::FilterLibrary library_;
    hgfrender::Charset charset_;
    std::map<std::string, Bytes> files_;
    std::vector<hgfrender::Section> sections_;
    std::vector<uint32_t> numbers_;  // each section's number, from 1
    size_t slots_ = 0;               // the sections the file has (missing charts count)
};

}  // namespace

EMSCRIPTEN_BINDINGS(hgfviewer) {
    emscripten::class_<Viewer>("Viewer")
        .constructor<>()
        .function("addFile", &Viewer::addFile)
        .function("clearFiles", &Viewer::clearFiles)
        .function("fileCount", &Viewer::fileCount)
        .function("identify", &Viewer::identify)
        .function("open", &Viewer::open)
        .function("svg", &Viewer::svg)
        .function("text", &Viewer::text)
        .function("pixelSize", &Viewer::pixelSize);
}
