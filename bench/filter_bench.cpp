// hgf-bench: what the filter costs beside reading the bytes.
//
// For each synthetic corpus (bench/support/corpus.h) at 1, 8 and 64 MB,
// three measurements over the same bytes in the same run:
//   decode       the whole file through the filter, host routines that
//                only count (items/s, bytes/s);
//   bare_reader  every byte pulled with BufferGetByte in a plain loop over
//                the same in-memory stream: the floor of the filter's own
//                byte path;
//   memcpy       the bytes copied in 2 KB pieces, as the host's reads copy
//                them into the window: the machine's floor.
// Then returns to saved positions spread over a 64 MB chart, and the peak
// resident memory of reading 1 MB and 64 MB files (child processes).
// At the end a table gives the ratios and checks the stated bounds
// (kStatedRatios below, quoted in the README).
//
// Flags of its own (besides Google Benchmark's):
//   --hgf_sizes=1,8,64     sizes in MB
//   --hgf_no_memory        skip the peak memory children
//   --hgf_no_seek          skip the seek benchmarks
//   --hgf_paired_seconds=2 time spent on the paired rounds of each file
//   --hgf_check            only the paired rounds of the corpora with a
//                          stated bound, at each size; exits 1 when a bound
//                          does not hold (the CI check, see CheckStated)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/reader.h"
#include "base/filter_proc.h"
#include "peak_memory.h"
#include "support/corpus.h"

namespace {

using hgfbench::Corpus;
using hgfbench::CorpusFiles;

constexpr Corpus kCorpora[] = {Corpus::kPoints3, Corpus::kRecords3, Corpus::kRecords3NoPalette,
                               Corpus::kPictures2, Corpus::kPresentation};

// The bounds the README states for decode / bare reader, at every size.
// The ratios depend on the processor as well as on the code: the bare loop
// is one load and store of the window's count per byte, which some
// processors forward from store to load far faster than others, and a
// branch the decode misses costs more on some.  The record-heavy chart
// measured 1.45 where the bare loop ran at 1 GB/s, and 2.0 with the same
// record path where it runs at 2.4 GB/s, until its colour, style and
// pattern branches went (1.41 there).
struct StatedRatio {
    Corpus corpus;
    double most;
};
constexpr StatedRatio kStatedRatios[] = {
    {Corpus::kPoints3, 0.5}, {Corpus::kRecords3, 1.5}, {Corpus::kPresentation, 2.0}};

const StatedRatio *StatedFor(Corpus corpus) {
    for (const StatedRatio &s : kStatedRatios)
        if (s.corpus == corpus) return &s;
    return nullptr;
}

// ---- Files, generated when first needed; one corpus in memory at a time --

class CorpusCache {
public:
    const CorpusFiles &Get(Corpus corpus, size_t megabytes) {
        if (!files_ || corpus != corpus_ || megabytes != megabytes_) {
            files_.reset();
            files_ = std::make_unique<CorpusFiles>(hgfbench::MakeCorpus(corpus, megabytes << 20));
            corpus_ = corpus;
            megabytes_ = megabytes;
        }
        return *files_;
    }

private:
    std::unique_ptr<CorpusFiles> files_;
    Corpus corpus_ = Corpus::kPoints3;
    size_t megabytes_ = 0;
};

CorpusCache &Cache() {
    static CorpusCache cache;
    return cache;
}

std::string Label(const char *what, Corpus corpus, size_t megabytes) {
    return std::string(what) + "/" + hgfbench::CorpusName(corpus) + "/" +
           std::to_string(megabytes) + "MB";
}

// ---- The three measurements -------------------------------------------

void Decode(benchmark::State &state, Corpus corpus, size_t megabytes) {
    const CorpusFiles &files = Cache().Get(corpus, megabytes);
    hgfbench::MemoryHost host(&files.siblings);
    uint64_t items = 0;
    for (auto _ : state) {
        hgfbench::Counts counts;
        hgfbench::Instance instance(hgfbench::LinkedFilter(),
                                    host.Root(files.root.data(), files.root.size()), counts);
        if (!hgfbench::ReadAll(instance, counts)) {
            state.SkipWithError("the filter did not read the file to its end");
            return;
        }
        items = counts.Items();
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files.TotalBytes()));
    state.counters["items"] =
        benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["items_per_file"] = static_cast<double>(items);
}

