#include "hgfrender/output.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <climits>
#include <random>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <filesystem>

#include "hgfhost/json.h"
#include "hgfrender/cairo_painter.h"
#include "hgfrender/host_choices.h"
#include "hgfrender/renderer.h"
#include "hgfrender/svg_painter.h"
#include "png_writer.h"

namespace hgfrender {

namespace {

// ---- Temporaries left on the way out ---------------------------------------
//
// Where the file system cannot make an unnamed file (O_TMPFILE), a
// temporary has a name from its creation to its rename.  Its name is kept
// in a fixed table so that removeTemporaries() can unlink it from a signal
// handler: each slot claimed and released with an atomic flag, and
// unlink() is async-signal-safe.  The flags are static; the 2 MB of names
// are allocated the first time a name is needed, zeroed by the system and
// touched only slot by slot (most runs use one slot, if any).

constexpr int kSlots = 512;
// 0 free, 1 being filled, 2 holds a live name.
std::atomic<int> gSlotStates[kSlots] = {};
using SlotPath = char[PATH_MAX];
std::atomic<SlotPath *> gSlotPaths{nullptr};

SlotPath *slotPaths() {
    SlotPath *paths = gSlotPaths.load(std::memory_order_acquire);
    if (paths != nullptr) return paths;
    auto *fresh = static_cast<SlotPath *>(std::calloc(kSlots, sizeof(SlotPath)));
    if (fresh == nullptr) return nullptr;
    if (gSlotPaths.compare_exchange_strong(paths, fresh, std::memory_order_acq_rel)) return fresh;
    std::free(fresh);  // another thread's table came first
    return paths;
}

int claimSlot(const std::string &path) {
    if (path.size() >= PATH_MAX) return -1;
    SlotPath *paths = slotPaths();
    if (paths == nullptr) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        if (gSlotStates[i].compare_exchange_strong(expected, 1)) {
            std::memcpy(paths[i], path.c_str(), path.size() + 1);
            gSlotStates[i].store(2);
            return i;
        }
    }
    return -1;  // more temporaries at once than slots: this one is not covered
}

void releaseSlot(int &slot) {
    if (slot >= 0) gSlotStates[slot].store(0);
    slot = -1;
}

// A fresh name beside `path`: ".NAME.tmp-PID-N-RANDOM".
std::string temporaryName(const std::filesystem::path &p) {
    static std::atomic<unsigned> counter{0};
    static thread_local std::minstd_rand random{std::random_device{}()};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%08lx", static_cast<long>(getpid()), counter++,
                  static_cast<unsigned long>(random()));
    return (p.parent_path() / std::string(".").append(p.filename().string()).append(suffix)).string();
}

