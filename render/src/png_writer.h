// PNG encoding of cairo image surfaces with libpng, tuned for charts:
// large areas of one colour and thin lines.  See png_writer.cpp for the
// measurements behind the default settings.
#pragma once

#include <cairo.h>

namespace hgfrender::detail {

struct PngSettings {
    int filter;       // PNG_FILTER_* (one filter or several; several: chosen per row)
    int level;        // zlib compression level, 0 to 9
    int strategy;     // zlib strategy: Z_DEFAULT_STRATEGY, Z_FILTERED, Z_RLE...
};
PngSettings defaultPngSettings();

// Writes an RGB24 image surface as an 8-bit RGB PNG through `write`
// (cairo's write function: a failure ends the writing): the same pixels
// cairo_surface_write_to_png_stream writes.  An ARGB32 surface is handed
// to cairo's writer.  Returns the first failure: the surface's own status,
// CAIRO_STATUS_INVALID_FORMAT for a surface of another kind, the write
// function's failure, or CAIRO_STATUS_NO_MEMORY when libpng fails.
cairo_status_t writePngStream(cairo_surface_t *surface, cairo_write_func_t write, void *closure,
                              const PngSettings &settings = defaultPngSettings());

}  // namespace hgfrender::detail
