// Peak resident memory of reading a file through the filter, each size in a
// child process of its own so that one measurement cannot mask another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/corpus.h"

namespace hgfbench {

struct PeakMemory {
    Corpus corpus = Corpus::kPoints3;
    size_t megabytes = 0;
    uint64_t fileBytes = 0;
    uint64_t items = 0;
    // Resident memory once the file is in memory, just before the read.
    uint64_t residentBeforeKb = 0;
    // Peak resident memory from then until the read has ended.
    uint64_t peakDuringKb = 0;
    // Peak of the whole child process (getrusage), file generation included.
    uint64_t processPeakKb = 0;
    bool resetWorked = false;  // the peak could be reset before the read
    bool ok = false;
    std::string error;

    // What reading added on top of the file in memory.
    int64_t GrowthKb() const {
        return static_cast<int64_t>(peakDuringKb) - static_cast<int64_t>(residentBeforeKb);
    }
};

// Forks one child per size; each generates the corpus, resets the kernel's
// peak mark, reads the whole file with the filter and reports back.
PeakMemory MeasurePeakMemory(Corpus corpus, size_t megabytes);

}  // namespace hgfbench