uint32_t PullEveryByte(hgfbench::MemoryHost &host, const std::vector<uint8_t> &bytes) {
    hgf::StreamBuffer *buffer = hgf::BufferNew(host.Root(bytes.data(), bytes.size()));
    uint32_t sum = 0;
    if (buffer == nullptr) return 0;
    for (size_t i = 0; i < bytes.size(); ++i) sum += hgf::BufferGetByte(*buffer);
    hgf::BufferFree(buffer);
    return sum;
}

void BareReader(benchmark::State &state, Corpus corpus, size_t megabytes) {
    const CorpusFiles &files = Cache().Get(corpus, megabytes);
    hgfbench::MemoryHost host;
    for (auto _ : state) {
        uint32_t sum = PullEveryByte(host, files.root);
        for (const hgfbench::NamedFile &f : files.siblings) sum += PullEveryByte(host, f.bytes);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files.TotalBytes()));
}

uint32_t CopyInPieces(uint8_t *window, const std::vector<uint8_t> &bytes) {
    uint32_t sum = 0;
    for (size_t at = 0; at < bytes.size(); at += hgf::kWindowSize) {
        const size_t n = std::min<size_t>(hgf::kWindowSize, bytes.size() - at);
        std::memcpy(window, bytes.data() + at, n);
        benchmark::ClobberMemory();
        sum += window[0];
    }
    return sum;
}

void Memcpy(benchmark::State &state, Corpus corpus, size_t megabytes) {
    const CorpusFiles &files = Cache().Get(corpus, megabytes);
    alignas(64) static uint8_t window[hgf::kWindowSize];
    for (auto _ : state) {
        uint32_t sum = CopyInPieces(window, files.root);
        for (const hgfbench::NamedFile &f : files.siblings) sum += CopyInPieces(window, f.bytes);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(files.TotalBytes()));
}

// ---- Paired rounds: the ratios -----------------------------------------

// Ratios taken from separate benchmarks drift with whatever else the
// machine does between them.  Here each round times one pass of each of
// the three over the same bytes back to back, and the ratio of a round is
// taken within that round; the table shows the median over the rounds.
struct PairedRatios {
    double decodeOverBare = 0;
    double decodeOverMemcpy = 0;
    int rounds = 0;
};

