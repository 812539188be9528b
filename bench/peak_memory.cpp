/*
 * Measures how far resident memory climbs while the filter reads one generated corpus, using a
 * forked child. MeasurePeakMemory opens a pipe and forks; the child fills a ChildReport in
 * RunChild and writes it back, and the parent copies it into a PeakMemory. The child's order
 * matters: generate, trim the heap, reset the mark, sample the resident size, then read.
 */
#include "peak_memory.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <malloc.h>
#include <string>

namespace hgfbench {

namespace {

// A field of /proc/self/status in kB ("VmRSS", "VmHWM"), or 0.
uint64_t StatusKb(const char *field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line)) {
        // The colon must follow at once, so a field name cannot match a longer one that begins the
        // same way.
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtoull(line.c_str() + n + 1, nullptr, 10);
    }
    return 0;
}

// Writing 5 to clear_refs sets the peak mark (VmHWM) to the present
// resident size.
bool ResetPeak() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// Crosses the pipe as raw bytes, so it must hold plain values only, no strings or pointers.
struct ChildReport {
    uint64_t fileBytes;
    uint64_t items;
    uint64_t residentBeforeKb;
    uint64_t peakDuringKb;
    uint64_t processPeakKb;
    int resetWorked;
    int ok;
};

ChildReport RunChild(Corpus corpus, size_t megabytes) {
    ChildReport report{};
    CorpusFiles files = MakeCorpus(corpus, megabytes << 20);
    report.fileBytes = files.TotalBytes();
    MemoryHost host(&files.siblings);
    Counts counts;
    // Give back what generating the file left free, then start the mark.
    malloc_trim(0);
    report.resetWorked = ResetPeak() ? 1 : 0;
    report.residentBeforeKb = StatusKb("VmRSS");
    {
        Instance instance(LinkedFilter(), host.Root(files.root.data(), files.root.size()),
                          counts);
        report.ok = ReadAll(instance, counts) ? 1 : 0;
    }
    // The mark keeps its maximum although the instance is already destroyed.
    report.peakDuringKb = StatusKb("VmHWM");
    report.items = counts.Items();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kB, so it needs no conversion.
    report.processPeakKb = static_cast<uint64_t>(usage.ru_maxrss);
    return report;
}

}  // namespace

PeakMemory MeasurePeakMemory(Corpus corpus, size_t megabytes) {
    PeakMemory result;
    result.corpus = corpus;
    result.megabytes = megabytes;
    int fds[2];
    if (pipe(fds) != 0) {
        result.error = "pipe failed";
        return result;
    }
    // Empties the stdio buffers so that the child inherits no pending output.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        result.error = "fork failed";
        return result;
    }
    if (child == 0) {
        close(fds[0]);
        ChildReport report{};
        try {
            report = RunChild(corpus, megabytes);
        } catch (...) {
            // An exception must not unwind into the parent's code copied by fork; the report goes
            // out zeroed instead.
            report.ok = 0;
        }
        const ssize_t written = write(fds[1], &report, sizeof report);
        // _exit skips the exit handlers and static destructors inherited from the parent.
        _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
    }
    // With this write end open, read would never see end of file if the child died early.
    close(fds[1]);
    ChildReport report{};
    size_t got = 0;
    while (got < sizeof report) {
        const ssize_t n = read(fds[0], reinterpret_cast<char *>(&report) + got, sizeof report - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    // Reaps the child; a crash shows as a short report, not through status.
    waitpid(child, &status, 0);
    if (got != sizeof report) {
        result.error = "the child process did not report";
        return result;
    }
    result.fileBytes = report.fileBytes;
    result.items = report.items;
    result.residentBeforeKb = report.residentBeforeKb;
    result.peakDuringKb = report.peakDuringKb;
    result.processPeakKb = report.processPeakKb;
    result.resetWorked = report.resetWorked != 0;
    result.ok = report.ok != 0;
    if (!result.ok) result.error = "the filter did not read the file to its end";
    return result;
}

}  // namespace hgfbench
