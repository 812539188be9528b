/*
 * Turns the report of one read file into a verdict: an overall outcome plus a list of worded
 * reasons, and from there into words and a process exit status. judge feeds each finding through
 * Verdict::add, which maps its kind to an outcome and keeps the highest so far. The later
 * functions share one constant table of formats, used to look a format up by name and to test a
 * file's first and last bytes for the several-charts form. Nothing here keeps changing state
 * between calls.
 */
#include "hgfhost/verdict.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "hgfhost/names.h"

namespace hgfhost {

const char *outcomeWord(Outcome outcome) {
    switch (outcome) {
    case Outcome::Clean: return "clean";
    case Outcome::Partial: return "partial";
    case Outcome::Damaged: return "damaged";
    case Outcome::NotAChart: return "not a chart";
    case Outcome::Failed: return "failed";
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new enumerator lacks a word.
    return "failed";
}

const char *reasonWord(ReasonKind kind) {
    switch (kind) {
    case ReasonKind::DataEnds: return "data ends early";
    case ReasonKind::ChartMissing: return "chart missing";
    case ReasonKind::PaletteMissing: return "palette missing";
    case ReasonKind::PaletteDamaged: return "palette damaged";
    case ReasonKind::OutputLeftOut: return "output left out";
    case ReasonKind::NotAChart: return "not a chart";
    case ReasonKind::CannotOpen: return "cannot open";
    case ReasonKind::CannotRead: return "cannot be read";
    case ReasonKind::GaveUp: return "gave up";
    case ReasonKind::NoChart: return "no chart";
    }
    return "cannot be read";
}

namespace {

Outcome outcomeOf(ReasonKind kind) {
    switch (kind) {
    case ReasonKind::DataEnds: return Outcome::Damaged;
    case ReasonKind::ChartMissing:
    case ReasonKind::PaletteMissing:
    case ReasonKind::PaletteDamaged:
    case ReasonKind::OutputLeftOut: return Outcome::Partial;
    case ReasonKind::NotAChart: return Outcome::NotAChart;
    // CannotOpen, CannotRead, GaveUp and NoChart land here, as does any kind added later without a
    // case of its own.
    default: return Outcome::Failed;
    }
}

std::string quotedName(const std::string &name) {
    std::string out(1, '"');
    out += printableName(name);
    out += '"';
    return out;
}

}  // namespace

void Verdict::add(ReasonKind kind, std::string detail) {
    // The outcome never falls, so reasons may be added in any order. The comparison uses the
    // enumerators' numeric order, so reordering Outcome changes which result wins.
    outcome = std::max(outcome, outcomeOf(kind));
    reasons.push_back({kind, std::move(detail)});
}

Verdict judge(const FileReport &r) {
    Verdict v;
    // Copied before the switch so that verdicts returned early carry the file list too.
    v.files = r.files;
    switch (r.outcome) {
    case ReadOutcome::CannotOpen: v.add(ReasonKind::CannotOpen, r.reason); return v;
    case ReadOutcome::NotRecognised: v.add(ReasonKind::NotAChart, failureReason(r)); return v;
    case ReadOutcome::ReadFailed: v.add(ReasonKind::CannotRead, r.reason); return v;
    case ReadOutcome::GaveUp:
        v.add(ReasonKind::GaveUp, "after " + std::to_string(r.readCalls) +
                                      " read calls without reaching the end of the data");
        return v;
    case ReadOutcome::Read: break;
    }
    if (r.noChart) v.add(ReasonKind::NoChart, "the presentation lists no chart that could be opened");
    if (r.damaged) v.add(ReasonKind::DataEnds, "the data ends before the chart's end record");
    // Past the first kKeptReasons of a kind, one reason counts the rest.
    std::map<ReasonKind, size_t> count;
    auto kept = [&](ReasonKind kind, std::string detail) {
        // The count rises even when the reason is dropped, which gives the closing loop its total.
        // Dropping one can't change the outcome, since its kind has already been added unless the
        // limit is zero.
        if (count[kind]++ < Verdict::kKeptReasons) v.add(kind, std::move(detail));
    };
    // With no chart at all, the single NoChart reason stands in for the separate gaps.
    if (!r.noChart)
        for (const FileReport::Gap &g : r.gaps) kept(ReasonKind::ChartMissing, quotedName(g.name) + ": " + g.why);
    for (const NamedFile &f : r.files)
        if (f.role == NamedRole::Palette && f.fate != SiblingOutcome::Opened)
            kept(ReasonKind::PaletteMissing, describeMissing(f) + "; the built-in palette was drawn");
    for (const std::string &p : r.shortPalettes)
        kept(ReasonKind::PaletteDamaged, quotedName(p) + ": the palette file ends before its end");
    // Calls add directly, because kept would drop these lines. Three reasons over the limit give
    // "and 3 more", placed after all the detailed reasons.
    for (const auto &[kind, n] : count)
        if (n > Verdict::kKeptReasons) v.add(kind, "and " + groupedNumber(n - Verdict::kKeptReasons) + " more");
    return v;
}

int exitStatus(Outcome outcome) {
    switch (outcome) {
    case Outcome::Clean: return 0;
    case Outcome::Partial:
    case Outcome::Damaged: return 4;
    default: return 1;
    }
}

const std::vector<FormatFacts> &allFormats() {
    // Built once on first use and never changed, so pointers handed out by formatFacts stay valid
    // until the program exits. An offset of -1 marks a format without a several-charts form.
    static const std::vector<FormatFacts> table = {
        {HGF_NAME_CHART3, HGF_FORMAT_CHART3, "chart3", "application/x-hgfilter-chart3", "HGB3", 11, 47, {1, 0, 0, 0}},
        {HGF_NAME_CHART2, HGF_FORMAT_CHART2, "chart2", "application/x-hgfilter-chart2", "Falc", -1, 0, {}},
        {HGF_NAME_PRESENTATION, HGF_FORMAT_PRESENTATION, "presentation", "application/x-hgfilter-presentation",
         "HGB1", -1, 0, {}},
    };
    return table;
}

const FormatFacts *formatFacts(const std::string &formatName) {
    for (const FormatFacts &f : allFormats())
        if (formatName == f.name) return &f;
    return nullptr;
}

bool marksSeveralCharts(const uint8_t *head, size_t size) {
    for (const FormatFacts &f : allFormats()) {
        const size_t n = std::strlen(f.signature);
        // Both length tests must come before the reads below: a mark at offset 11 needs at least
        // 12 bytes.
        if (f.severalChartsAt < 0 || size <= static_cast<size_t>(f.severalChartsAt) || size < n) continue;
        if (std::memcmp(head, f.signature, n) == 0 && head[f.severalChartsAt] == f.severalChartsMark) return true;
    }
    return false;
}

// tail must point to four readable bytes; the array size in the parameter is not enforced by the
// language.
bool endsAsSeveralCharts(const uint8_t *head, size_t headSize, const uint8_t tail[4]) {
    for (const FormatFacts &f : allFormats()) {
        const size_t n = std::strlen(f.signature);
        if (f.severalChartsAt < 0 || headSize <= static_cast<size_t>(f.severalChartsAt) || headSize < n) continue;
        if (std::memcmp(head, f.signature, n) == 0 && head[f.severalChartsAt] == f.severalChartsMark)
            return std::memcmp(tail, f.severalChartsEnd, sizeof f.severalChartsEnd) == 0;
    }
    return false;
}

std::string groupedNumber(uint64_t n) {
    std::string digits = std::to_string(n), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in wherever the digits left are a multiple of three: 1234567 gets one
        // before index 1 and index 4, giving 1,234,567. Testing i keeps 123 from starting with a
        // comma.
        if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace hgfhost