std::string folderOf(const std::string &path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The destination of one output: a temporary file renamed over the final
// name by commit() (removed by the destructor when not committed), or
// standard output for the name "-" and for a name of its descriptor, or
// what a device's, a FIFO's or another descriptor's name leads to.
//
// The temporary is an unnamed file in the output's folder (O_TMPFILE) where
// the file system makes them, so that a process killed in mid-write leaves
// nothing behind; at commit it is linked under a fresh hidden name and
// renamed over the final one.  Elsewhere it is created under that hidden
// name, registered for removeTemporaries().  Both are created with mode
// 0666 less the umask, so that the finished file gets the permissions of
// any new file.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &path) : final_(path) {
        if (path == kStandardOutput) {
            file_ = stdout;
            return;
        }
        const OutputDestination where = outputDestination(path);
        if (where.kind == OutputDestination::Kind::Refused) throw OutputError(where.refusal);
        if (where.kind == OutputDestination::Kind::Descriptor) {
            // Written where the caller's descriptor writes (at its offset, at
            // the end when opened for appending), as standard output is.
            if (where.descriptor == STDOUT_FILENO) {
                file_ = stdout;
                return;
            }
            const int fd = ::fcntl(where.descriptor, F_DUPFD_CLOEXEC, 0);
            if (fd < 0) throw OutputError(path + ": " + std::strerror(errno), errno);
            writeStraightInto(fd, path);
            return;
        }
        if (where.kind == OutputDestination::Kind::Stream) {
            openStraight(path);
            return;
        }
        final_ = where.file;
        int fd = ::open(folderOf(final_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (fd >= 0) {
            unnamed_ = true;
        } else if (errno == ENOENT || errno == EACCES || errno == ENOTDIR || errno == EROFS ||
                   errno == ENOSPC || errno == EDQUOT) {
            // The folder itself is missing or unwritable: no fallback helps.
            throw OutputError(final_ + ": cannot create a temporary file: " + std::strerror(errno));
        } else {
            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
                temp_ = temporaryName(final_);
                slot_ = claimSlot(temp_);
                fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd < 0) releaseSlot(slot_);
                if (fd < 0 && errno != EEXIST) break;
            }
            if (fd < 0)
                throw OutputError(final_ + ": cannot create a temporary file: " + std::strerror(errno));
        }
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            int e = errno;
            ::close(fd);
            discard();
            throw OutputError(final_ + ": " + std::strerror(e));
        }
    }
    ~TemporaryFile() {
        if (file_ != nullptr && file_ != stdout) std::fclose(file_);
        if (!committed_) discard();
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    const std::string &name() const { return final_; }

    // cairo's write function.  The first failure is kept: commit() fails
    // with it whatever the caller's status says.
    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length) {
        auto *self = static_cast<TemporaryFile *>(closure);
        if (self->error_ != 0) return CAIRO_STATUS_WRITE_ERROR;
        if (std::fwrite(data, 1, length, self->file_) != length) {
            self->error_ = errno != 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    // Makes the written bytes the file under the final name, or throws.
    void commit(cairo_status_t status) {
        if (status != CAIRO_STATUS_SUCCESS || error_ != 0) fail(status);
        FILE *f = file_;
        file_ = nullptr;
        if (f == stdout) {
            errno = 0;
            if (std::fflush(f) != 0 || std::ferror(f) != 0) {
                const int e = errno != 0 ? errno : EIO;
                throw OutputError("standard output: " + std::string(std::strerror(e)), e);
            }
            committed_ = true;
            return;
        }
        if (straight_) {
            // A device, a FIFO or a descriptor of the caller's: nothing to sync
            // or rename.
            errno = 0;
            const bool failed = std::fflush(f) != 0 || std::ferror(f) != 0;
            const int e = errno != 0 ? errno : EIO;
            if (std::fclose(f) != 0 || failed) throw OutputError(final_ + ": " + std::strerror(e), e);
            committed_ = true;
            return;
        }
        if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
            int e = errno;
            std::fclose(f);
            throw OutputError(final_ + ": " + std::strerror(e));
        }
        // Linked under a fresh name first (linkat cannot replace a file),
        // then renamed over the final one.
        if (unnamed_) giveName(f);
        if (std::fclose(f) != 0) throw OutputError(final_ + ": " + std::strerror(errno));
        if (std::rename(temp_.c_str(), final_.c_str()) != 0)
            throw OutputError(final_ + ": cannot rename the finished file into place: " +
                              std::strerror(errno));
        releaseSlot(slot_);
        committed_ = true;
    }

    // Leaves the written bytes in a named temporary beside the final name,
    // neither flushed to disk nor renamed: the caller flushes many at once
    // and then renames each into place (StagedOutput).  Written straight
    // into (standard output, a device, a FIFO): committed here, nothing
    // left to do.
    StagedOutput stage(cairo_status_t status) {
        if (file_ == stdout || straight_) {
            commit(status);
            return {};
        }
        if (status != CAIRO_STATUS_SUCCESS || error_ != 0) fail(status);
        FILE *f = file_;
        file_ = nullptr;
        if (std::fflush(f) != 0) {
            int e = errno;
            std::fclose(f);
            throw OutputError(final_ + ": " + std::strerror(e));
        }
        if (unnamed_) giveName(f);
        if (std::fclose(f) != 0) throw OutputError(final_ + ": " + std::strerror(errno));
        // Handed over: no longer this process's to remove on a signal.
        releaseSlot(slot_);
        committed_ = true;
        return {temp_, final_};
    }

    [[noreturn]] void fail(cairo_status_t status) const {
        const std::string &who = file_ == stdout ? std::string("standard output") : final_;
        if (error_ != 0) throw OutputError(who + ": " + std::strerror(error_), error_);
        throw OutputError(who + ": " + cairo_status_to_string(status));
    }

private:
    // Writes into what the name holds, as it is: no temporary, no rename.
    void openStraight(const std::string &path) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) throw OutputError(path + ": " + std::strerror(errno), errno);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !(S_ISCHR(info.st_mode) || S_ISFIFO(info.st_mode))) {
            ::close(fd);
            throw OutputError(path + ": changed while it was opened; not written");
        }
        writeStraightInto(fd, path);
    }

    // Takes `fd` (closed with the output) as the stream written into.
    void writeStraightInto(int fd, const std::string &path) {
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            const int e = errno;
            ::close(fd);
            throw OutputError(path + ": " + std::strerror(e), e);
        }
        straight_ = true;
    }

    void discard() {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        releaseSlot(slot_);
    }

    // Links the unnamed temporary `f` is written into under a fresh
    // hidden name (temp_), or throws (closing `f`).
    void giveName(FILE *f) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fileno(f));
        int linked = -1;
        for (int attempt = 0; attempt < 100 && linked != 0; ++attempt) {
            temp_ = temporaryName(final_);
            slot_ = claimSlot(temp_);
            linked = ::linkat(AT_FDCWD, self, AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW);
            if (linked != 0) releaseSlot(slot_);
            if (linked != 0 && errno != EEXIST) break;
        }
        if (linked != 0) {
            int e = errno;
            std::fclose(f);
            temp_.clear();
            throw OutputError(final_ + ": cannot give the finished file a name: " + std::strerror(e));
        }
    }

    std::string final_;
    std::string temp_;       // the temporary's name, when it has one
    FILE *file_ = nullptr;
    int error_ = 0;
    int slot_ = -1;
    bool unnamed_ = false;
    bool straight_ = false;  // a device, a FIFO or a descriptor written into
    bool committed_ = false;
};

