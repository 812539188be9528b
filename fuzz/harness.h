// What the three fuzz harnesses share: the filter linked into the program,
// the control bytes at the head of every input, a sink that checks every
// routine call, and the driver that reads a file as a host would while
// bounding its own work.
//
// Reaching a bound is a finding: Finding() prints what was exceeded and
// aborts, so libFuzzer (or the replay test) reports the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfhost/stream.h"

namespace hgfz {

using Bytes = std::vector<uint8_t>;

// The filter of this program, taken from its own VwGetRtns.
const hgfhost::FilterLibrary &Filter();

[[noreturn]] void Finding(const std::string &what);

// The first kControlSize bytes of every input (missing bytes count as 0).
//
//   0  answers to break 10, one bit per break in turn (bit 0 first,
//      repeating): 1 answers non-zero, so the read returns and resumes
//   1  answers to breaks 2 and 3, likewise
//   2  the read call after which a position is saved (0: never)
//   3  read calls between that save and each return to it (0: never)
//   4  bits 0-1: returns to the saved position at most; bits 2-3: read
//      calls made after the data ended; bit 4: save right after the first
//      section start as well; bit 5: a zero answer is sent as 0x10000
//      (only the low 16 bits count); bit 6: return once more after the
//      data ended
//   5  harness specific (the palette harness: the chart that names the
//      palette)
//   6  when not 0: the host call (read, seek, tell, open) of that number,
//      counted from 1, fails
//   7  not used yet; keep 0
constexpr size_t kControlSize = 8;

struct Controls {
    uint8_t byte[kControlSize] = {};
};

// Takes the control bytes off the front of the input.
Controls TakeControls(const uint8_t *&data, size_t &size);
Bytes ToBytes(const Controls &controls);

// The files of the presentation harness: segment 0 is the file the host
// opens, segments 1 to 8 the files named F1 to F8 beside it.  Segments are
// separated by kSeparator.
inline constexpr std::string_view kSeparator = "\xF5\xF5" "FILE";
std::vector<Bytes> SplitSegments(const uint8_t *data, size_t size, size_t most);
Bytes JoinSegments(const std::vector<Bytes> &segments);
std::string SiblingName(size_t index);  // "F1" ... "F8"

struct DriveLimits {
    // Work allowed for files of this many bytes in all (the file read and
    // every file beside it): see Drive().
    size_t totalBytes = 0;
};

// Opens the stream's file, then starts sections and reads until break 2,
// as the control bytes say.  Every call must leave no sibling stream open;
// every read call must stay within its bounds:
//   sections            at most (returns + 1) * (totalBytes / 4 + 8)
//   read calls/section  at most (returns + 1) * (totalBytes / 2 + 64)
//   routine calls/call  at most 64 * (totalBytes + 65536)
//   byte requests/call  at most 8 * totalBytes + 4 * 65536 + 4096, counted
//                       both at the filter's byte getter and as host reads
// Each read call that returns consumed at least one record of at least 4
// bytes, so an input that needs more sections or reads is spinning.  The
// byte requests of one call are what the data holds (read again at most a
// few times: the header, the palette search, the records) plus a constant
// for the few record lengths that may be walked past the end of the data,
// each at most 65535 bytes.
void Drive(std::unique_ptr<hgfhost::Stream> stream, const Controls &controls,
           const DriveLimits &limits);

}  // namespace hgfz
