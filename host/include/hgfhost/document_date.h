// The date a document made from an input carries (a PDF's creation and
// modification dates, the times of an ODG's zip entries), so that the same
// input gives the same bytes on every run, in every folder and on every
// machine: SOURCE_DATE_EPOCH when it is set to a number of seconds, else
// the input file's modification time, else (standard input, a pipe, a file
// that cannot be looked at) 1980-01-01, the first date a zip entry holds.
#pragma once

#include <cstdint>
#include <string>

namespace hgfhost {

// Seconds since 1970-01-01 UTC, never before kEarliestDocumentDate.
inline constexpr int64_t kEarliestDocumentDate = 315532800;  // 1980-01-01T00:00:00Z
int64_t documentDate(const std::string &inputPath);

// The same date written as ISO 8601 in UTC: "2024-05-01T12:30:00Z".
std::string isoDate(int64_t seconds);

}  // namespace hgfhost
