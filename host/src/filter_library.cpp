/*
 * Finds, loads and owns the filter shared library, or wraps one already linked into the program,
 * and turns its routine table into typed function pointers. load settles on a path and hands it to
 * loadFrom; loadFrom and linked both end in fillEntries, so an object reaches the caller only with
 * a checked table. Moving an object hands over the library handle, and whichever object holds it
 * last closes it. Failures to find, load or check the library are thrown as HostError.
 */
#include "hgfhost/filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "hgfhost/error.h"

namespace hgfhost {

namespace {

// readlink writes no terminating zero, so its count sets the string's length. A failed call gives
// an empty string, and so does a program in the root folder: for "/app" the slash is at 0 and
// nothing stands before it.
std::string executableFolder() {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    std::string path(buffer, static_cast<size_t>(n));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

template <typename Fn>
Fn entry(const VwRtn *table, int index) {
    return reinterpret_cast<Fn>(table[index]);
}

}  // namespace

// The order is the search order, since load returns the first candidate that loads. For a program
// in /opt/x/bin the folders are /opt/x/bin, /opt/x/bin/../lib and /opt/x/bin/.., then those set at
// build time.
std::vector<std::string> FilterLibrary::candidatePaths() {
    std::vector<std::string> paths;
    std::string folder = executableFolder();
    if (!folder.empty()) {
        paths.push_back(folder + "/" + kFileName);
        paths.push_back(folder + "/../lib/" + kFileName);
        paths.push_back(folder + "/../" + kFileName);
#ifdef HGFHOST_RELATIVE_LIBDIR
        paths.push_back(folder + "/../" HGFHOST_RELATIVE_LIBDIR "/" HGFHOST_FILTER_SONAME);
#endif
    }
#ifdef HGFHOST_INSTALLED_FILTER
    paths.emplace_back(HGFHOST_INSTALLED_FILTER);
#endif
#ifdef HGFHOST_BUILD_TREE_FILTER
    paths.emplace_back(HGFHOST_BUILD_TREE_FILTER);
#endif
    return paths;
}

FilterLibrary FilterLibrary::load(const std::string &explicitPath) {
    // An explicit path or a non-empty environment variable is final: when it fails, the error goes
    // to the caller and no other place is searched.
    if (!explicitPath.empty()) return loadFrom(explicitPath);
    if (const char *fromEnvironment = std::getenv(kEnvironmentVariable);
        fromEnvironment != nullptr && *fromEnvironment != '\0') {
        try {
            return loadFrom(fromEnvironment);
        } catch (const HostError &error) {
            throw HostError(std::string(error.what()) + " (named by " + kEnvironmentVariable +
                            ")");
        }
    }
    std::string tried;
    for (const std::string &path : candidatePaths()) {
        if (::access(path.c_str(), F_OK) != 0) {
            tried += "\n  " + path + ": no such file";
            continue;
        }
        // A file that exists but does not load is noted and the search goes on; the notes appear
        // only if every candidate fails.
        try {
            return loadFrom(path);
        } catch (const HostError &error) {
            tried += "\n  " + std::string(error.what());
        }
    }
    throw HostError(std::string("cannot find the filter library ") + kFileName +
                    " (set " + kEnvironmentVariable + " or pass its path); tried:" + tried);
}

FilterLibrary FilterLibrary::loadFrom(const std::string &path) {
    FilterLibrary library;
    library.path_ = path;
    ::dlerror();
    // The handle goes straight into the object, so its destructor closes the library if a later
    // step throws. RTLD_NOW makes unresolved symbols fail here instead of at a later call.
    library.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library.handle_ == nullptr) {
        const char *reason = ::dlerror();
        throw HostError(path + ": cannot load: " + (reason != nullptr ? reason : "unknown error"));
    }
    ::dlerror();
    void *symbol = ::dlsym(library.handle_, "VwGetRtns");
    if (symbol == nullptr) {
        const char *reason = ::dlerror();
        throw HostError(path + ": no VwGetRtns: " + (reason != nullptr ? reason : "null symbol"));
    }
    library.getRtns_ = reinterpret_cast<VwGetRtnsFn>(symbol);
    library.fillEntries();
    return library;
}

// No handle is stored, so the destructor has no library to close.
FilterLibrary FilterLibrary::linked(VwGetRtnsFn getRtns, const std::string &name) {
    if (getRtns == nullptr) throw HostError(name + ": no VwGetRtns");
    FilterLibrary library;
    library.path_ = name;
    library.getRtns_ = getRtns;
    library.fillEntries();
    return library;
}

void FilterLibrary::fillEntries() {
    const std::string &path = path_;
    // Starting from nulls shows which slots the routine left unwritten. Entries 15 and 16 may stay
    // null; a gap elsewhere throws before any typed pointer is set.
    VwRtn table[HGF_RTN_TABLE_SIZE] = {};
    getRtns_(table, HGF_RTN_TABLE_SIZE);
    for (int i = 0; i < HGF_RTN_TABLE_SIZE; ++i) {
        if (i == 15 || i == 16) continue;
        if (table[i] == nullptr)
            throw HostError(path + ": VwGetRtns left entry " + std::to_string(i) + " empty");
    }
    FilterEntries &e = entries_;
    e.streamOpen = entry<VwStreamOpenFn>(table, HGF_RTN_STREAM_OPEN);
    e.streamSection = entry<VwStreamCallFn>(table, HGF_RTN_STREAM_SECTION);
    e.streamRead = entry<VwStreamCallFn>(table, HGF_RTN_STREAM_READ);
    e.streamTell = entry<VwStreamCallFn>(table, HGF_RTN_STREAM_TELL);
    e.streamSeek = entry<VwStreamCallFn>(table, HGF_RTN_STREAM_SEEK);
    e.getInfo = entry<VwGetInfoFn>(table, HGF_RTN_GET_INFO);
    e.getData = entry<VwGetDataFn>(table, HGF_RTN_GET_DATA);
    e.setData = entry<VwSetDataFn>(table, HGF_RTN_SET_DATA);
    e.localUp = entry<VwLocalUpFn>(table, HGF_RTN_LOCAL_UP);
    e.localDown = entry<VwLocalDownFn>(table, HGF_RTN_LOCAL_DOWN);
    e.allocProc = entry<VwAllocProcFn>(table, HGF_RTN_ALLOC_PROC);
    e.freeProc = entry<VwFreeProcFn>(table, HGF_RTN_FREE_PROC);
    e.setUser = entry<VwSetUserFn>(table, HGF_RTN_SET_USER);
    e.setSoRtn = entry<VwSetSoRtnFn>(table, HGF_RTN_SET_SORTN);
    e.streamClose = entry<VwStreamVoidFn>(table, HGF_RTN_STREAM_CLOSE);
    e.streamReadRecord = entry<VwStreamVoidFn>(table, HGF_RTN_STREAM_READ_RECORD);
    e.doSpecial = entry<VwStreamVoidFn>(table, HGF_RTN_DO_SPECIAL);
}

// The source's handle becomes null, so the library is closed once, and its entries are reset, so
// it must not be queried afterwards.
FilterLibrary::FilterLibrary(FilterLibrary &&other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      path_(std::move(other.path_)),
      getRtns_(std::exchange(other.getRtns_, nullptr)),
      entries_(std::exchange(other.entries_, FilterEntries{})) {}

FilterLibrary &FilterLibrary::operator=(FilterLibrary &&other) noexcept {
    // Without this test a self-move would close the library and then keep the closed handle.
    if (this != &other) {
        if (handle_ != nullptr) ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        path_ = std::move(other.path_);
        getRtns_ = std::exchange(other.getRtns_, nullptr);
        entries_ = std::exchange(other.entries_, FilterEntries{});
    }
    return *this;
}

// Function pointers copied out of entries_ must not be called after this.
FilterLibrary::~FilterLibrary() {
    if (handle_ != nullptr) ::dlclose(handle_);
}

// Any answer but 1 gives an empty string. strnlen bounds the text when no zero ends it.
std::string FilterLibrary::buildDate() const {
    char answer[16] = {};
    if (entries_.getInfo(answer, 8) != 1) return {};
    return std::string(answer, strnlen(answer, 12));
}

std::string FilterLibrary::buildTime() const {
    char answer[16] = {};
    if (entries_.getInfo(answer, 9) != 1) return {};
    return std::string(answer, strnlen(answer, 9));
}

}  // namespace hgfhost
