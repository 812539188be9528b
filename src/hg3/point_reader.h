// The reader of point lists: words and points through the byte getter,
// noticing the end of the data so that the point lists can stop reading
// there.
#pragma once

#include <cstdint>

#include "filter/filter_proc.h"
#include "filter/reader.h"

namespace hgf {

class PointReader {
public:
    explicit PointReader(FilterProc &proc) : proc_(proc) {}

    // The next little-endian word, every byte past the end 0xFF.  Both
    // bytes come straight from the window when it holds them, as ReadWord
    // takes them: bytes in the window are data, never the end.
    uint16_t Word() {
        if (const uint8_t *at = ended_ ? nullptr : TakeFromWindow(proc_, 2))
            return static_cast<uint16_t>(at[0] | (at[1] << 8));
        uint8_t b[2] = {0xFF, 0xFF};
        for (uint8_t &byte : b) {
            if (ended_) break;
            const uint16_t v = proc_.source.next(proc_);
            if (v == kEndOfData) {
                ended_ = true;
                break;
            }
            byte = static_cast<uint8_t>(v);
        }
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    HgfPoint Next() {
        if (const uint8_t *at = ended_ ? nullptr : TakeFromWindow(proc_, 4))
            return {static_cast<int16_t>(at[0] | (at[1] << 8)),
                    static_cast<int16_t>(at[2] | (at[3] << 8))};
        const auto x = static_cast<int16_t>(Word());
        const auto y = static_cast<int16_t>(Word());
        return {x, y};
    }
    // The next `n` points into `out`, as n calls of Next give them: all at
    // once from the window when it holds them.
    void Take(HgfPoint *out, uint32_t n) {
        if (const uint8_t *at = ended_ ? nullptr : TakeFromWindow(proc_, 4 * n)) {
            for (uint32_t i = 0; i < n; ++i, at += 4)
                out[i] = {static_cast<int16_t>(at[0] | (at[1] << 8)),
                          static_cast<int16_t>(at[2] | (at[3] << 8))};
            return;
        }
        for (uint32_t i = 0; i < n; ++i) out[i] = Next();
    }
    // The data ended: every further word is 0xFFFF and costs nothing.
    bool Ended() const { return ended_; }

private:
    FilterProc &proc_;
    bool ended_ = false;
};

}  // namespace hgf
