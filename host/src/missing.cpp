#include "hgfhost/missing.h"

#include "hgfhost/names.h"

namespace hgfhost {

const char *fateWord(SiblingOutcome fate) { return outcomeName(fate); }

void MissingFiles::settle(const std::string &stored, const SiblingEvent &by, NamedRole role,
                          uint32_t position) {
    if (index_.count(stored) != 0) return;
    index_.emplace(stored, files_.size());
    files_.push_back({stored, by.outcome, by.outcome == SiblingOutcome::Opened ? by.path : std::string(),
                      by.outcome == SiblingOutcome::Opened ? std::string() : by.reason, role, position});
}

void MissingFiles::sibling(const SiblingEvent &s, NamedRole role, uint32_t position) {
    if (s.code != HGF_OPEN_SIBLING) {
        if (pending_) settle(pendingRequest_.name, pendingRequest_, pendingRole_, pendingPosition_);
        pending_ = false;
        if (s.outcome == SiblingOutcome::Opened) {
            settle(s.name, s, role, position);
            return;
        }
        pending_ = true;
        pendingRequest_ = s;
        pendingRole_ = role;
        pendingPosition_ = position;
        return;
    }
    // The bare name's request settles the stored name's fate; a stored
    // name the host refused stays refused, whatever the bare name found.
    if (!pending_) {
        settle(s.name, s, role, position);
        return;
    }
    pending_ = false;
    const SiblingEvent &by = pendingRequest_.outcome == SiblingOutcome::Refused ? pendingRequest_ : s;
    settle(pendingRequest_.name, by, pendingRole_, pendingPosition_);
}

std::string describeMissing(const NamedFile &file) {
    // Built by appending: g++ 12 at -O3 warns wrongly (-Wrestrict) of
    // "literal" + std::string&&.
    std::string out(1, '"');
    out += printableName(file.name);
    out += "\": ";
    out += fateWord(file.fate);
    out += ": ";
    out += file.reason;
    return out;
}

}  // namespace hgfhost
