#include "hgfhost/missing.h"

#include <algorithm>

#include "hgfhost/names.h"

namespace hgfhost {

void MissingFiles::observe(const Event &event) {
    if (event.kind == EventKind::NoChart) noChartReported();
    if (event.kind == EventKind::SiblingRequest) sibling(event.sibling);
}

// A name asked for again (a presentation's list searched a second time, a
// palette named by several charts) is one missing file: one line.
void MissingFiles::add(std::string line) {
    if (std::find(warnings_.begin(), warnings_.end(), line) == warnings_.end())
        warnings_.push_back(std::move(line));
}

namespace {

// The name as the warnings show it, in double quotes.  Built by appending:
// g++ 12 at -O3 warns wrongly (-Wrestrict) of "literal" + std::string&&.
std::string quoted(const std::string &name) {
    std::string out(1, '"');
    out += printableName(name);
    out += '"';
    return out;
}

}  // namespace

void MissingFiles::sibling(const SiblingEvent &s) {
    if (s.code != HGF_OPEN_SIBLING) {
        pending_.clear();
        pendingRefused_ = false;
        if (s.outcome == SiblingOutcome::Opened) return;
        pending_ = s.name;
        pendingRefused_ = s.outcome == SiblingOutcome::Refused;
        if (pendingRefused_) add(quoted(s.name) + ": refused: " + s.reason);
        return;
    }
    // The bare name's request settles the stored name's fate.
    const std::string stored = pending_.empty() ? s.name : pending_;
    const bool refused = pendingRefused_;
    pending_.clear();
    pendingRefused_ = false;
    if (s.outcome == SiblingOutcome::Opened || refused) return;
    add(quoted(stored) + (s.outcome == SiblingOutcome::Refused ? ": refused: " : ": not found: ") +
        s.reason);
}

}  // namespace hgfhost
