#include "document.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "hgfhost/error.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "hgfrender/render_sink.h"

namespace hgfpy {

namespace {

namespace fs = std::filesystem;

// The render sink, with every request for a named file kept as well.
class DocumentSink final : public hgfhost::EventSink {
public:
    hgfrender::RenderSink render;
    std::vector<NamedFile> named;

    int32_t onBreak(int32_t code) override { return render.onBreak(code); }
    void onSectionStart(int32_t type) override { render.onSectionStart(type); }
    void onSectionName(std::string_view name) override { render.onSectionName(name); }
    void onNoChart(int32_t zero) override { render.onNoChart(zero); }
    void onPaletteStart() override { render.onPaletteStart(); }
    void onPaletteEntry(int32_t r, int32_t g, int32_t b) override { render.onPaletteEntry(r, g, b); }
    void onPaletteEnd() override { render.onPaletteEnd(); }
    void onSectionHeader(const SectionHeader &header) override { render.onSectionHeader(header); }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *p) override {
        render.onObjectItem(id, size, p);
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *p) override {
        render.onAttributeItem(id, size, p);
    }
    void onSiblingRequest(const hgfhost::SiblingEvent &event) override {
        render.onSiblingRequest(event);
        named.push_back({event.code, event.name, outcomeWord(event.outcome), event.path, event.reason});
    }

private:
    static std::string outcomeWord(hgfhost::SiblingOutcome outcome) {
        switch (outcome) {
        case hgfhost::SiblingOutcome::Opened: return "opened";
        case hgfhost::SiblingOutcome::NotFound: return "not-found";
        case hgfhost::SiblingOutcome::Refused: return "refused";
        }
        return "not-found";
    }
};

std::unique_ptr<hgfhost::FileStream> openFile(const std::string &path,
                                              std::shared_ptr<hgfhost::SearchFolders> folders = {}) {
    try {
        return hgfhost::FileStream::open(path, std::move(folders));
    } catch (const hgfhost::HostError &error) {
        // The host's message is "PATH: reason".
        std::string message = error.what();
        std::string prefix = path + ": ";
        if (message.compare(0, prefix.size(), prefix) == 0) message.erase(0, prefix.size());
        throw DocumentError(path, "cannot open: " + message);
    }
}

// A private folder for one output, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        const char *base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                              "/hgfilter-py-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw hgfrender::OutputError("cannot create a temporary folder in " + pattern);
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const char *name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string identify(const hgfhost::FilterLibrary &library, const std::string &path) {
    hgfhost::EventSink quiet;
    hgfhost::Session session(library, openFile(path), quiet);
    hgfhost::OpenResult result = session.open();
    if (!session.stream().lastError().empty())
        throw DocumentError(path, "cannot be read: " + session.stream().lastError());
    return result.recognised() ? result.formatName() : std::string();
}

Document read(const hgfhost::FilterLibrary &library, const std::string &path,
              const ReadOptions &options) {
    auto folders = std::make_shared<hgfhost::SearchFolders>();
    folders->extra = options.searchDirs;
    DocumentSink sink;
    hgfhost::Session session(library, openFile(path, folders), sink);
    hgfhost::ReadReport report = session.readAll();
    sink.render.finish();
    if (!session.stream().lastError().empty())
        throw DocumentError(path, "cannot be read: " + session.stream().lastError());
    if (!report.open.recognised()) throw DocumentError(path, "not a chart file the filter reads");
    if (report.limitReached())
        throw DocumentError(path, "damaged: gave up after " + std::to_string(report.readCalls) +
                                      " read calls without reaching the end of the data");

    Document d;
    d.path = path;
    d.format = report.open.formatName();
    d.readCalls = report.readCalls;
    d.named = std::move(sink.named);
    for (const std::string &w : sink.render.missing.warnings()) d.warnings.push_back("names " + w);
    if (sink.render.missing.noChart())
        d.warnings.push_back("the presentation names no chart that could be opened");
    d.sections = std::move(sink.render.sections);
    for (const hgfrender::Section &s : d.sections)
        if (s.truncated)
            d.warnings.push_back("section " + std::to_string(s.index + 1) +
                                 " has more drawing than is kept; the rest is left out");
    return d;
}

std::string svg(const hgfrender::Section &section, const hgfrender::OutputOptions &options,
                const hgfrender::Charset &charset) {
    ScratchFolder folder;
    std::string file = folder.file("section.svg");
    hgfrender::writeSvg(section, file, options, charset);
    return slurp(file);
}

std::string png(const hgfrender::Section &section, const hgfrender::OutputOptions &options,
                const hgfrender::Charset &charset) {
    ScratchFolder folder;
    std::string file = folder.file("section.png");
    hgfrender::writePng(section, file, options, charset);
    return slurp(file);
}

std::string pdf(const std::vector<const hgfrender::Section *> &sections,
                const hgfrender::Charset &charset) {
    ScratchFolder folder;
    std::string file = folder.file("document.pdf");
    hgfrender::writePdf(sections, file, charset);
    return slurp(file);
}

}  // namespace hgfpy
