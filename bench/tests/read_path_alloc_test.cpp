// The read path allocates nothing: VwStreamSection, VwStreamRead and
// VwStreamSeek on charts opened directly make no heap allocation at all, and
// on presentations (and charts that name a palette file) exactly one per
// file opened by name (its read buffer), freed before the call returns.
//
// This executable replaces the process's heap functions to count calls.
// Counting is switched on only around the filter's entry points, so that
// the test framework's own allocations do not count; the host of
// support/counting_host.h allocates nothing while the filter runs.  Under
// AddressSanitizer the sanitizer's allocation hooks count instead, since the
// sanitizer owns malloc there.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include "support/corpus.h"
#include "support/counting_host.h"

#if defined(__SANITIZE_ADDRESS__)
#define HGF_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HGF_TEST_ASAN 1
#endif
#endif

// ---- Counting heap ----------------------------------------------------------

namespace {

struct HeapCounts {
    uint64_t allocations;
    uint64_t frees;
    int64_t liveBytes;
};

// Trivial thread-locals: no constructor, so touching them from inside
// malloc never allocates.
thread_local bool tCounting;
thread_local HeapCounts tHeap;

}  // namespace

#if defined(HGF_TEST_ASAN)
#include <sanitizer/allocator_interface.h>

namespace {

void OnMalloc(const volatile void *, size_t size) {
    if (!tCounting) return;
    ++tHeap.allocations;
    tHeap.liveBytes += static_cast<int64_t>(size);
}

void OnFree(const volatile void *pointer) {
    if (!tCounting || pointer == nullptr) return;
    ++tHeap.frees;
    tHeap.liveBytes -= static_cast<int64_t>(
        __sanitizer_get_allocated_size(const_cast<const void *>(pointer)));
}

const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);

}  // namespace

#else

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *pointer, size_t size);
void __libc_free(void *pointer);
}

namespace {

void NoteAllocation(void *pointer) {
    if (!tCounting || pointer == nullptr) return;
    ++tHeap.allocations;
    tHeap.liveBytes += static_cast<int64_t>(malloc_usable_size(pointer));
}

void NoteFree(void *pointer) {
    if (!tCounting || pointer == nullptr) return;
    ++tHeap.frees;
    tHeap.liveBytes -= static_cast<int64_t>(malloc_usable_size(pointer));
}

const int kHooksInstalled = 1;

}  // namespace

extern "C" {

void *malloc(size_t size) noexcept {
    void *p = __libc_malloc(size);
    NoteAllocation(p);
    return p;
}

void *calloc(size_t count, size_t size) noexcept {
    void *p = __libc_calloc(count, size);
    NoteAllocation(p);
    return p;
}

void *realloc(void *pointer, size_t size) noexcept {
    NoteFree(pointer);
    void *p = __libc_realloc(pointer, size);
    NoteAllocation(p);
    return p;
}

void free(void *pointer) noexcept {
    NoteFree(pointer);
    __libc_free(pointer);
}

}  // extern "C"

