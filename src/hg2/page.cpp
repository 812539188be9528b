// The header records of version 2.x charts: the page record (their
// extents) and record 30 (whether bullets are drawn).
#include "hg2/chart2.h"
#include "base/reader.h"

namespace hgf {

namespace {

constexpr int32_t kPageLong = 13925;
constexpr int32_t kPageShort = 10760;

}  // namespace

// The page record of a 2.x chart: the page's far corner is scaled by the
// size word, the origin as stored.
void ReadPageRecord(uint16_t, FilterProc &proc) {
    const auto orientation = static_cast<int8_t>(ReadByte(proc));
    SkipBytes(14, proc);
    const uint16_t size = ReadWord(proc);
    const int32_t q = size / 50;
    proc.header.left = ReadI16(proc);
    proc.header.bottom = ReadI16(proc);
    const int32_t width = orientation != 0 ? kPageShort : kPageLong;
    const int32_t height = orientation != 0 ? kPageLong : kPageShort;
    // |left + width| * q stays below 2^31: both factors fit in 17 bits.
    const int32_t right = (proc.header.left + width) * q / 100;
    const int32_t top = (proc.header.bottom + height) * q / 100;
    proc.header.right = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(right)));
    proc.header.top = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(top)));
    proc.save.textX = proc.header.left;
    proc.save.textY = proc.header.top;
}

// Record 30: two words, kept for the text lines' bullets.
void ReadRecord30(uint16_t, FilterProc &proc) {
    uint8_t scratch[4];
    const Frame words = EnterFrame(proc, 4, scratch);
    proc.record30[0] = words.Word(0);
    proc.record30[1] = words.Word(2);
}

}  // namespace hgf