// The bytes of an output made in memory, through the same cairo write
// function interface as TemporaryFile, so that they are the bytes a file
// would hold.  `name` names the output in errors.
class MemorySink {
public:
    explicit MemorySink(std::string name) : name_(std::move(name)) {}

    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length) {
        try {
            static_cast<MemorySink *>(closure)->bytes_.append(reinterpret_cast<const char *>(data), length);
        } catch (const std::bad_alloc &) {
            return CAIRO_STATUS_NO_MEMORY;  // no exception through cairo's C frames
        }
        return CAIRO_STATUS_SUCCESS;
    }
    void commit(cairo_status_t status) const {
        if (status != CAIRO_STATUS_SUCCESS) fail(status);
    }
    [[noreturn]] void fail(cairo_status_t status) const {
        throw OutputError(name_ + ": " + cairo_status_to_string(status));
    }
    const std::string &name() const { return name_; }
    std::string take() { return std::move(bytes_); }

private:
    std::string name_;
    std::string bytes_;
};

// A name for messages: the path, or "standard output".
std::string shown(const std::string &path) {
    return path == kStandardOutput ? std::string("standard output") : path;
}

// The memory budget of the surfaces drawn at the same time.
class SurfaceBudget {
public:
    static SurfaceBudget &instance() {
        static SurfaceBudget budget;
        return budget;
    }
    uint64_t total() {
        std::lock_guard<std::mutex> lock(mutex_);
        return total_;
    }
    void set(uint64_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        total_ = bytes;
        peak_ = used_;
        changed_.notify_all();
    }
    uint64_t peak() {
        std::lock_guard<std::mutex> lock(mutex_);
        return peak_;
    }
    // Waits until `bytes` fit beside the surfaces held; false when they
    // can never fit.
    bool acquire(uint64_t bytes) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return bytes > total_ || used_ + bytes <= total_; });
        if (bytes > total_) return false;
        used_ += bytes;
        peak_ = std::max(peak_, used_);
        return true;
    }
    void release(uint64_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        used_ -= bytes;
        changed_.notify_all();
    }

