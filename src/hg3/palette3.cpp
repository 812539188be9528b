// The palette of a version 3.x chart: the file its palette reference
// record names, found by a search of the chart's records.
#include "hg3/palette3.h"

#include <cstring>

#include "draw/palette.h"
#include "base/formats.h"
#include "base/host_calls.h"
#include "input/sibling.h"
#include "input/stored_name.h"
#include "base/reader.h"

namespace hgf {

namespace {

constexpr uint16_t kSubTypePalette = 2;

constexpr uint16_t kPaletteEntry = 0x0610;
constexpr uint16_t kPaletteBackground = 0x0612;
constexpr uint16_t kPaletteSkip2 = 0x060F;
constexpr uint16_t kPaletteEnd = 0x020D;
constexpr uint16_t kPaletteEnd2 = 0x0001;

constexpr uint32_t kPaletteFileStart = 4;

// Sequential access to a palette file through 1024-byte blocks held in the
// work area.  Every field is read through Byte(), which answers false past
// the bytes the host actually delivered, so no record can be read beyond
// the data held, wherever block boundaries fall.
class PaletteFile {
public:
    PaletteFile(HostStream *host, uint8_t *block) : host_(host), block_(block) {}

    bool Byte(uint32_t position, uint8_t &out) {
        if (!Holds(position)) {
            // A short block is the file's last: nothing lies after it.
            const bool pastLast = loaded_ && fill_ < kBlockSize && position >= start_;
            if (!pastLast && (failed_ || !Load(position - position % kBlockSize))) return false;
            if (!Holds(position)) {
                // The host is asked once for the bytes after the last, and
                // has none, so that it learns the palette's data ran out.
                if (!failed_ && !endAsked_ && fill_ != 0) AskPastTheEnd();
                return false;
            }
        }
        out = block_[position - start_];
        return true;
    }

    bool Word(uint32_t position, uint16_t &out) {
        uint8_t low = 0, high = 0;
        if (position > UINT32_MAX - 1 || !Byte(position, low) ||
            !Byte(position + 1, high))
            return false;
        out = static_cast<uint16_t>(low | (high << 8));
        return true;
    }

private:
    void AskPastTheEnd() {
        endAsked_ = true;
        uint8_t none = 0;
        uint16_t fill = 0;
        if (SeekBlock(host_, start_ + fill_) == 0) ReadBlock(host_, &none, 1, &fill);
    }

    bool Holds(uint32_t position) const {
        return loaded_ && position >= start_ && position - start_ < fill_;
    }

    bool Load(uint32_t start) {
        uint16_t fill = 0;
        if (SeekBlock(host_, start) != 0 ||
            ReadBlock(host_, block_, kBlockSize, &fill) != 0) {
            failed_ = true;
            return false;
        }
        start_ = start;
        fill_ = fill;
        loaded_ = true;
        return true;
    }

    HostStream *host_;
    uint8_t *block_;
    uint32_t start_ = 0;
    uint16_t fill_ = 0;
    bool loaded_ = false;
    bool failed_ = false;
    bool endAsked_ = false;
};

void CountEntry(FilterProc &proc) {
    // The count saturates: colour references are reduced modulo it.
    if (proc.paletteCount < 0xFFFF) ++proc.paletteCount;
}

void ReadPaletteFile(FilterProc &proc, StreamBuffer &sibling) {
    proc.header.backgroundColour = 0;
    PaletteFile file(sibling.host, proc.work);
    CallPaletteStart(proc);
    uint32_t p = kPaletteFileStart;
    for (;;) {
        uint16_t type = 0, length = 0;
        if (p > UINT32_MAX - 4 || !file.Word(p, type) || !file.Word(p + 2, length))
            break;
        const uint32_t body = p + 4;
        if (type == kPaletteEnd || type == kPaletteEnd2) break;
        uint32_t advance = length;
        if (type == kPaletteEntry) {
            uint8_t rgb[3];
            if (!file.Byte(body + 3, rgb[0]) || !file.Byte(body + 4, rgb[1]) ||
                !file.Byte(body + 5, rgb[2]))
                break;
            CallPaletteEntry(proc, rgb[0], rgb[1], rgb[2]);
            CountEntry(proc);
            advance = 6;
        } else if (type == kPaletteBackground) {
            uint8_t form = 0, rgb[3];
            if (file.Byte(body + 1, form) && form == 1 &&
                file.Byte(body + 4, rgb[0]) && file.Byte(body + 5, rgb[1]) &&
                file.Byte(body + 6, rgb[2]))
                proc.header.backgroundColour = HGF_RGB(rgb[0], rgb[1], rgb[2]);
        } else if (type == kPaletteSkip2) {
            advance = 2;
        }
        if (body > UINT32_MAX - advance) break;
        p = body + advance;
    }
    if (proc.paletteCount == 0) SendDefaultPalette(proc);
    CallPaletteEnd(proc);
}

// Reads the palette file name into the work area (cut to fit, always
// terminated).
StoredName ReadPaletteName(FilterProc &proc) {
    return ReadStoredName([&proc] { return ReadByteOrEnd(proc); },
                          reinterpret_cast<char *>(proc.work), kWorkSize);
}

// Everything up to and including the last backslash or colon goes.
const char *WithoutDirectory(const char *name) {
    const char *bare = name;
    for (const char *c = name; *c != '\0'; ++c) {
        if (*c == '\\' || *c == ':') bare = c + 1;
    }
    return bare;
}

// Searches the chart's records for the palette reference; answers when the
// search has sent a palette.
void SearchPalette(FilterProc &proc) {
    for (;;) {
        uint8_t scratch[4];
        const Frame head = EnterFrame(proc, 4, scratch);
        const uint16_t type = head.Word(0);
        const uint16_t length = head.Word(2);
        // Only the end of the data ends the search: a stored type 65535 is
        // passed over by its length like any other record.
        if ((type == kEndOfData && head.held < 2) || type == kRecordEnd) {
            // The chart ended without a palette reference.
            SendBuiltInPalette(proc);
            return;
        }
        if (type != kRecordReference) {
            SkipBytes(length, proc);
            continue;
        }
        const uint16_t subType = ReadWord(proc);
        if (subType != kSubTypePalette) {
            SkipBytes(static_cast<int32_t>(length) - 2, proc);
            continue;
        }
        ReadWord(proc);
        const StoredName stored = ReadPaletteName(proc);
        const int32_t rest = static_cast<int16_t>(length) -
                             static_cast<int16_t>(stored.consumed + 4);
        if (rest > 0) DiscardBytes(proc, static_cast<uint64_t>(rest));
        // A name longer than the work area, or cut by the end of the data,
        // opens nothing: the part read could name another file.
        const char *name = WithoutDirectory(reinterpret_cast<const char *>(proc.work));
        StreamBuffer *sibling =
            stored.fits && !stored.cut ? OpenSibling(proc.stream, name) : nullptr;
        if (sibling == nullptr) {
            SendBuiltInPalette(proc);
            return;
        }
        ReadPaletteFile(proc, *sibling);
        CloseSibling(sibling);
        return;
    }
}

}  // namespace

void ReadChartPalette(FilterProc &proc) {
    // The search reads ahead in the chart's records; they go on from here.
    const ChartPlace place = proc.format->place(proc);
    proc.paletteCount = 0;
    SearchPalette(proc);
    proc.format->backTo(proc, place);
}

}  // namespace hgf