void *operator new(size_t size) {
    void *p = malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void *operator new[](size_t size) { return operator new(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return malloc(size == 0 ? 1 : size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return malloc(size == 0 ? 1 : size); }
void operator delete(void *pointer) noexcept { free(pointer); }
void operator delete[](void *pointer) noexcept { free(pointer); }
void operator delete(void *pointer, size_t) noexcept { free(pointer); }
void operator delete[](void *pointer, size_t) noexcept { free(pointer); }
void operator delete(void *pointer, const std::nothrow_t &) noexcept { free(pointer); }
void operator delete[](void *pointer, const std::nothrow_t &) noexcept { free(pointer); }

#endif

namespace {

using hgfbench::Counts;
using hgfbench::Instance;
using hgfbench::MemoryHost;
using hgfbench::NamedFile;

// What one entry point call did on the heap and at the host.
struct CallHeap {
    uint64_t allocations = 0;
    uint64_t frees = 0;
    int64_t liveBytes = 0;
    uint64_t opened = 0;       // files the host opened for the filter
    size_t stillOpen = 0;      // of them, not closed when the call returned
};

CallHeap Measure(MemoryHost &host, const std::function<void()> &call) {
    const uint64_t openedBefore = host.calls.opened;
    tHeap = HeapCounts{};
    tCounting = true;
    call();
    tCounting = false;
    CallHeap heap;
    heap.allocations = tHeap.allocations;
    heap.frees = tHeap.frees;
    heap.liveBytes = tHeap.liveBytes;
    heap.opened = host.calls.opened - openedBefore;
    heap.stillOpen = host.OpenSiblings();
    return heap;
}

// Totals over every call of one entry point.
struct Totals {
    uint64_t calls = 0;
    uint64_t allocations = 0;
    uint64_t opened = 0;
    uint64_t unbalancedCalls = 0;  // frees differ from allocations, or bytes left
    uint64_t overAllocatingCalls = 0;  // more allocations than files opened
    uint64_t leftOpenCalls = 0;

    void Add(const CallHeap &h) {
        ++calls;
        allocations += h.allocations;
        opened += h.opened;
        if (h.frees != h.allocations || h.liveBytes != 0) ++unbalancedCalls;
        if (h.allocations > h.opened) ++overAllocatingCalls;
        if (h.stillOpen != 0) ++leftOpenCalls;
    }
};

struct ReadTotals {
    Totals section;
    Totals read;
    Totals seek;
    bool finished = false;
};

// The whole protocol, every section and read call measured; with
// `seekEvery` > 0 a position is saved at every seekEvery-th read call and
// returned to after the next one (measured as a seek), so that one unit of
// drawing is read twice.
ReadTotals ReadMeasured(const std::vector<uint8_t> &root, const std::vector<NamedFile> &siblings,
                        int32_t breakAnswer, int seekEvery = 0) {
    ReadTotals totals;
    const hgfhost::FilterEntries &vw = hgfbench::LinkedFilter();
    MemoryHost host(&siblings);
    Counts counts;
    counts.breakCheckAnswer = breakAnswer;
    Instance instance(vw, host.Root(root.data(), root.size()), counts);
    if (!instance.Ready() || instance.Open() != HGF_OK) return totals;
    totals.section.Add(Measure(host, [&] { instance.Section(); }));
    StreamSaveData saved{};
    bool returnPending = false;
    for (uint64_t reads = 1; reads < 1000000; ++reads) {
        const uint64_t ends = counts.dataEnds;
        const uint64_t sections = counts.sectionEnds;
        totals.read.Add(Measure(host, [&] { instance.Read(); }));
        if (counts.dataEnds != ends) {
            totals.finished = true;
            break;
        }
        if (counts.sectionEnds != sections) {
            totals.section.Add(Measure(host, [&] { instance.Section(); }));
            returnPending = false;
            continue;
        }
        if (returnPending) {
            totals.seek.Add(Measure(host, [&] { instance.Restore(saved); }));
            returnPending = false;
        } else if (seekEvery > 0 && reads % static_cast<uint64_t>(seekEvery) == 0) {
            saved = instance.Save();
            returnPending = true;
        }
    }
    return totals;
}

TEST(ReadPathAlloc, CountingSeesTheFiltersOwnAllocations) {
    ASSERT_EQ(kHooksInstalled, 1);
    const hgfhost::FilterEntries &vw = hgfbench::LinkedFilter();
    MemoryHost host;
    const std::vector<uint8_t> bytes = hgfbench::MakeRecords3(1000);
    void *proc = nullptr;
    void *handle = nullptr;
    CallHeap up = Measure(host, [&] {
        proc = vw.allocProc();
        vw.localUp(host.Root(bytes.data(), bytes.size()), &handle, proc);
    });
    EXPECT_EQ(up.allocations, 2u);  // the FilterProc and the read buffer
    ASSERT_NE(proc, nullptr);
    ASSERT_NE(handle, nullptr);
    CallHeap down = Measure(host, [&] {
        HostStream *stream = nullptr;
        vw.localDown(handle, &stream);
        vw.freeProc(proc);
    });
    EXPECT_EQ(down.frees, 2u);
    EXPECT_EQ(up.liveBytes + down.liveBytes, 0);
}

struct DirectCase {
    const char *name;
    std::function<std::vector<uint8_t>()> make;
};

void PrintTo(const DirectCase &c, std::ostream *out) { *out << c.name; }

class ChartsOpenedDirectly : public ::testing::TestWithParam<DirectCase> {};

TEST_P(ChartsOpenedDirectly, SectionReadAndSeekAllocateNothing) {
    const std::vector<uint8_t> bytes = GetParam().make();
    const std::vector<NamedFile> none;
    // Read on after every unit of drawing, and stop after each one, with a
    // return to a saved position every few calls.
    for (int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "one read call per section" : "a read call per unit");
        const ReadTotals t = ReadMeasured(bytes, none, answer, answer == 0 ? 0 : 7);
        ASSERT_TRUE(t.finished);
        EXPECT_GE(t.section.calls, 1u);
        EXPECT_EQ(t.section.allocations, 0u);
        EXPECT_EQ(t.read.allocations, 0u);
        EXPECT_EQ(t.seek.allocations, 0u);
        if (answer == 1) {
            EXPECT_GT(t.read.calls, 10u);
            EXPECT_GT(t.seek.calls, 1u);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Charts, ChartsOpenedDirectly,
    ::testing::Values(DirectCase{"points3", [] { return hgfbench::MakePoints3(200000); }},
                      DirectCase{"records3", [] { return hgfbench::MakeRecords3(200000); }},
                      DirectCase{"pictures2", [] { return hgfbench::MakePictures2(200000); }},
                      DirectCase{"multichart3", [] { return hgfbench::MakeMultiChart3(100000, 3); }}),
    [](const ::testing::TestParamInfo<DirectCase> &param) { return std::string(param.param.name); });

// Sibling files: every allocation is the read buffer of a file opened by
// name, freed (and the file closed) before the call returns.
void ExpectOnlySiblingBuffers(const Totals &t, const char *what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(t.allocations, t.opened);
    EXPECT_EQ(t.unbalancedCalls, 0u);
    EXPECT_EQ(t.overAllocatingCalls, 0u);
    EXPECT_EQ(t.leftOpenCalls, 0u);
}

TEST(ReadPathAlloc, ChartNamingAPaletteAllocatesOnlyForThePaletteFile) {
    const hgfbench::CorpusFiles files = hgfbench::MakePalettedChart3(100000);
    const ReadTotals t = ReadMeasured(files.root, files.siblings, 0);
    ASSERT_TRUE(t.finished);
    ExpectOnlySiblingBuffers(t.section, "sections");
    EXPECT_GE(t.section.opened, 1u);  // the palette file was opened
    EXPECT_EQ(t.read.allocations, 0u);
}

TEST(ReadPathAlloc, PresentationAllocatesOnlyWhatEachSiblingOpenNeeds) {
    const hgfbench::CorpusFiles files = hgfbench::MakePresentation(120000, 6);
    for (int32_t answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "one read call per section" : "a read call per unit");
        const ReadTotals t = ReadMeasured(files.root, files.siblings, answer, answer == 0 ? 0 : 5);
        ASSERT_TRUE(t.finished);
        EXPECT_EQ(t.section.calls, 6u);
        // Each 20 KB chart is read a 1 KB block at a time, each block a
        // file opened by name.
        EXPECT_GT(t.read.opened, 30u);
        ExpectOnlySiblingBuffers(t.section, "sections");
        ExpectOnlySiblingBuffers(t.read, "reads");
        ExpectOnlySiblingBuffers(t.seek, "seeks");
        if (answer == 1) {
            EXPECT_GT(t.seek.calls, 1u);
        }
    }
}

TEST(ReadPathAlloc, PresentationWithMissingChartsAllocatesNothingForThem) {
    hgfbench::CorpusFiles files = hgfbench::MakePresentation(40000, 4);
    // The second and fourth charts are gone: their opens fail.
    files.siblings.erase(files.siblings.begin() + 3);
    files.siblings.erase(files.siblings.begin() + 1);
    const ReadTotals t = ReadMeasured(files.root, files.siblings, 0);
    ASSERT_TRUE(t.finished);
    EXPECT_EQ(t.section.calls, 2u);
    ExpectOnlySiblingBuffers(t.section, "sections");
    ExpectOnlySiblingBuffers(t.read, "reads");
}

}  // namespace