template <typename F>
double TimeOnce(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

PairedRatios MeasurePaired(Corpus corpus, size_t megabytes, double budgetSeconds) {
    const CorpusFiles &files = Cache().Get(corpus, megabytes);
    hgfbench::MemoryHost host(&files.siblings);
    alignas(64) static uint8_t window[hgf::kWindowSize];
    std::vector<double> overBare;
    std::vector<double> overMemcpy;
    double spent = 0;
    uint32_t sink = 0;
    while ((spent < budgetSeconds || overBare.size() < 5) && overBare.size() < 1000) {
        const double copy = TimeOnce([&] {
            sink += CopyInPieces(window, files.root);
            for (const hgfbench::NamedFile &f : files.siblings) sink += CopyInPieces(window, f.bytes);
        });
        const double bare = TimeOnce([&] {
            sink += PullEveryByte(host, files.root);
            for (const hgfbench::NamedFile &f : files.siblings) sink += PullEveryByte(host, f.bytes);
        });
        bool ok = true;
        const double decode = TimeOnce([&] {
            hgfbench::Counts counts;
            hgfbench::Instance instance(hgfbench::LinkedFilter(),
                                        host.Root(files.root.data(), files.root.size()), counts);
            ok = hgfbench::ReadAll(instance, counts);
            sink += static_cast<uint32_t>(counts.Items());
        });
        if (!ok) return {};
        overBare.push_back(decode / bare);
        overMemcpy.push_back(decode / copy);
        spent += copy + bare + decode;
    }
    benchmark::DoNotOptimize(sink);
    return {Median(overBare), Median(overMemcpy), static_cast<int>(overBare.size())};
}

// ---- Returning to saved positions -------------------------------------

// One file read through to the end with a break after every unit of
// drawing; at the first 16 breaks after each megabyte (each chart of a
// presentation) the position is saved.  The instance stays open for the
// seeks.
constexpr size_t kPositionsPerPlace = 16;

struct SeekFixture {
    CorpusFiles files;
    std::unique_ptr<hgfbench::MemoryHost> host;
    hgfbench::Counts counts;
    std::unique_ptr<hgfbench::Instance> instance;
    // places[k]: positions just past k MB (or in chart k).
    std::vector<std::vector<StreamSaveData>> places;
    std::vector<uint64_t> offsets;  // of each place's first position
    bool ok = false;
};

uint64_t Where(const StreamSaveData &saved, bool presentation) {
    // For a presentation's chart the stream offset is the list's; the
    // place in the chart is its block.
    return presentation ? static_cast<uint64_t>(saved.chartIndex)
                        : static_cast<uint64_t>(saved.streamOffset);
}

SeekFixture &Fixture(Corpus corpus) {
    static std::map<Corpus, std::unique_ptr<SeekFixture>> fixtures;
    auto &slot = fixtures[corpus];
    if (slot) return *slot;
    slot = std::make_unique<SeekFixture>();
    SeekFixture &f = *slot;
    f.files = hgfbench::MakeCorpus(corpus, size_t{64} << 20);
    f.host = std::make_unique<hgfbench::MemoryHost>(&f.files.siblings);
    f.counts.breakCheckAnswer = 1;
    f.instance = std::make_unique<hgfbench::Instance>(
        hgfbench::LinkedFilter(), f.host->Root(f.files.root.data(), f.files.root.size()),
        f.counts);
    hgfbench::Instance &in = *f.instance;
    if (in.Open() != HGF_OK) return f;
    const bool presentation = corpus == Corpus::kPresentation;
    const uint64_t step = presentation ? 1 : uint64_t{1} << 20;
    in.Section();
    for (uint64_t reads = 0; reads < 100000000; ++reads) {
        const uint64_t ends = f.counts.dataEnds;
        const uint64_t sections = f.counts.sectionEnds;
        in.Read();
        if (f.counts.dataEnds != ends) break;
        if (f.counts.sectionEnds != sections) {
            in.Section();
            continue;
        }
        const StreamSaveData saved = in.Save();
        const uint64_t where = Where(saved, presentation);
        if (where >= f.places.size() * step) {
            f.places.emplace_back();
            f.offsets.push_back(where);
        }
        if (f.places.back().size() < kPositionsPerPlace) f.places.back().push_back(saved);
    }
    f.ok = f.places.size() >= 3;
    return f;
}

// Returns to the positions saved near `at` (MB into the chart, or chart
// index of a presentation) in turn with those near the next place, so that
// every seek leaves the window; with `resume` one unit of drawing is read
// from each.
void SeekAndResume(benchmark::State &state, Corpus corpus, size_t at, bool resume) {
    SeekFixture &f = Fixture(corpus);
    if (!f.ok) {
        state.SkipWithError("no saved positions");
        return;
    }
    const size_t first = std::min(at, f.places.size() - 2);
    std::vector<StreamSaveData> order;
    const auto &here = f.places[first];
    const auto &next = f.places[first + 1];
    for (size_t i = 0; i < here.size() && i < next.size(); ++i) {
        order.push_back(here[i]);
        order.push_back(next[i]);
    }
    size_t i = 0;
    int16_t failed = 0;
    for (auto _ : state) {
        failed |= f.instance->Restore(order[i]);
        if (resume) f.instance->Read();
        if (++i == order.size()) i = 0;
    }
    if (failed != 0) state.SkipWithError("a seek failed");
    state.counters["at"] = static_cast<double>(f.offsets[first]);
}

// ---- Collecting the results for the ratio table -----------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Result {
        double seconds = 0;  // per iteration, the smallest of the repetitions
        double items = 0;    // items per file
        double bytesPerSecond = 0;
    };
    std::map<std::string, Result> results;

    explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double seconds =
                run.real_accumulated_time / static_cast<double>(run.iterations);
            Result &r = results[run.run_name.function_name];
            if (r.seconds == 0 || seconds < r.seconds) {
                r.seconds = seconds;
                auto items = run.counters.find("items_per_file");
                if (items != run.counters.end()) r.items = items->second.value;
                auto bytes = run.counters.find("bytes_per_second");
                if (bytes != run.counters.end()) r.bytesPerSecond = bytes->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool TakeFlag(int &argc, char **argv, const char *prefix, std::string *value) {
    const size_t n = std::strlen(prefix);
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], prefix, n) != 0) continue;
        if (value != nullptr) *value = argv[i] + n;
        for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
        --argc;
        return true;
    }
    return false;
}

