#include "hgfrevenge/documents.h"

#include <libodfgen/libodfgen.hxx>
#include <librevenge-generators/librevenge-generators.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <memory>
#include <string_view>
#include <mutex>

#include "hgfhost/document_date.h"
#include "hgfrender/output.h"
#include "hgfrender/svg_painter.h"
#include "hgfrevenge/drawing.h"

namespace hgfrevenge {

namespace {

using hgfrender::OutputError;

// libodfgen hands over a few attribute values escaped already (a page's
// name, a font face's family): those are unescaped here, so that every
// value is escaped once, by hgfrender::xmlEscape.
bool escapedByGenerator(const char *element, const char *key) {
    return (std::strcmp(element, "draw:page") == 0 && std::strcmp(key, "draw:name") == 0) ||
           (std::strcmp(element, "style:font-face") == 0 && std::strcmp(key, "svg:font-family") == 0);
}

std::string unescaped(std::string_view xml) {
    static const struct {
        std::string_view entity;
        char c;
    } kEntities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(xml.size());
    for (size_t i = 0; i < xml.size();) {
        bool replaced = false;
        if (xml[i] == '&') {
            for (const auto &e : kEntities) {
                if (xml.substr(i, e.entity.size()) == e.entity) {
                    out += e.c;
                    i += e.entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced) out += xml[i++];
    }
    return out;
}

// An OdfDocumentHandler that writes the XML it is handed into a string.
// Every value and every text goes through hgfrender::xmlEscape, so that no
// character XML 1.0 forbids reaches the document, whatever it is handed.
class XmlWriter final : public OdfDocumentHandler {
public:
    void startDocument() override { out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }
    void endDocument() override { out_ += '\n'; }
    void startElement(const char *name, const librevenge::RVNGPropertyList &attributes) override {
        out_ += '<';
        out_ += name;
        librevenge::RVNGPropertyList::Iter i(attributes);
        for (i.rewind(); i.next();) {
            // librevenge's own keys are not XML attributes.
            if (i.child() != nullptr || std::strncmp(i.key(), "librevenge:", 11) == 0) continue;
            out_ += ' ';
            out_ += i.key();
            out_ += "=\"";
            const librevenge::RVNGString value = i()->getStr();
            out_ += hgfrender::xmlEscape(escapedByGenerator(name, i.key()) ? unescaped(value.cstr())
                                                                            : std::string(value.cstr()));
            out_ += '"';
        }
        out_ += '>';
    }
    void endElement(const char *name) override {
        out_ += "</";
        out_ += name;
        out_ += '>';
    }
    void characters(const librevenge::RVNGString &text) override {
        out_ += hgfrender::xmlEscape(text.cstr());
    }

    const std::string &text() const { return out_; }

private:
    std::string out_;
};


void note(hgfrender::WriteReport *report, const hgfrender::WriteReport &drawn) {
    if (report == nullptr) return;
    report->textLeftOut += drawn.textLeftOut;
    report->pagesAsImages += drawn.pagesAsImages;
}

// A zip archive built in memory with libzip.
class ZipBuilder {
public:
    ZipBuilder() {
        zip_error_init(&error_);
        // The buffer starts empty and grows as libzip writes the archive into it.
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (source_ == nullptr) fail("cannot start the archive");
        // Opening the archive takes over one reference to the source, which zip_close or
        // zip_discard gives up. This second reference keeps the buffer readable in close() and is
        // released by the destructor.
        zip_source_keep(source_);
        archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (archive_ == nullptr) fail("cannot start the archive");
    }
    ~ZipBuilder() {
        // Still set when close() was not reached or zip_close failed; the archive is then dropped
        // without being written.
        if (archive_ != nullptr) zip_discard(archive_);
        if (source_ != nullptr) zip_source_free(source_);
        zip_error_fini(&error_);
    }
    ZipBuilder(const ZipBuilder &) = delete;
    ZipBuilder &operator=(const ZipBuilder &) = delete;

    // Entries are dated `date` (seconds since 1970), in UTC whatever the
    // machine's time zone: a zip entry holds a date without a zone.
    explicit ZipBuilder(int64_t date) : ZipBuilder() {
        std::time_t t = static_cast<std::time_t>(std::max(date, hgfhost::kEarliestDocumentDate));
        std::tm tm{};
        gmtime_r(&t, &tm);
        dosDate_ = static_cast<zip_uint16_t>(((std::min(tm.tm_year + 1900, 2107) - 1980) << 9) |
                                             ((tm.tm_mon + 1) << 5) | tm.tm_mday);
        dosTime_ = static_cast<zip_uint16_t>((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
    }

    // Adds an entry; the bytes must outlive close().
    void add(const char *name, const std::string &bytes, bool stored) {
        zip_source_t *entry = zip_source_buffer(archive_, bytes.data(), bytes.size(), 0);
        if (entry == nullptr) fail(name);
        zip_int64_t index = zip_file_add(archive_, name, entry, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(entry);
            fail(name);
        }
        auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive_, i, stored ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0)
            fail(name);
        if (zip_file_set_dostime(archive_, i, dosTime_, dosDate_, 0) != 0) fail(name);
    }

    // Writes the archive and hands back its bytes.
    std::string close() {
        if (zip_close(archive_) != 0) fail("cannot finish the archive");
        // A successful zip_close has freed the archive, and clearing the pointer keeps the
        // destructor from discarding it again. After a failure the pointer stays set, so that
        // fail() can read the archive's own error.
        archive_ = nullptr;
        std::string bytes;
        if (zip_source_open(source_) != 0) fail("cannot read the archive back");
        zip_source_seek(source_, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(source_);
        zip_source_seek(source_, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<size_t>(size));
            if (zip_source_read(source_, bytes.data(), bytes.size()) != size) {
                zip_source_close(source_);
                fail("cannot read the archive back");
            }
        }
        zip_source_close(source_);
        return bytes;
    }

private:
    [[noreturn]] void fail(const std::string &what) {
        // While an archive is open libzip keeps the error in it; before that, the constructor's
        // calls report into error_.
        const char *why = archive_ != nullptr ? zip_strerror(archive_) : zip_error_strerror(&error_);
        throw OutputError("zip: " + what + ": " + why);
    }

    zip_error_t error_;
    zip_source_t *source_ = nullptr;
    zip_t *archive_ = nullptr;
    zip_uint16_t dosTime_ = 0, dosDate_ = (1 << 5) | 1;  // 1980-01-01 00:00
};

}  // namespace

std::string odgBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report, int64_t date) {
    const std::string mimetype = "application/vnd.oasis.opendocument.graphics";
    // One drawing pass feeds every stream of the package, so that the
    // manifest lists them all.
    XmlWriter streams[5];
    const OdfStreamType types[5] = {ODF_CONTENT_XML, ODF_STYLES_XML, ODF_SETTINGS_XML, ODF_META_XML,
                                    ODF_MANIFEST_XML};
    OdgGenerator generator;
    for (size_t i = 0; i < 5; ++i) generator.addDocumentHandler(&streams[i], types[i]);
    note(report, drawDocument(sections, generator, charset));
    const std::string &content = streams[0].text(), &styles = streams[1].text(), &settings = streams[2].text(),
                      &meta = streams[3].text(), &manifest = streams[4].text();
    ZipBuilder zip(date);
    // The mimetype comes first and uncompressed, so that a reader can tell
    // the kind of document from its first bytes.
    zip.add("mimetype", mimetype, true);
    zip.add("content.xml", content, false);
    zip.add("styles.xml", styles, false);
    zip.add("settings.xml", settings, false);
    zip.add("meta.xml", meta, false);
    zip.add("META-INF/manifest.xml", manifest, false);
    return zip.close();
}

std::string fodgBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report) {
    XmlWriter writer;
    OdgGenerator generator;
    generator.addDocumentHandler(&writer, ODF_FLAT_XML);
    note(report, drawDocument(sections, generator, charset));
    return writer.text();
}

std::string rawBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report) {
    // librevenge's raw generator prints to standard output: for the time of
    // the dump, standard output is an unnamed temporary file, read back
    // afterwards.  One dump at a time, since standard output is the
    // process's.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<FILE, int (*)(FILE *)> capture(std::tmpfile(), &std::fclose);
    if (!capture) throw OutputError(std::string("cannot make a temporary file: ") + std::strerror(errno));
    // Text the process has already buffered belongs to the real output, so it is pushed out before
    // the descriptor is swapped.
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    if (saved < 0 || dup2(fileno(capture.get()), STDOUT_FILENO) < 0) {
        // Kept at once, because close() may overwrite errno.
        int e = errno;
        if (saved >= 0) close(saved);
        throw OutputError(std::string("cannot capture the dump: ") + std::strerror(e));
    }
    auto restore = [&] {
        // The end of the dump may still sit in stdio's buffer; it has to reach the temporary file
        // before the descriptor goes back.
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    };
    try {
        librevenge::RVNGRawDrawingGenerator raw(false);
        note(report, drawDocument(sections, raw, charset));
    } catch (...) {
        // A failed drawing must not leave the process printing into the temporary file.
        restore();
        throw;
    }
    restore();
    std::string bytes;
    // The duplicated descriptor shares its file position with the capture, which therefore stands
    // at the end of the dump until rewound.
    std::rewind(capture.get());
    char buffer[1 << 16];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, capture.get())) > 0) bytes.append(buffer, n);
    if (std::ferror(capture.get())) throw OutputError("cannot read the dump back");
    return bytes;
}

namespace {

// Makes a document's bytes and writes them under path; a failure names it.
template <typename Make>
hgfrender::WriteReport writeDocument(const std::string &path, Make make) {
    hgfrender::WriteReport report;
    std::string bytes;
    try {
        bytes = make(&report);
    } catch (const OutputError &e) {
        // The functions that make bytes do not know the path, so it is put in front here. The file
        // writer runs outside this try, and its errors pass through unchanged.
        throw OutputError(path + ": " + e.what());
    }
    hgfrender::writeFileAtomically(path, bytes);
    return report;
}

}  // namespace

hgfrender::WriteReport writeOdg(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
              const hgfrender::Charset &charset, int64_t date) {
    return writeDocument(path, [&](hgfrender::WriteReport *r) { return odgBytes(sections, charset, r, date); });
}

hgfrender::WriteReport writeFodg(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
               const hgfrender::Charset &charset) {
    return writeDocument(path, [&](hgfrender::WriteReport *r) { return fodgBytes(sections, charset, r); });
}

hgfrender::WriteReport writeRaw(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
              const hgfrender::Charset &charset) {
    return writeDocument(path, [&](hgfrender::WriteReport *r) { return rawBytes(sections, charset, r); });
}

}  // namespace hgfrevenge
