#include "hgfrevenge/documents.h"

#include <libodfgen/libodfgen.hxx>
#include <librevenge-generators/librevenge-generators.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "hgfrender/output.h"
#include "hgfrevenge/drawing.h"

namespace hgfrevenge {

namespace {

using hgfrender::OutputError;

// An OdfDocumentHandler that writes the XML it is handed into a string.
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
            out_ += librevenge::RVNGString::escapeXML(i()->getStr()).cstr();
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
        out_ += librevenge::RVNGString::escapeXML(text).cstr();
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
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (source_ == nullptr) fail("cannot start the archive");
        zip_source_keep(source_);
        archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (archive_ == nullptr) fail("cannot start the archive");
    }
    ~ZipBuilder() {
        if (archive_ != nullptr) zip_discard(archive_);
        if (source_ != nullptr) zip_source_free(source_);
        zip_error_fini(&error_);
    }
    ZipBuilder(const ZipBuilder &) = delete;
    ZipBuilder &operator=(const ZipBuilder &) = delete;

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
    }

    // Writes the archive and hands back its bytes.
    std::string close() {
        if (zip_close(archive_) != 0) fail("cannot finish the archive");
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
        const char *why = archive_ != nullptr ? zip_strerror(archive_) : zip_error_strerror(&error_);
        throw OutputError("zip: " + what + ": " + why);
    }

    zip_error_t error_;
    zip_source_t *source_ = nullptr;
    zip_t *archive_ = nullptr;
};

}  // namespace

std::string odgBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report) {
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
    ZipBuilder zip;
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
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    if (saved < 0 || dup2(fileno(capture.get()), STDOUT_FILENO) < 0) {
        int e = errno;
        if (saved >= 0) close(saved);
        throw OutputError(std::string("cannot capture the dump: ") + std::strerror(e));
    }
    auto restore = [&] {
        std::fflush(stdout);
        dup2(saved, STDOUT_FILENO);
        close(saved);
    };
    try {
        librevenge::RVNGRawDrawingGenerator raw(false);
        note(report, drawDocument(sections, raw, charset));
    } catch (...) {
        restore();
        throw;
    }
    restore();
    std::string bytes;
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
        throw OutputError(path + ": " + e.what());
    }
    hgfrender::writeFileAtomically(path, bytes);
    return report;
}

}  // namespace

hgfrender::WriteReport writeOdg(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
              const hgfrender::Charset &charset) {
    return writeDocument(path, [&](hgfrender::WriteReport *r) { return odgBytes(sections, charset, r); });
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
