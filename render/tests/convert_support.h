// Helpers for the tests that run hgfilter convert: small charts built with
// the chart writer, saved into folders, and what a folder then holds.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "hgfwriter/writer.h"
#include "render_support.h"

namespace rtest {

namespace fs = std::filesystem;

inline std::string cli() { return HGF_TEST_CLI; }

inline void save(const hgfw::Bytes &bytes, const std::string &path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A 3.x chart 1000 x 600 with a red filled rectangle (100..400, 300..500).
inline hgfw::Bytes redRectangleChart() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.group({0, 0, 1000, 600});
    w.fillColour(hgfw::Colour::rgb(255, 0, 0));
    w.rectangle(0, 0, 100, 500, 400, 300, static_cast<uint16_t>(hgfw::kRectangle + 1));
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

// A 3.x file of two charts.
inline hgfw::Bytes twoCharts() {
    hgfw::ChartWriter w;
    w.chart3(true);
    w.directory({"first", "second"});
    for (int i = 0; i < 2; ++i) {
        w.chartStart({0, 0, 1000, 600});
        w.group({0, 0, 1000, 600});
        w.ellipse(500, 300, 100, 100);
        w.endGroup();
        w.chartEnd();
    }
    w.endRecord();
    return w.bytes();
}

struct Outcome {
    int status;
    std::string out;
};
inline Outcome convert(const std::string &args) {
    CommandResult r = run(quote(cli()) + " convert " + args + " 2>&1");
    return {r.status, r.out};
}

// Regular files below root (hidden ones included), relative, sorted.
inline std::vector<std::string> tree(const std::string &root) {
    // What is there at the moment: a file that a running conversion renames
    // away while the listing goes on is passed over, not an error.
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->is_regular_file(kind)) files.push_back(it->path().lexically_relative(root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace rtest
