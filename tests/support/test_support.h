// Helpers shared by the tests that go through the reference host.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hgfhost/filter_library.h"

namespace hgftest {

using Bytes = std::vector<uint8_t>;

// The filter of this build, loaded once for the whole test program.
const hgfhost::FilterLibrary &filter();
// Paths of the filter library and the hgfilter command of this build.
std::string filterPath();
std::string cliPath();

// A fresh folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    // Writes a file (folders on the way are made) and returns its path.
    std::string write(const std::string &relative, const Bytes &bytes) const;
    std::string write(const std::string &relative, const std::string &text) const;
    std::string mkdir(const std::string &relative) const;

private:
    std::string path_;
};

// A command's outcome.
struct RunResult {
    int status = -1;        // exit status, or -1 when it did not exit normally
    std::string out;
    std::string err;
};
// Runs the program with arguments, stdin from /dev/null.  When asUser is
// not negative, the child switches to that user and group id first (the
// result's status is 126 when it cannot).
RunResult run(const std::vector<std::string> &argv, int asUser = -1);

// Little-endian chart bytes, built record by record.
struct ChartBytes {
    Bytes bytes;
    // The 12-byte start of a file: signature and the type 0 record.
    static ChartBytes start(const char signature[4], uint8_t multiChart = 0);
    ChartBytes &u16(uint16_t v);
    ChartBytes &i16(int16_t v);
    ChartBytes &raw(const Bytes &b);
    ChartBytes &text(const std::string &s, bool zero = true);
    // A record: type, the body's length, the body.
    ChartBytes &record(uint16_t type, const Bytes &body = {});
};
Bytes words(std::initializer_list<int> values);

}  // namespace hgftest
