// A bound on work: reading a file, however damaged, asks for a number of
// bytes linear in the size of what it reads.  For the bundled examples and
// seeded random mutations of them (byte flips, truncations, record types
// and lengths written over the data) the test counts the filter's byte
// requests (at its byte getter) and the host reads, and checks
//
//   byte requests <= 8 * bytes + 4 * 65536 * (sections + 1)
//   host reads    <= byte requests + 2 * (size + 65536) * (sections + 1)
//
// where bytes is the size of the file read plus, for each section, the
// size of the largest file beside it (a presentation's section reads one
// chart and perhaps a palette).  8 per byte covers the few passes the
// filter makes over the data (the header, the palette search, the records
// themselves); 4 * 65536 per section covers the record lengths that may be
// walked byte by byte past the end of the data (a chart start record's
// rest, a presentation entry's filler, a text record's fields), each at
// most 65535 bytes.  Past the end of the data every byte request of a file
// opened directly is a host read, and so is every byte of a presentation's
// list walked past its end (size being the presentation's own size; each
// section searches the list at most twice, an entry's filler walked at most
// 65535 bytes): hence the second line.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "harness.h"

namespace {

using hgft::Bytes;

hgf::ByteGetter gGetter = nullptr;
uint64_t gRequests = 0;
uint16_t Counting(hgf::FilterProc &proc) {
    ++gRequests;
    return gGetter(proc);
}

Bytes ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Work {
    uint64_t requests = 0;
    uint64_t hostReads = 0;
    uint64_t sections = 0;
    bool ended = false;
};

Work Measure(const Bytes &file, const std::map<std::string, Bytes> &folder) {
    hgft::Session s(file, folder);
    Work w;
    if (s.Open() != 0) return {0, 0, 0, true};
    gGetter = s.Proc().source.next;
    gRequests = 0;
    s.Proc().source.next = &Counting;
    w.ended = s.ReadAll(20000);
    w.requests = gRequests;
    w.hostReads = static_cast<uint64_t>(s.counts.reads);
    for (const auto &e : s.recorder.events)
        if (e.routine == HGF_SORTN_SECTION_START) ++w.sections;
    return w;
}

Bytes Mutate(const Bytes &in, std::mt19937 &random) {
    static const uint16_t kWords[] = {0,      1,      10,     30,     33,     34,     50,
                                      300,    404,    513,    516,    517,    600,    612,
                                      616,    0x0266, 0x1020, 0x1050, 0x1060, 0x1090, 0x10A0,
                                      0x10B0, 0x1FFF, 0x0610, 0x0612, 0x020D, 20,     19,
                                      16,     0x7FFF, 0x8000, 0xFFFF};
    Bytes out = in;
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % std::max<size_t>(n, 1)); };
    const int edits = 1 + static_cast<int>(random() % 4);
    for (int e = 0; e < edits && !out.empty(); ++e) {
        switch (random() % 4) {
            case 0:  // a byte flipped
                out[pick(out.size())] ^= static_cast<uint8_t>(1 + random() % 255);
                break;
            case 1:  // cut short
                out.resize(pick(out.size()));
                break;
            default: {  // a record type or length written over the data
                const size_t at = pick(out.size() - 1) & ~size_t{1};
                const uint16_t w = kWords[pick(std::size(kWords))];
                if (at + 1 < out.size()) {
                    out[at] = static_cast<uint8_t>(w);
                    out[at + 1] = static_cast<uint8_t>(w >> 8);
                }
                break;
            }
        }
    }
    return out;
}

TEST(RobustWorkBound, ByteRequestsStayLinearInTheSize) {
    const auto dir = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() /
                     "examples";
    std::map<std::string, Bytes> folder;
    std::vector<std::string> names;
    size_t largest = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() == ".md") continue;
        folder[entry.path().filename().string()] = ReadFile(entry.path());
        largest = std::max(largest, folder[entry.path().filename().string()].size());
        if (entry.path().extension() != ".pal") names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    ASSERT_FALSE(names.empty());
    std::mt19937 random(9);
    double worst = 0, worstReads = 0;
    for (const auto &name : names) {
        const Bytes &original = folder.at(name);
        for (int m = 0; m <= 300; ++m) {
            const Bytes file = m == 0 ? original : Mutate(original, random);
            const Work w = Measure(file, folder);
            SCOPED_TRACE(name + " mutation " + std::to_string(m));
            EXPECT_TRUE(w.ended) << "the read did not end";
            const uint64_t bytes = file.size() + w.sections * largest;
            const uint64_t bound = 8 * bytes + 4 * 65536 * (w.sections + 1);
            EXPECT_LE(w.requests, bound);
            const uint64_t readBound = w.requests + 2 * (file.size() + 65536) * (w.sections + 1);
            EXPECT_LE(w.hostReads, readBound);
            worst = std::max(worst, static_cast<double>(w.requests) / static_cast<double>(bound));
            worstReads = std::max(worstReads, static_cast<double>(w.hostReads) /
                                                  static_cast<double>(readBound));
        }
    }
    std::printf("largest share of the bounds used: requests %.3f, host reads %.3f\n", worst,
                worstReads);
}

}  // namespace
