// The PNG encoder writes exactly the pixels drawn, with every filter and
// zlib strategy it can be set to, and the same pixels cairo's own PNG
// writer gives; a failing write ends it with that failure.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

using hgfrender::detail::PngSettings;
using hgfrender::detail::writePngStream;

// Shared by cairo's writer and writePngStream, so both outputs are collected the same way. The
// closure must point to a std::string, and since each call adds to it, a file may arrive in pieces
// of any size.
cairo_status_t append(void *closure, const unsigned char *data, unsigned int length) {
    static_cast<std::string *>(closure)->append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// The decoded pixels as R, G, B bytes, or "" when the bytes are no PNG.
std::string decode(const std::string &file) {
    // libpng's simplified reader expects a zeroed struct with its version set before the first
    // call.
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return "";
    // Set after the header is read, which fills in the size and the file's own format, and before
    // PNG_IMAGE_SIZE, which depends on it. A 3 by 2 picture then needs 18 bytes.
    image.format = PNG_FORMAT_RGB;
    std::string pixels(PNG_IMAGE_SIZE(image), '\0');
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return "";
    return pixels;
}

// The surface's pixels as R, G, B bytes.
std::string pixelsOf(cairo_surface_t *s) {
    // Pending drawing has to reach the surface's memory before it is read directly.
    cairo_surface_flush(s);
    std::string out;
    const unsigned char *data = cairo_image_surface_get_data(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
        const auto *row = reinterpret_cast<const uint32_t *>(data + y * cairo_image_surface_get_stride(s));
        for (int x = 0; x < cairo_image_surface_get_width(s); ++x) {
            // Shifting the whole 32-bit value gives the same order on any endianness and drops the
            // top byte: 0xAB123456 becomes 12 34 56.
            out += static_cast<char>((row[x] >> 16) & 0xFF);
            out += static_cast<char>((row[x] >> 8) & 0xFF);
            out += static_cast<char>(row[x] & 0xFF);
        }
    }
    return out;
}

// A picture: noise (every filter's arithmetic), or a chart-like one (flat
// areas, antialiased edges and text).
cairo_surface_t *picture(int width, int height, bool noise) {
    // The caller owns the surface returned and must destroy it.
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    if (noise) {
        // Seeding from the size repeats the same noise on every run: 3 by 2 seeds 23759.
        std::mt19937 random(static_cast<unsigned>(width * 7919 + height));
        cairo_surface_flush(s);
        unsigned char *data = cairo_image_surface_get_data(s);
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<uint32_t *>(data + y * cairo_image_surface_get_stride(s));
            // The unused byte set too: it must not reach the file.
            for (int x = 0; x < width; ++x) row[x] = static_cast<uint32_t>(random());
        }
        // Tells cairo that the pixels were changed behind its back, the counterpart of the flush
        // before the writes.
        cairo_surface_mark_dirty(s);
        return s;
    }
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 0.9);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.8, 0.1, 0.2);
    // 6.3 is just over two pi, so the circle closes.
    cairo_arc(cr, width / 2.0, height / 2.0, height / 3.0, 0, 6.3);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 0.5);
    cairo_set_line_width(cr, 1.3);
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, width - 0.5, height * 0.7);
    cairo_stroke(cr);
    cairo_move_to(cr, 2, height - 4.0);
    cairo_set_font_size(cr, 14);
    cairo_show_text(cr, "Sales 1994");
    cairo_destroy(cr);
    return s;
}

// Compares decoded pixels, not file bytes, because different settings may compress the same
// picture differently. Decoding cairo's own file first checks the helpers, so a later mismatch
// points to writePngStream. Each picture goes through 6 filters, 3 strategies and 2 levels, 36
// files besides the default one.
TEST(PngWriter, DecodesToThePixelsDrawnWithEverySetting) {
    // Widths and heights of 1 matter because filters predict from the pixel to the left and the
    // row above, which are missing there.
    const struct {
        int width, height;
        bool noise;
    } pictures[] = {{1, 1, true}, {3, 2, true}, {17, 5, true}, {1, 40, false}, {333, 97, true},
                    {640, 480, false}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG,
                           PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_RLE, Z_FILTERED};
    for (const auto &p : pictures) {
        cairo_surface_t *s = picture(p.width, p.height, p.noise);
        std::string drawn = pixelsOf(s);
        std::string byCairo;
        ASSERT_EQ(cairo_surface_write_to_png_stream(s, append, &byCairo), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(decode(byCairo), drawn);
        std::string ours;
        ASSERT_EQ(writePngStream(s, append, &ours), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(decode(ours), drawn) << p.width << "x" << p.height << " with the default settings";
        for (int filter : filters)
            for (int strategy : strategies)
                for (int level : {1, 9}) {
                    // A fresh string each time, since append would add to the previous file.
                    std::string file;
                    ASSERT_EQ(writePngStream(s, append, &file, PngSettings{filter, level, strategy}),
                              CAIRO_STATUS_SUCCESS);
                    EXPECT_EQ(decode(file), drawn) << p.width << "x" << p.height << " filter " << filter
                                                   << " strategy " << strategy << " level " << level;
                }
        cairo_surface_destroy(s);
    }
}

// Counts writes and refuses the one numbered failAt, counting from 1. Left at 0 it refuses none
// and is a plain counter.
struct FailAfter {
    int calls = 0;
    int failAt = 0;
    std::string written;
};

cairo_status_t failingWrite(void *closure, const unsigned char *data, unsigned int length) {
    auto *f = static_cast<FailAfter *>(closure);
    // Only that one call fails. A writer that carried on would succeed again, but its extra calls
    // would show in the count.
    if (++f->calls == f->failAt) return CAIRO_STATUS_WRITE_ERROR;
    f->written.append(reinterpret_cast<const char *>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

TEST(PngWriter, FailuresAreReported) {
    cairo_surface_t *s = picture(200, 100, true);
    // Failing at the first, a middle and the last write.
    FailAfter count;
    ASSERT_EQ(writePngStream(s, failingWrite, &count), CAIRO_STATUS_SUCCESS);
    // With more than two calls, calls / 2 is at least 1; a 0 would never fail. Ten calls would
    // fail at 1, 5 and 10.
    ASSERT_GT(count.calls, 2);
    for (int at : {1, count.calls / 2, count.calls}) {
        FailAfter f;
        f.failAt = at;
        EXPECT_EQ(writePngStream(s, failingWrite, &f), CAIRO_STATUS_WRITE_ERROR) << at;
        EXPECT_EQ(f.calls, at) << "writes after the failure";
    }
    cairo_surface_destroy(s);

    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    std::string out;
    // An alpha-only surface is refused before anything is written, so the output stays empty.
    EXPECT_EQ(writePngStream(mask, append, &out), CAIRO_STATUS_INVALID_FORMAT);
    EXPECT_TRUE(out.empty());
    cairo_surface_destroy(mask);

    // Transparency goes through cairo's writer, byte for byte.
    cairo_surface_t *alpha = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 3);
    cairo_t *cr = cairo_create(alpha);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.9, 0.5);
    cairo_paint(cr);
    cairo_destroy(cr);
    std::string ours, theirs;
    EXPECT_EQ(writePngStream(alpha, append, &ours), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_surface_write_to_png_stream(alpha, append, &theirs), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(ours, theirs);
    cairo_surface_destroy(alpha);
}

}  // namespace
