/*
 * Picks the time a document carries, from the environment, then the input's modification time,
 * then a fixed earliest date, and prints such a time as UTC text. Both functions pass seconds
 * through the same clamp, so a file date out of range is pulled to the nearest bound.
 */
#include "hgfhost/document_date.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace hgfhost {

namespace {

// The largest date a four-digit year holds: 9999-12-31T23:59:59Z.
constexpr int64_t kLatestDocumentDate = 253402300799;

int64_t bounded(int64_t seconds) { return std::clamp(seconds, kEarliestDocumentDate, kLatestDocumentDate); }

}  // namespace

int64_t documentDate(const std::string &inputPath) {
    // SOURCE_DATE_EPOCH: a decimal number of seconds, nothing else.
    if (const char *epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
        char *end = nullptr;
        // strtoll reports overflow only through errno and leaves it alone on success, so a stale
        // value must be cleared first. Trailing text as in "12x" leaves end short of the
        // terminator, and the file's time is tried instead.
        errno = 0;
        long long seconds = std::strtoll(epoch, &end, 10);
        if (errno == 0 && *end == '\0' && epoch[0] != '-' && epoch[0] != '+') return bounded(seconds);
    }
    struct stat st {};
    if (inputPath != "-" && ::stat(inputPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return bounded(static_cast<int64_t>(st.st_mtime));
    return kEarliestDocumentDate;
}

std::string isoDate(int64_t seconds) {
    std::time_t t = static_cast<std::time_t>(bounded(seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace hgfhost
