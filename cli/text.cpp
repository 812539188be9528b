// hgfilter text: the words of each chart, in drawing order.
//
// Every file is read through its own Session into sections, and each
// section's text is taken from the renderer (hgfrender::sectionText), so
// that these are exactly the strings an SVG or PDF of the section carries:
// one line per placed text, per string of a text object, and per special
// symbol (as the bullet character).  Plain output puts a header line per
// section and indents the strings by two spaces; --json writes one JSON
// object per string instead.
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "hgfhost/error.h"
#include "hgfhost/events.h"
#include "hgfhost/missing.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "hgfrender/render_sink.h"
#include "hgfrender/section.h"
#include "hgfrender/text_content.h"

namespace hgfcli {

namespace {

// Collects the sections of one file and reports missing files as they are
// known, the way dump does.
class TextSink final : public hgfhost::EventSink {
public:
    explicit TextSink(const std::string &file) : file_(file) {
        // Sections framed by their header are read again for their text
        // (attachReplays), so that memory does not grow with them.
        builder_.keepFramedItems = false;
        builder_.onSection = [this](hgfrender::Section &&s) { sections.push_back(std::move(s)); };
    }

    std::vector<hgfrender::Section> sections;
    hgfhost::MissingFiles missing;

    int32_t onBreak(int32_t code) override {
        if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) builder_.endSection();
        return 0;
    }
    void onSectionStart(int32_t sectionType) override { builder_.sectionStart(sectionType); }
    void onSectionName(std::string_view name) override { builder_.sectionName(name); }
    void onNoChart(int32_t zero) override {
        builder_.noChart();
        hgfhost::Event e;
        e.kind = hgfhost::EventKind::NoChart;
        e.code = zero;
        observe(e);
    }
    void onPaletteStart() override { builder_.paletteStart(); }
    void onPaletteEntry(int32_t red, int32_t green, int32_t blue) override {
        builder_.paletteEntry(red, green, blue);
    }
    void onSectionHeader(const SectionHeader &header) override { builder_.sectionHeader(header); }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        builder_.objectItem(id, size, payload);
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        builder_.attributeItem(id, size, payload);
    }
    void onSiblingRequest(const hgfhost::SiblingEvent &event) override {
        hgfhost::Event e;
        e.kind = hgfhost::EventKind::SiblingRequest;
        e.sibling = event;
        observe(e);
    }

    void finish() { builder_.endSection(); }

private:
    void observe(const hgfhost::Event &event) {
        const size_t before = missing.warnings().size();
        missing.observe(event);
        for (size_t i = before; i < missing.warnings().size(); ++i)
            complain("warning: " + file_ + " names " + missing.warnings()[i]);
    }

    const std::string &file_;
    hgfrender::SectionBuilder builder_;
};

// A JSON string literal of UTF-8 text: quotes, backslashes and control
// characters escaped; bytes that are not well-formed UTF-8 become U+FFFD.
std::string json(std::string_view s) {
    std::string out = "\"";
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20 || c == 0x7F) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
        bool ok = n != 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3Fu);
        }
        ok = ok && !(n == 3 && cp < 0x800) && !(n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) &&
             !(cp >= 0xD800 && cp <= 0xDFFF);
        if (ok) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out + "\"";
}

// A coordinate or size: at most two decimals, no trailing zeros.
std::string number(double v) {
    if (!std::isfinite(v)) return "null";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", v);
    std::string s = buffer;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string colour(hgfrender::Rgb c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

void line(const std::string &text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

// One file; false when it could not be read to its end.
bool printFile(const hgfhost::FilterLibrary &library, const std::string &file, const TextOptions &options,
               const std::shared_ptr<const hgfhost::SearchFolders> &folders, const hgfrender::Charset &charset) {
    std::unique_ptr<hgfhost::FileStream> stream;
    try {
        stream = hgfhost::FileStream::open(file, folders);
    } catch (const hgfhost::HostError &error) {
        complain(std::string("error: cannot open ") + error.what());
        return false;
    }
    TextSink sink(file);
    hgfhost::Session session(library, std::move(stream), sink);
    hgfhost::ReadReport report = session.readAll();
    sink.finish();
    const std::string &readError = session.stream().lastError();
    if (!readError.empty()) {
        complain("error: " + file + ": cannot be read: " + readError);
        return false;
    }
    if (!report.open.recognised()) {
        complain("error: " + file + ": not a chart file the filter reads");
        return false;
    }
    if (report.limitReached()) {
        complain("error: " + file + ": damaged: gave up after " + std::to_string(report.readCalls) +
                 " read calls without reaching the end of the data");
        return false;
    }

    hgfrender::attachReplays(sink.sections, library, file, folders);
    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart) continue;
        std::string number1 = std::to_string(section.index + 1);
        std::string name = charset.decode(section.name);
        if (!options.json)
            line(file + ", section " + number1 + (name.empty() ? "" : " \"" + name + "\"") + ":");
        std::string head = "{\"file\":" + json(file) + ",\"section\":" + number1 +
                           ",\"name\":" + (name.empty() ? std::string("null") : json(name));
        auto each = [&](hgfrender::TextEntry &&e) {
            if (!options.json) {
                line("  " + e.utf8);
                return;
            }
            line(head + ",\"kind\":\"" + hgfrender::kindName(e.kind) + "\",\"text\":" + json(e.utf8) +
                 ",\"x\":" + number(e.x) + ",\"y\":" + number(e.y) + ",\"align\":\"" +
                 hgfrender::alignName(e.align) + "\",\"anchor\":\"" + hgfrender::anchorName(e.anchor) +
                 "\",\"height\":" + number(e.height) + ",\"font\":" + json(e.family) +
                 ",\"weight\":" + std::to_string(e.weight) + ",\"italic\":" + (e.italic ? "true" : "false") +
                 ",\"underline\":" + (e.underline ? "true" : "false") + ",\"colour\":\"" + colour(e.colour) +
                 "\"}");
        };
        try {
            hgfrender::sectionText(section, charset, each);
        } catch (const std::exception &error) {
            std::fflush(stdout);
            complain("error: " + file + ": " + error.what());
            return false;
        }
    }
    std::fflush(stdout);
    if (sink.missing.noChart()) {
        complain("error: " + file + ": the presentation lists no chart that could be opened");
        return false;
    }
    return true;
}

}  // namespace

int text(const hgfhost::FilterLibrary &library, const TextOptions &options) {
    std::optional<hgfrender::Charset> charset = charsetNamed(options.charset);
    if (!charset) return kExitUsage;
    int status = kExitOk;
    // One set of folders for all the files, each folder listed once.
    auto folders = std::make_shared<hgfhost::SearchFolders>();
    folders->extra = options.searchDirs;
    folders->listings = std::make_shared<hgfhost::FolderListings>();
    for (const std::string &file : options.files)
        if (!printFile(library, file, options, folders, *charset)) status = kExitFailed;
    std::fflush(stdout);
    return status;
}

}  // namespace hgfcli
