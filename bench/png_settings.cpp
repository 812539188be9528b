// hgf-bench-png [--rounds N] PNG...
//
// Times the PNG encoder on the pictures of the given PNG files (as the
// converter draws them: convert the examples first) with each filter,
// compression level and zlib strategy worth trying, beside cairo's own PNG
// writer, and prints one row per setting: the best time of N rounds over
// all pictures and the bytes written, each also as a ratio to cairo's.
// The encoder's defaults (render/src/png_writer.cpp) come from this table.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

cairo_status_t countBytes(void *closure, const unsigned char *, unsigned int length) {
    *static_cast<size_t *>(closure) += length;
    return CAIRO_STATUS_SUCCESS;
}

struct Result {
    double seconds = 1e300;
    size_t bytes = 0;
};

Result timeIt(int rounds, const std::function<cairo_status_t(size_t &)> &encodeAll) {
    Result r;
    for (int i = 0; i < rounds; ++i) {
        size_t bytes = 0;
        auto start = std::chrono::steady_clock::now();
        if (encodeAll(bytes) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "hgf-bench-png: encoding failed\n");
            std::exit(1);
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        r.seconds = std::min(r.seconds, took.count());
        r.bytes = bytes;
    }
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int rounds = 3;
    std::vector<cairo_surface_t *> pictures;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
            continue;
        }
        cairo_surface_t *s = cairo_image_surface_create_from_png(argv[i]);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
            cairo_image_surface_get_format(s) != CAIRO_FORMAT_RGB24) {
            std::fprintf(stderr, "hgf-bench-png: %s: not an RGB PNG\n", argv[i]);
            return 1;
        }
        pictures.push_back(s);
    }
    if (pictures.empty()) {
        std::fprintf(stderr, "usage: hgf-bench-png [--rounds N] PNG...\n");
        return 2;
    }

    Result cairo = timeIt(rounds, [&](size_t &bytes) {
        for (cairo_surface_t *s : pictures) {
            cairo_status_t st = cairo_surface_write_to_png_stream(s, countBytes, &bytes);
            if (st != CAIRO_STATUS_SUCCESS) return st;
        }
        return CAIRO_STATUS_SUCCESS;
    });
    std::printf("%zu pictures, best of %d rounds\n\n", pictures.size(), rounds);
    std::printf("| writer | filter | level | strategy | ms | bytes | time / cairo | size / cairo |\n");
    std::printf("|---|---|---:|---|---:|---:|---:|---:|\n");
    std::printf("| cairo | adaptive | 6 | default | %.1f | %zu | 1.00 | 1.00 |\n", cairo.seconds * 1e3,
                cairo.bytes);

    const struct {
        const char *name;
        int filter;
    } filters[] = {{"none", PNG_FILTER_NONE}, {"sub", PNG_FILTER_SUB}, {"up", PNG_FILTER_UP},
                   {"paeth", PNG_FILTER_PAETH}, {"adaptive", PNG_ALL_FILTERS}};
    const struct {
        const char *name;
        int strategy;
    } strategies[] = {{"default", Z_DEFAULT_STRATEGY}, {"rle", Z_RLE}, {"filtered", Z_FILTERED}};
    const int levels[] = {1, 3, 6, 9};
    for (const auto &f : filters)
        for (const auto &z : strategies)
            for (int level : levels) {
                // RLE matches only runs, whatever the level above 1; the
                // filtered strategy differs from the default only in detail.
                if (z.strategy == Z_RLE && level != 1) continue;
                if (z.strategy == Z_FILTERED && level != 6) continue;
                hgfrender::detail::PngSettings settings{f.filter, level, z.strategy};
                Result r = timeIt(rounds, [&](size_t &bytes) {
                    for (cairo_surface_t *s : pictures) {
                        cairo_status_t st = hgfrender::detail::writePngStream(s, countBytes, &bytes, settings);
                        if (st != CAIRO_STATUS_SUCCESS) return st;
                    }
                    return CAIRO_STATUS_SUCCESS;
                });
                std::printf("| libpng | %s | %d | %s | %.1f | %zu | %.2f | %.2f |\n", f.name, level, z.name,
                            r.seconds * 1e3, r.bytes, r.seconds / cairo.seconds,
                            static_cast<double>(r.bytes) / static_cast<double>(cairo.bytes));
            }
    for (cairo_surface_t *s : pictures) cairo_surface_destroy(s);
    return 0;
}