private:
    SurfaceBudget() {
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long pageSize = ::sysconf(_SC_PAGESIZE);
        const uint64_t physical =
            pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
        total_ = std::clamp<uint64_t>(physical / 2, uint64_t{256} << 20, uint64_t{2} << 30);
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t total_ = 0, used_ = 0, peak_ = 0;
};

// Holds a share of the budget for one surface.
class SurfaceReservation {
public:
    SurfaceReservation(const std::string &path, PixelSize size)
        : bytes_(uint64_t{4} * static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height)) {
        if (!SurfaceBudget::instance().acquire(bytes_)) {
            const uint64_t total = SurfaceBudget::instance().total();
            throw OutputError(path + ": a " + std::to_string(size.width) + " x " +
                              std::to_string(size.height) + " picture needs " +
                              std::to_string((bytes_ + (1 << 20) - 1) >> 20) +
                              " MiB to draw, more than the " + std::to_string(total >> 20) +
                              " MiB allowed for pictures (choose a smaller --width or --dpi)");
        }
    }
    ~SurfaceReservation() { SurfaceBudget::instance().release(bytes_); }
    SurfaceReservation(const SurfaceReservation &) = delete;
    SurfaceReservation &operator=(const SurfaceReservation &) = delete;

private:
    uint64_t bytes_;
};

