// FilterLibrary: the filter loaded with dlopen.
//
// The only symbol looked up by name is VwGetRtns; every other entry point is
// taken from the routine table it fills, exactly as any host of the filter
// does.  The library stays loaded for the life of the FilterLibrary object.
#pragma once

#include <string>
#include <vector>

#include "hgfilter/hgfilter.h"

namespace hgfhost {

// The entry points of the routine table, cast back to their true types.
struct FilterEntries {
    VwStreamOpenFn streamOpen = nullptr;        // 0
    VwStreamCallFn streamSection = nullptr;     // 1
    VwStreamCallFn streamRead = nullptr;        // 2
    VwStreamCallFn streamTell = nullptr;        // 3
    VwStreamCallFn streamSeek = nullptr;        // 4
    VwGetInfoFn getInfo = nullptr;              // 5
    VwGetDataFn getData = nullptr;              // 6
    VwSetDataFn setData = nullptr;              // 7
    VwLocalUpFn localUp = nullptr;              // 8
    VwLocalDownFn localDown = nullptr;          // 9
    VwAllocProcFn allocProc = nullptr;          // 10
    VwFreeProcFn freeProc = nullptr;            // 11
    VwSetUserFn setUser = nullptr;              // 12
    VwSetSoRtnFn setSoRtn = nullptr;            // 13
    VwStreamVoidFn streamClose = nullptr;       // 14
    VwStreamVoidFn streamReadRecord = nullptr;  // 17
    VwStreamVoidFn doSpecial = nullptr;         // 18
};

class FilterLibrary {
public:
    // The file name looked for next to the executable.
    static constexpr const char *kFileName = "libhgfilter.so";
    // The environment variable that names the library.
    static constexpr const char *kEnvironmentVariable = "HGFILTER_LIB";

    // Loads the filter.  With a non-empty explicitPath only that file is
    // tried; otherwise the file named by HGFILTER_LIB when it is set (and
    // only that file); otherwise the places of candidatePaths() in order.
    // Throws HostError naming every path tried and dlerror()'s reason.
    static FilterLibrary load(const std::string &explicitPath = {});

    // Loads exactly this file.  Throws HostError naming the path.
    static FilterLibrary loadFrom(const std::string &path);

    // A filter linked into the executable (fuzzers, benchmarks): the same
    // routine table, taken from its VwGetRtns.  name stands in for the path.
    static FilterLibrary linked(VwGetRtnsFn getRtns,
                                const std::string &name = "(linked filter)");

    // Where load() looks when neither a path nor HGFILTER_LIB is given:
    // the executable's own folder (from /proc/self/exe), ../lib relative to
    // it, the folder above it (the build tree: cli/hgfilter next to
    // libhgfilter.so), the library folder of an install that holds the
    // executable (bin/../lib/libhgfilter.so.0, whatever the prefix), the
    // filter installed under the prefix this host library was configured
    // for, and the build tree this host library was built in.
    static std::vector<std::string> candidatePaths();

    FilterLibrary(FilterLibrary &&other) noexcept;
    FilterLibrary &operator=(FilterLibrary &&other) noexcept;
    FilterLibrary(const FilterLibrary &) = delete;
    FilterLibrary &operator=(const FilterLibrary &) = delete;
    ~FilterLibrary();

    // The path the library was loaded from.
    const std::string &path() const { return path_; }
    // The typed entry points.
    const FilterEntries &vw() const { return entries_; }
    // VwGetRtns itself, for callers that inspect the raw table.
    VwGetRtnsFn getRtns() const { return getRtns_; }

    // VwGetInfo queries 8 and 9: the filter's build date and time.
    std::string buildDate() const;
    std::string buildTime() const;

private:
    FilterLibrary() = default;
    void fillEntries();

    void *handle_ = nullptr;
    std::string path_;
    VwGetRtnsFn getRtns_ = nullptr;
    FilterEntries entries_;
};

}  // namespace hgfhost
