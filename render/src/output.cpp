#include "hgfrender/output.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "hgfrender/cairo_painter.h"
#include "hgfrender/host_choices.h"
#include "hgfrender/renderer.h"
#include "hgfrender/svg_painter.h"
#include "png_writer.h"

namespace hgfrender {

namespace {

// A temporary file beside `path`, renamed over it by commit() and removed
// by the destructor when not committed.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string &path) : final_(path) {
        // Created with O_EXCL under a fresh name, mode 0666 less the umask,
        // so that the finished file gets the permissions of any new file.
        static std::atomic<unsigned> counter{0};
        std::filesystem::path p(path);
        std::random_device random;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            char suffix[64];
            std::snprintf(suffix, sizeof suffix, ".tmp-%ld-%u-%08x", static_cast<long>(getpid()),
                          counter++, random());
            temp_ = (p.parent_path() / ("." + p.filename().string() + suffix)).string();
            fd = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) throw OutputError(path + ": cannot create a temporary file: " + std::strerror(errno));
        file_ = fdopen(fd, "wb");
        if (file_ == nullptr) {
            int e = errno;
            close(fd);
            std::remove(temp_.c_str());
            throw OutputError(path + ": " + std::strerror(e));
        }
    }
    ~TemporaryFile() {
        if (file_ != nullptr) std::fclose(file_);
        if (!committed_) std::remove(temp_.c_str());
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;

    // cairo's write function.
    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length) {
        auto *self = static_cast<TemporaryFile *>(closure);
        if (std::fwrite(data, 1, length, self->file_) != length) {
            if (self->error_ == 0) self->error_ = errno != 0 ? errno : EIO;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    void commit(cairo_status_t status) {
        if (status != CAIRO_STATUS_SUCCESS) fail(status);
        FILE *f = file_;
        file_ = nullptr;
        if (std::fflush(f) != 0 || fsync(fileno(f)) != 0) {
            int e = errno;
            std::fclose(f);
            throw OutputError(final_ + ": " + std::strerror(e));
        }
        if (std::fclose(f) != 0) throw OutputError(final_ + ": " + std::strerror(errno));
        if (std::rename(temp_.c_str(), final_.c_str()) != 0)
            throw OutputError(final_ + ": cannot rename the finished file into place: " +
                              std::strerror(errno));
        committed_ = true;
    }

    [[noreturn]] void fail(cairo_status_t status) const {
        if (error_ != 0) throw OutputError(final_ + ": " + std::strerror(error_));
        throw OutputError(final_ + ": " + cairo_status_to_string(status));
    }

private:
    std::string final_;
    std::string temp_;
    FILE *file_ = nullptr;
    int error_ = 0;
    bool committed_ = false;
};

// A cairo context destroyed on every path: drawing can throw (a section
// read again from a file that changed).
struct ContextDeleter {
    void operator()(cairo_t *cr) const { cairo_destroy(cr); }
};
using ContextPtr = std::unique_ptr<cairo_t, ContextDeleter>;

void drawSection(cairo_surface_t *surface, const Section &section, double width, double height,
                 double pixel, const Charset &charset) {
    ContextPtr cr(cairo_create(surface));
    {
        CairoPainter painter(cr.get(), width, height);
        SectionRenderer renderer(section, charset);
        renderer.draw(painter, Frame{width, height, pixel});
    }
    cairo_status_t status = cairo_status(cr.get());
    cr.reset();
    if (status != CAIRO_STATUS_SUCCESS)
        throw OutputError(std::string("drawing failed: ") + cairo_status_to_string(status));
}

// Finishes the surface and hands its status to the file.
void finish(cairo_surface_t *surface, TemporaryFile &file) {
    cairo_surface_finish(surface);
    cairo_status_t status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    file.commit(status);
}

}  // namespace

const char *formatExtension(Format format) {
    switch (format) {
    case Format::Svg: return "svg";
    case Format::Png: return "png";
    case Format::Pdf: return "pdf";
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
    return std::nullopt;
}

PageSize pageSizeOf(const Section &section) {
    ChartBox box = pageBoxOf(section);
    double longSide = std::max(box.width(), box.height());
    double k = choice::kPageLongSideInches / longSide;
    return {box.width() * k, box.height() * k};
}

PixelSize pixelSizeOf(const Section &section, const OutputOptions &options) {
    PageSize page = pageSizeOf(section);
    double w, h;
    if (options.width) {
        w = *options.width;
        h = w * page.heightInches / page.widthInches;
    } else {
        double dpi = options.dpi > 0 ? options.dpi : choice::kDefaultDpi;
        w = page.widthInches * dpi;
        h = page.heightInches * dpi;
    }
    auto clamp = [](double v) {
        if (!std::isfinite(v)) return 1;
        return static_cast<int>(std::clamp(std::lround(v), 1L, static_cast<long>(kMaxPixels)));
    };
    return {clamp(w), clamp(h)};
}

void writeSvg(const Section &section, const std::string &path, const OutputOptions &options,
              const Charset &charset) {
    PixelSize size = pixelSizeOf(section, options);
    TemporaryFile file(path);
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    {
        auto w = static_cast<double>(size.width), h = static_cast<double>(size.height);
        SvgPainter painter(w, h, [&](std::string_view s) {
            if (status == CAIRO_STATUS_SUCCESS)
                status = TemporaryFile::write(&file, reinterpret_cast<const unsigned char *>(s.data()),
                                              static_cast<unsigned int>(s.size()));
        });
        SectionRenderer renderer(section, charset);
        renderer.draw(painter, Frame{w, h, 1.0});
        painter.finish();
    }
    file.commit(status);
}

void writePng(const Section &section, const std::string &path, const OutputOptions &options,
              const Charset &charset) {
    PixelSize size = pixelSizeOf(section, options);
    TemporaryFile file(path);
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        std::string why = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        throw OutputError(path + ": " + why);
    }
    try {
        drawSection(surface, section, size.width, size.height, 1.0, charset);
    } catch (const OutputError &e) {
        cairo_surface_destroy(surface);
        throw OutputError(path + ": " + e.what());
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    cairo_status_t status = detail::writePngStream(surface, &TemporaryFile::write, &file);
    cairo_surface_destroy(surface);
    file.commit(status);
}

void writePdf(const std::vector<const Section *> &sections, const std::string &path,
              const Charset &charset) {
    if (sections.empty()) throw OutputError(path + ": no section to write");
    TemporaryFile file(path);
    PageSize first = pageSizeOf(*sections.front());
    cairo_surface_t *surface = cairo_pdf_surface_create_for_stream(
        &TemporaryFile::write, &file, first.widthInches * 72, first.heightInches * 72);
    try {
        for (const Section *section : sections) {
            PageSize page = pageSizeOf(*section);
            double w = page.widthInches * 72, h = page.heightInches * 72;
            cairo_pdf_surface_set_size(surface, w, h);
            ContextPtr cr(cairo_create(surface));
            {
                CairoPainter painter(cr.get(), w, h, true);  // symbols' text kept
                SectionRenderer renderer(*section, charset);
                renderer.draw(painter, Frame{w, h, 72.0 / choice::kDefaultDpi});
            }
            cairo_show_page(cr.get());
            cairo_status_t status = cairo_status(cr.get());
            cr.reset();
            if (status != CAIRO_STATUS_SUCCESS) file.fail(status);
        }
    } catch (...) {
        cairo_surface_destroy(surface);
        throw;
    }
    finish(surface, file);
}

}  // namespace hgfrender