// A cairo context destroyed on every path: drawing can throw (a section
// read again from a file that changed).
struct ContextDeleter {
    void operator()(cairo_t *cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

// Returns the text runs left out.
unsigned drawSection(cairo_surface_t *surface, const Section &section, double width, double height,
                     const OutputOptions &options, const Charset &charset, uint64_t *notDrawn = nullptr) {
    ContextPtr owned(cairo_create(surface));
    cairo_t *cr = owned.get();
    unsigned leftOut = 0;
    {
        CairoPainter painter(cr, width, height);
        SectionRenderer renderer(section, charset);
        renderer.setPageColour(options.background, options.transparent);
        renderer.setBudget(options.drawBudget);
        renderer.draw(painter, Frame{width, height, 1.0});
        leftOut = painter.textLeftOut();
        if (notDrawn != nullptr) *notDrawn = renderer.itemsNotDrawn();
    }
    cairo_status_t status = cairo_status(cr);
    owned.reset();
    if (status != CAIRO_STATUS_SUCCESS)
        throw OutputError(std::string("drawing failed: ") + cairo_status_to_string(status));
    return leftOut;
}

// Pages of more items than the limit go into a PDF as one image.  cairo's PDF
// surface holds every drawing operation of a page until the page is
// finished (some 300 bytes an item of a record-heavy chart), so a vector
// page of a million items would need 300 MB; an image of the page needs
// only its pixels.  No chart the original program drew comes near this.
std::atomic<uint64_t> gPdfVectorItems{kPdfVectorItemsDefault};
// Such a page is drawn at this resolution, less for pages so large that
// their pixels would pass kPdfImagePixels.
constexpr double kPdfImageDpi = 200;
constexpr double kPdfImagePixels = 24.0 * 1024 * 1024;

// Draws the section as an image for a page of w x h points: at
// kPdfImageDpi, less for pages so large that their pixels would pass
// kPdfImagePixels.  The caller destroys the surface.
cairo_surface_t *pageImageOf(const Section &section, double w, double h, const Charset &charset,
                             const std::string &path, unsigned &leftOut) {
    double dpi = kPdfImageDpi;
    const double inches = (w / 72) * (h / 72);
    if (inches * dpi * dpi > kPdfImagePixels) dpi = std::sqrt(kPdfImagePixels / inches);
    const PixelSize size{std::max(1, static_cast<int>(std::ceil(w / 72 * dpi))),
                         std::max(1, static_cast<int>(std::ceil(h / 72 * dpi)))};
    SurfaceReservation reservation(shown(path), size);
    cairo_surface_t *image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
    try {
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
            throw OutputError(cairo_status_to_string(cairo_surface_status(image)));
        ContextPtr cr(cairo_create(image));
        {
            CairoPainter painter(cr.get(), size.width, size.height);
            SectionRenderer renderer(section, charset);
            renderer.draw(painter, Frame{static_cast<double>(size.width), static_cast<double>(size.height),
                                         dpi / choice::kDefaultDpi});
            leftOut = painter.textLeftOut();
        }
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            throw OutputError(std::string("drawing failed: ") + cairo_status_to_string(cairo_status(cr.get())));
    } catch (...) {
        cairo_surface_destroy(image);
        throw;
    }
    return image;
}

// Draws the section as an image filling the PDF page of w x h points.
unsigned drawPageAsImage(cairo_t *page, const Section &section, double w, double h,
                         const Charset &charset, const std::string &path) {
    unsigned leftOut = 0;
    cairo_surface_t *image = pageImageOf(section, w, h, charset, path, leftOut);
    cairo_surface_flush(image);
    double pw = cairo_image_surface_get_width(image), ph = cairo_image_surface_get_height(image);
    cairo_save(page);
    cairo_scale(page, w / pw, h / ph);
    cairo_set_source_surface(page, image, 0, 0);
    cairo_paint(page);
    cairo_restore(page);
    // The page's recording keeps its own reference until the page is out.
    cairo_surface_destroy(image);
    return leftOut;
}

}  // namespace

void removeTemporaries() noexcept {
    SlotPath *paths = gSlotPaths.load(std::memory_order_acquire);
    if (paths == nullptr) return;
    for (int i = 0; i < kSlots; ++i)
        if (gSlotStates[i].load() == 2) ::unlink(paths[i]);
}

uint64_t surfaceBudget() { return SurfaceBudget::instance().total(); }
void setSurfaceBudget(uint64_t bytes) { SurfaceBudget::instance().set(bytes); }
uint64_t surfaceBudgetPeak() { return SurfaceBudget::instance().peak(); }
uint64_t pdfVectorItemLimit() { return gPdfVectorItems.load(); }

uint64_t itemsOf(const Section &section) {
    return section.itemsKept ? section.items.size() + section.itemsPastCost : section.itemCount;
}

std::string pageImagePng(const Section &section, double w, double h, const Charset &charset,
                         const std::string &path, unsigned *textLeftOut) {
    unsigned leftOut = 0;
    cairo_surface_t *image = pageImageOf(section, w, h, charset, path, leftOut);
    MemorySink png(shown(path));
    cairo_status_t status = detail::writePngStream(image, &MemorySink::write, &png);
    cairo_surface_destroy(image);
    png.commit(status);
    if (textLeftOut != nullptr) *textLeftOut += leftOut;
    return png.take();
}
void setPdfVectorItemLimit(uint64_t items) { gPdfVectorItems.store(items); }

const char *formatExtension(Format format) {
    switch (format) {
    case Format::Svg: return "svg";
    case Format::Png: return "png";
    case Format::Pdf: return "pdf";
    case Format::Odg: return "odg";
    case Format::Fodg: return "fodg";
    case Format::Raw: return "raw";
    }
    return "";
}

std::optional<Format> formatFromName(const std::string &raw) {
    std::string name = raw;
    if (!name.empty() && name[0] == '.') name.erase(0, 1);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "svg") return Format::Svg;
    if (name == "png") return Format::Png;
    if (name == "pdf") return Format::Pdf;
    if (name == "odg") return Format::Odg;
    if (name == "fodg") return Format::Fodg;
    if (name == "raw") return Format::Raw;
    return std::nullopt;
}

