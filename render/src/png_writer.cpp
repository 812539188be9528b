#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <csetjmp>
#include <cstdint>
#include <vector>

namespace hgfrender::detail {

// The settings were chosen with `hgf-bench-png` (bench/png_settings.cpp)
// on the examples converted at 96 and 300 dpi.  Charts are areas of one
// colour with thin lines and text between them: unfiltered rows compress
// best, since zlib finds the repeated pixels as they are, while every
// filter (and libpng's choice of one per row, which cairo's writer uses)
// costs passes over each row and makes the files larger.  The level is
// the one that matters for time: zlib's lazy matching (levels 4 to 9)
// is slow on long runs of one colour, and so is most of a PNG
// conversion.  Level 3 takes a fifth of the time of cairo's writer for
// files about 1.5 times as large; level 6 would take half its time for 5 %
// smaller files, level 1 as long as level 3 for slightly larger ones.  The
// RLE strategy matches only runs of one byte, not of three-byte pixels.
PngSettings defaultPngSettings() { return {PNG_FILTER_NONE, 3, Z_DEFAULT_STRATEGY}; }

namespace {

struct Sink {
    cairo_write_func_t write;
    void *closure;
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
};

void writeData(png_structp png, png_bytep data, size_t length) {
    auto *sink = static_cast<Sink *>(png_get_io_ptr(png));
    // cairo's write functions take an unsigned int: long rows go in parts.
    while (length > 0 && sink->status == CAIRO_STATUS_SUCCESS) {
        size_t part = length > (1u << 30) ? (1u << 30) : length;
        sink->status = sink->write(sink->closure, data, static_cast<unsigned int>(part));
        data += part;
        length -= part;
    }
    if (sink->status != CAIRO_STATUS_SUCCESS) png_error(png, "write failed");
}

void flushData(png_structp) {}

// libpng reports errors by long jump; warnings are of no use here.
void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onWarning(png_structp, png_const_charp) {}

// The part that libpng may leave by long jump: only plain data lives here.
cairo_status_t encode(png_structp png, png_infop info, png_bytepp rows, int width, int height,
                      const PngSettings &settings) {
    if (setjmp(png_jmpbuf(png))) return CAIRO_STATUS_NO_MEMORY;
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filter);
    png_set_compression_level(png, settings.level);
    png_set_compression_strategy(png, settings.strategy);
    png_write_info(png, info);
    // RGB24 pixels are 32-bit words 0x00RRGGBB in the machine's order: in
    // memory B, G, R, unused on a little-endian machine, unused, R, G, B
    // on a big-endian one.  libpng drops the unused byte and reorders.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    png_write_image(png, rows);
    png_write_end(png, info);
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

cairo_status_t writePngStream(cairo_surface_t *surface, cairo_write_func_t write, void *closure,
                              const PngSettings &settings) {
    cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) return status;
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE) return CAIRO_STATUS_INVALID_FORMAT;
    // Pictures with transparency (ARGB32) are rare and need their colours
    // taken back from premultiplied alpha: cairo's own writer does that.
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32)
        return cairo_surface_write_to_png_stream(surface, write, closure);
    if (cairo_image_surface_get_format(surface) != CAIRO_FORMAT_RGB24) return CAIRO_STATUS_INVALID_FORMAT;
    cairo_surface_flush(surface);
    int width = cairo_image_surface_get_width(surface);
    int height = cairo_image_surface_get_height(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned char *data = cairo_image_surface_get_data(surface);
    if (width <= 0 || height <= 0 || data == nullptr) return CAIRO_STATUS_INVALID_SIZE;
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y) rows[y] = data + y * static_cast<size_t>(stride);

    Sink sink{write, closure};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (png == nullptr) return CAIRO_STATUS_NO_MEMORY;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return CAIRO_STATUS_NO_MEMORY;
    }
    png_set_write_fn(png, &sink, writeData, flushData);
    status = encode(png, info, rows.data(), width, height, settings);
    png_destroy_write_struct(&png, &info);
    return sink.status != CAIRO_STATUS_SUCCESS ? sink.status : status;
}

}  // namespace hgfrender::detail
