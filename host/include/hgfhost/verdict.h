// The verdict on one file: what every tool says of it, in the same words.
//
//   hgfhost::FileReport report = hgfhost::readFile(library, path, options, visitor);
//   hgfhost::Verdict verdict = hgfhost::judge(report);
//   if (verdict.outcome != hgfhost::Outcome::Clean) ...   // verdict.reasons say why
//   return hgfhost::exitStatus(verdict.outcome);           // 0, 4 or 1
//
// A file is clean, partial (something it names could not be had, or an
// output left part of it out), damaged (its data ends before the chart's
// end record), not a chart, or failed (it could not be opened or read to
// its end).  Each reason is a kind and its detail, never a sentence to
// be parsed.  The command, the Python package, the migration and the page
// all take their verdict from judge(); none decides it again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hgfhost/missing.h"
#include "hgfhost/read.h"

namespace hgfhost {

// Worst last: a verdict is the worst of its reasons.
enum class Outcome { Clean, Partial, Damaged, NotAChart, Failed };

// "clean", "partial", "damaged", "not a chart", "failed".
const char *outcomeWord(Outcome outcome);

enum class ReasonKind {
    DataEnds,        // damaged: the data ends before the chart's end record
    ChartMissing,    // partial: a chart the presentation names cannot be had
    PaletteMissing,  // partial: the palette file cannot be had; the built-in palette was drawn
    PaletteDamaged,  // partial: the palette file ends before its end
    OutputLeftOut,   // partial: an output left part of the chart out
    NotAChart,       // not a chart file the filter reads
    CannotOpen,      // failed
    CannotRead,      // failed
    GaveUp,          // failed: the read-call bound was reached
    NoChart,         // failed: the presentation lists no chart that could be opened
};

// "data ends early", "chart missing", "palette missing", "palette damaged",
// "output left out", "not a chart", "cannot open", "cannot be read",
// "gave up", "no chart".
const char *reasonWord(ReasonKind kind);

struct Reason {
    ReasonKind kind;
    std::string detail;
};

struct Verdict {
    Outcome outcome = Outcome::Clean;
    // The first kKeptReasons of each kind, then one "and N more" of it.
    static constexpr size_t kKeptReasons = 20;
    std::vector<Reason> reasons;
    // Every file the chart names, once each.
    std::vector<NamedFile> files;

    // Adds a reason; the outcome becomes the worse of the two.
    void add(ReasonKind kind, std::string detail);
};

// The verdict on a file from its read.
Verdict judge(const FileReport &report);

// The command's exit status for an outcome: 0 clean, 4 partial or damaged,
// 1 not a chart or failed.
int exitStatus(Outcome outcome);

// The format's facts the tools show: its kind and MIME type (as
// data/hgfilter.xml registers them), from the filter's format name.
struct FormatFacts {
    const char *name;      // the filter's name of the format
    int id;                // its format id (VwGetInfo query 7)
    const char *kind;      // "chart3", "chart2", "presentation"
    const char *mimeType;  // "application/x-hgfilter-chart3", ...
    // The signature a file of the format starts with, and where a file of
    // it that holds several charts carries its mark (-1: never).
    const char *signature;
    int severalChartsAt;
    uint8_t severalChartsMark;
    // The record a whole file of several charts ends with (its end record,
    // type and length as stored), met by the search for a next chart after
    // the last one.
    uint8_t severalChartsEnd[4];
};
// Null for a name the filter does not report.
const FormatFacts *formatFacts(const std::string &formatName);
// Every format, in the filter's order.
const std::vector<FormatFacts> &allFormats();
// True when the first bytes of a file (`head`, `size` of them) carry the
// mark of a file of several charts.
bool marksSeveralCharts(const uint8_t *head, size_t size);
// True when the last four bytes of a file marked as holding several charts
// are the end record of such a file: the data was not cut after a chart
// (nor inside the last one's end).
bool endsAsSeveralCharts(const uint8_t *head, size_t headSize, const uint8_t tail[4]);

// n with a comma between each group of three digits: "79,980".
std::string groupedNumber(uint64_t n);

}  // namespace hgfhost