void writeSvg(const Section &section, const std::string &path, const OutputOptions &options,
              const Charset &charset) {
    TemporaryFile file(path);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    writeSvgDocument(section, options, charset, [&](std::string_view s) {
        if (status == CAIRO_STATUS_SUCCESS)
            status = TemporaryFile::write(&file, reinterpret_cast<const unsigned char *>(s.data()),
                                          static_cast<unsigned int>(s.size()));
    });
    file.commit(status);
}

namespace {

// One section drawn and encoded as PNG into `sink` (a TemporaryFile or a
// MemorySink), its status handed to sink.commit().
template <class Sink>
WriteReport drawPng(const Section &section, const OutputOptions &options, const Charset &charset,
                    const SurfaceReservation &, Sink &sink) {
    WriteReport report;
    PixelSize size = pixelSizeOf(section, options);
    cairo_surface_t *surface = cairo_image_surface_create(
        options.transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, size.width, size.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string why = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        throw OutputError(shown(sink.name()) + ": " + why);
    }
    try {
        report.textLeftOut = drawSection(surface, section, size.width, size.height, options, charset,
                                         &report.itemsNotDrawn);
    } catch (const OutputError &e) {
        cairo_surface_destroy(surface);
        throw OutputError(shown(sink.name()) + ": " + e.what());
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_status_t status = detail::writePngStream(surface, &Sink::write, &sink);
    cairo_surface_destroy(surface);
    sink.commit(status);
    return report;
}

// Sections drawn as the pages of one PDF streamed into `sink` as cairo
// makes them (a TemporaryFile or a MemorySink), finished by sink.commit().
template <class Sink>
WriteReport drawPdf(const std::vector<const Section *> &sections, const Charset &charset,
                    const PdfOutline &outline, Sink &sink) {
    const std::string &path = sink.name();
    WriteReport report;
    PageSize first = pageSizeOf(*sections.front());
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        &Sink::write, &sink, first.widthInches * 72, first.heightInches * 72);
    // cairo takes UTF-8 only; a file name from an old disk is in another
    // charset, so a byte outside a well-formed sequence shows as U+FFFD.
    if (!outline.title.empty())
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, hgfhost::validUtf8(outline.title).c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "hgfilter " HGF_VERSION);
    const std::string date = hgfhost::isoDate(outline.date);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE, date.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_MOD_DATE, date.c_str());
    // Each entry goes under the last one of the level above it.
    std::vector<int> parents{CAIRO_PDF_OUTLINE_ROOT};
    for (const PdfOutline::Entry &entry : outline.entries) {
        if (entry.page >= sections.size()) continue;
        auto level = static_cast<size_t>(std::clamp(entry.level, 0, static_cast<int>(parents.size()) - 1));
        parents.resize(level + 1);
        std::string link = "page=" + std::to_string(entry.page + 1);
        parents.push_back(cairo_pdf_surface_add_outline(surface, parents[level], hgfhost::validUtf8(entry.label).c_str(),
                                                        link.c_str(), CAIRO_PDF_OUTLINE_FLAG_OPEN));
    }
    try {
        for (const Section *section : sections) {
            PageSize page = pageSizeOf(*section);
            double w = page.widthInches * 72, h = page.heightInches * 72;
            cairo_pdf_surface_set_size(surface, w, h);
            ContextPtr cr(cairo_create(surface));
            if (itemsOf(*section) > gPdfVectorItems.load()) {
                report.textLeftOut += drawPageAsImage(cr.get(), *section, w, h, charset, path);
                ++report.pagesAsImages;
            } else {
                CairoPainter painter(cr.get(), w, h, true);  // symbols' text kept
                SectionRenderer renderer(*section, charset);
                renderer.draw(painter, Frame{w, h, 72.0 / choice::kDefaultDpi});
                report.textLeftOut += painter.textLeftOut();
            }
            cairo_show_page(cr.get());
            cairo_status_t status = cairo_status(cr.get());
            cr.reset();
            if (status != CAIRO_STATUS_SUCCESS) sink.fail(status);
        }
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    sink.commit(status);
    return report;
}

}  // namespace

