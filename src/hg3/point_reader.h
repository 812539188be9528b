// The reader of point lists: words and points through frames that stop at
// the end of the data, so that the point lists can stop reading there.
#pragma once

#include <cstdint>

#include "base/filter_proc.h"
#include "base/reader.h"

namespace hgf {

class PointReader {
public:
    explicit PointReader(FilterProc &proc) : proc_(proc) {}

    // The next little-endian word, every byte past the end 0xFF.
    uint16_t Word() {
        uint8_t scratch[2];
        return Enter(2, scratch).Word(0);
    }
    HgfPoint Next() {
        HgfPoint p;
        Take(&p, 1);
        return p;
    }
    // The next `n` points (at most a point buffer's worth) into `out`.
    void Take(HgfPoint *out, uint32_t n) {
        uint8_t scratch[4 * kPointSlots];
        PointsOf(Enter(4 * n, scratch), out, n);
    }
    // The data ended: every further word is 0xFFFF and costs nothing.
    bool Ended() const { return ended_; }

private:
    Frame Enter(uint32_t n, uint8_t *scratch) {
        if (ended_) {
            for (uint32_t i = 0; i < n; ++i) scratch[i] = 0xFF;
            return {scratch, 0};
        }
        const Frame f = EnterFrame(proc_, n, scratch, FrameEnd::kStopAtEnd);
        ended_ = f.held < n;
        return f;
    }

    FilterProc &proc_;
    bool ended_ = false;
};

}  // namespace hgf