std::vector<size_t> ParseSizes(const std::string &text) {
    std::vector<size_t> sizes;
    size_t at = 0;
    while (at < text.size()) {
        const size_t comma = text.find(',', at);
        const std::string part = text.substr(at, comma == std::string::npos ? comma : comma - at);
        const unsigned long v = std::strtoul(part.c_str(), nullptr, 10);
        if (v > 0 && v <= 1024) sizes.push_back(v);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return sizes;
}

void PrintPeakMemory(const std::vector<size_t> &sizes) {
    std::printf("Peak resident memory while reading (one child process per file)\n");
    std::printf("  FilterProc %zu bytes, StreamBuffer %zu bytes: the filter's fixed blocks\n",
                sizeof(hgf::FilterProc), sizeof(hgf::StreamBuffer));
    std::printf("  %-13s %6s %12s %10s %14s %14s %10s\n", "corpus", "size", "file bytes",
                "items", "RSS before kB", "peak during kB", "growth kB");
    const size_t small = sizes.front();
    const size_t large = sizes.back();
    for (Corpus corpus : kCorpora) {
        int64_t growth[2] = {0, 0};
        int k = 0;
        for (size_t mb : {small, large}) {
            const hgfbench::PeakMemory m = hgfbench::MeasurePeakMemory(corpus, mb);
            if (!m.ok || !m.resetWorked) {
                std::printf("  %-13s %4zuMB  %s\n", hgfbench::CorpusName(corpus), mb,
                            m.ok ? "the peak mark could not be reset" : m.error.c_str());
                continue;
            }
            growth[k++] = m.GrowthKb();
            std::printf("  %-13s %4zuMB %12" PRIu64 " %10" PRIu64 " %14" PRIu64 " %14" PRIu64
                        " %10" PRId64 "\n",
                        hgfbench::CorpusName(corpus), mb, m.fileBytes, m.items,
                        m.residentBeforeKb, m.peakDuringKb, m.GrowthKb());
            if (small == large) break;
        }
        if (k == 2)
            std::printf("  %-13s %s: reading %zu MB grows the peak by %" PRId64
                        " kB more than reading %zu MB\n",
                        hgfbench::CorpusName(corpus),
                        growth[1] - growth[0] < 1024 ? "ok  " : "FAIL", large,
                        growth[1] - growth[0], small);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void PrintRatios(const RatioReporter &reporter, const std::vector<size_t> &sizes,
                 double pairedSeconds) {
    auto find = [&](const std::string &name) -> const RatioReporter::Result * {
        auto it = reporter.results.find(name);
        return it == reporter.results.end() || it->second.seconds <= 0 ? nullptr : &it->second;
    };
    std::printf("\nDecoding against the baselines\n"
                "  MB/s and items/s: the fastest repetition of each benchmark above;\n"
                "  ratios: the median over paired rounds (decode, bare reader and memcpy\n"
                "  timed back to back in each round)\n");
    std::printf("  %-15s %6s %12s %14s %10s %12s %7s %12s %14s\n", "corpus", "size",
                "decode MB/s", "items/s", "bare MB/s", "memcpy MB/s", "rounds", "decode/bare",
                "decode/memcpy");
    bool allOk = true;
    int checked = 0;
    for (Corpus corpus : kCorpora) {
        const StatedRatio *stated = StatedFor(corpus);
        double firstRatio = 0;
        double lastRatio = 0;
        double firstCopyRatio = 0;
        double lastCopyRatio = 0;
        for (size_t mb : sizes) {
            const auto *d = find(Label("decode", corpus, mb));
            if (d == nullptr) continue;
            const auto *b = find(Label("bare_reader", corpus, mb));
            const auto *m = find(Label("memcpy", corpus, mb));
            const double bytes = d->bytesPerSecond * d->seconds;
            char bare[32] = "-";
            char copy[32] = "-";
            if (b != nullptr) std::snprintf(bare, sizeof bare, "%.1f", bytes / b->seconds / 1e6);
            if (m != nullptr) std::snprintf(copy, sizeof copy, "%.1f", bytes / m->seconds / 1e6);
            const PairedRatios paired = MeasurePaired(corpus, mb, pairedSeconds);
            std::printf("  %-15s %4zuMB %12.1f %14.0f %10s %12s %7d %12.2f %14.1f\n",
                        hgfbench::CorpusName(corpus), mb, bytes / d->seconds / 1e6,
                        d->items / d->seconds, bare, copy, paired.rounds, paired.decodeOverBare,
                        paired.decodeOverMemcpy);
            std::fflush(stdout);
            const double ratio = paired.decodeOverBare;
            if (firstRatio == 0) {
                firstRatio = ratio;
                firstCopyRatio = paired.decodeOverMemcpy;
            }
            lastRatio = ratio;
            lastCopyRatio = paired.decodeOverMemcpy;
            if (stated != nullptr) {
                ++checked;
                if (ratio <= 0 || ratio > stated->most) allOk = false;
            }
        }
        if (stated != nullptr && firstRatio > 0 && sizes.size() > 1) {
            // Linear cost: the ratio at the largest size is no worse than at
            // the smallest, give or take 10 % of noise.  A file larger than
            // the processor's caches is read from memory, which slows a
            // decode that runs near memory speed more than the bare loop:
            // when decode / memcpy is no worse either, the growth is the
            // memory's, not the decoder's.
            const bool linear = lastRatio <= firstRatio * 1.10;
            const bool memoryBound = !linear && lastCopyRatio <= firstCopyRatio * 1.10;
            if (!linear && !memoryBound) allOk = false;
            std::printf("  %-15s decode/bare %.2f at %zu MB, %.2f at %zu MB: %s\n",
                        hgfbench::CorpusName(corpus), firstRatio, sizes.front(), lastRatio,
                        sizes.back(),
                        linear        ? "not worse"
                        : memoryBound ? "worse, but not against memcpy: the memory's share"
                                      : "WORSE");
        }
    }
    std::printf("  decode/bare at most");
    for (const StatedRatio &s : kStatedRatios)
        std::printf(" %.1f for %s,", s.most, hgfbench::CorpusName(s.corpus));
    std::printf(" not worse with size: %s\n",
                checked == 0 ? "not measured" : allOk ? "holds" : "DOES NOT HOLD");
}

// The CI check: paired rounds only, for each stated bound at each size.
// Ratios from paired rounds cancel most of a shared machine's drift, but a
// median still moves by some 10 % between runs; a bound counts as broken
// only when the median passes it by more than kCheckMargin in each of
// kCheckAttempts measurements.  A real regression (the point lists once
// went from 0.65 to over 5) is far beyond that.
constexpr double kCheckMargin = 0.20;
constexpr int kCheckAttempts = 3;

int CheckStated(const std::vector<size_t> &sizes, double pairedSeconds) {
    std::printf("decode / bare reader against the stated bounds (margin %.0f %%, best of %d)\n",
                kCheckMargin * 100, kCheckAttempts);
    bool allOk = true;
    for (const StatedRatio &stated : kStatedRatios) {
        for (size_t mb : sizes) {
            const double limit = stated.most * (1 + kCheckMargin);
            double best = 0;
            for (int attempt = 0; attempt < kCheckAttempts; ++attempt) {
                const double ratio = MeasurePaired(stated.corpus, mb, pairedSeconds).decodeOverBare;
                if (ratio > 0 && (best == 0 || ratio < best)) best = ratio;
                if (best > 0 && best <= limit) break;
            }
            const bool ok = best > 0 && best <= limit;
            if (!ok) allOk = false;
            std::printf("  %-15s %4zuMB  %5.2f  stated <= %.2f: %s\n",
                        hgfbench::CorpusName(stated.corpus), mb, best, stated.most,
                        ok ? (best <= stated.most ? "holds" : "holds within the margin")
                           : "DOES NOT HOLD");
            std::fflush(stdout);
        }
    }
    return allOk ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
    std::string sizesText = "1,8,64";
    TakeFlag(argc, argv, "--hgf_sizes=", &sizesText);
    const bool noMemory = TakeFlag(argc, argv, "--hgf_no_memory", nullptr);
    const bool noSeek = TakeFlag(argc, argv, "--hgf_no_seek", nullptr);
    const bool check = TakeFlag(argc, argv, "--hgf_check", nullptr);
    std::string pairedText = "2";
    TakeFlag(argc, argv, "--hgf_paired_seconds=", &pairedText);
    const double pairedSeconds = std::strtod(pairedText.c_str(), nullptr);
    std::vector<size_t> sizes = ParseSizes(sizesText);
    if (sizes.empty()) sizes = {1, 8, 64};

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (check) return CheckStated(sizes, pairedSeconds);
    if (!noMemory) PrintPeakMemory(sizes);

    for (Corpus corpus : kCorpora) {
        for (size_t mb : sizes) {
            benchmark::RegisterBenchmark(Label("memcpy", corpus, mb).c_str(), Memcpy, corpus, mb)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(Label("bare_reader", corpus, mb).c_str(), BareReader,
                                         corpus, mb)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(Label("decode", corpus, mb).c_str(), Decode, corpus, mb)
                ->Unit(benchmark::kMillisecond);
        }
    }
    if (!noSeek) {
        for (Corpus corpus : {Corpus::kRecords3, Corpus::kPresentation}) {
            const bool presentation = corpus == Corpus::kPresentation;
            // Near the start, the middle and the end of the file.
            const size_t places[] = {1, presentation ? size_t{49} : size_t{31},
                                     presentation ? size_t{97} : size_t{62}};
            for (size_t at : places) {
                const std::string where = std::string(hgfbench::CorpusName(corpus)) + "/64MB/at_" +
                                          (presentation ? "chart" : "MB") + std::to_string(at);
                benchmark::RegisterBenchmark(("seek/" + where).c_str(), SeekAndResume, corpus, at,
                                             false)
                    ->Unit(benchmark::kMicrosecond);
                benchmark::RegisterBenchmark(("seek_and_read/" + where).c_str(), SeekAndResume,
                                             corpus, at, true)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }

    RatioReporter reporter(isatty(STDOUT_FILENO) ? RatioReporter::OO_ColorTabular
                                                 : RatioReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter, sizes, pairedSeconds);
    benchmark::Shutdown();
    return 0;
}