WriteReport writePng(const Section &section, const std::string &path, const OutputOptions &options,
                     const Charset &charset) {
    SurfaceReservation reservation(path, pixelSizeOf(section, options));
    TemporaryFile file(path);
    return drawPng(section, options, charset, reservation, file);
}

std::string pngBytes(const Section &section, const OutputOptions &options, const Charset &charset,
                     WriteReport *report) {
    MemorySink bytes("PNG");
    SurfaceReservation reservation(bytes.name(), pixelSizeOf(section, options));
    const WriteReport written = drawPng(section, options, charset, reservation, bytes);
    if (report != nullptr) *report = written;
    return bytes.take();
}

WriteReport writePdf(const std::vector<const Section *> &sections, const std::string &path,
                     const Charset &charset, const PdfOutline &outline) {
    if (sections.empty()) throw OutputError(shown(path) + ": no section to write");
    TemporaryFile file(path);
    return drawPdf(sections, charset, outline, file);
}

std::string pdfBytes(const std::vector<const Section *> &sections, const Charset &charset,
                     const PdfOutline &outline, WriteReport *report) {
    MemorySink bytes("PDF");
    if (sections.empty()) throw OutputError(bytes.name() + ": no section to write");
    const WriteReport written = drawPdf(sections, charset, outline, bytes);
    if (report != nullptr) *report = written;
    return bytes.take();
}

namespace {

// Writes all of `bytes` into `file`, in pieces a cairo write call can
// take (its length is an unsigned int: one call would cut what is past
// 4 GiB), and gives the status to commit or stage with.
cairo_status_t writeAll(TemporaryFile &file, std::string_view bytes) {
    constexpr size_t kPiece = size_t{1} << 30;
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        const cairo_status_t status = TemporaryFile::write(
            &file, reinterpret_cast<const unsigned char *>(bytes.data() + at), static_cast<unsigned int>(n));
        if (status != CAIRO_STATUS_SUCCESS) return status;
    }
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

void writeFileAtomically(const std::string &path, std::string_view bytes) {
    TemporaryFile file(path);
    file.commit(writeAll(file, bytes));
}

StagedOutput stageFileAtomically(const std::string &path, std::string_view bytes) {
    TemporaryFile file(path);
    return file.stage(writeAll(file, bytes));
}

void StagedOutput::place() const {
    if (temporary.empty()) return;
    if (std::rename(temporary.c_str(), file.c_str()) != 0)
        throw OutputError(file + ": cannot rename the finished file into place: " + std::strerror(errno));
}

std::string pdfTitle(const PdfSource &file, const Charset &charset) {
    if (file.sections.size() != 1) return file.base;
    const Section &s = *file.sections.front();
    std::string name = charset.decode(s.name);
    if (name.empty()) name = "Chart " + std::to_string(file.numbers.empty() ? s.index + 1 : file.numbers.front());
    return name + " (" + file.base + ")";
}

PdfOutline pdfOutline(const std::string &title, const std::vector<const PdfSource *> &files,
                      const Charset &charset) {
    PdfOutline outline;
    outline.title = title;
    size_t page = 0;
    for (const PdfSource *f : files) outline.date = std::max(outline.date, f->date);
    for (const PdfSource *f : files) {
        outline.entries.push_back({f->base, 0, page});
        for (size_t i = 0; i < f->sections.size(); ++i) {
            const Section *s = f->sections[i];
            std::string name = charset.decode(s->name);
            const uint32_t number = i < f->numbers.size() ? f->numbers[i] : s->index + 1;
            outline.entries.push_back(
                {"Section " + std::to_string(number) + (name.empty() ? "" : ": " + name), 1, page++});
        }
    }
    return outline;
}

}  // namespace hgfrender
