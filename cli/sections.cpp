/*
 * Parses a --section value into inclusive ranges and tests section numbers against them. No ranges
 * means every section, so parse refuses empty text instead of returning such a selection.
 */
#include "sections.h"

#include <algorithm>
#include <charconv>

namespace hgfcli {

std::optional<SectionSelection> SectionSelection::parse(const std::string &text) {
    SectionSelection s;
    s.text_ = text;
    auto number = [](std::string_view v) -> std::optional<uint32_t> {
        uint32_t n = 0;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
        // The whole part must be a number from 1 up that fits 32 bits: "", "0" and "2x" all fail.
        if (ec != std::errc() || end != v.data() + v.size() || n == 0) return std::nullopt;
        return n;
    };
    std::string_view rest(text);
    if (rest.empty()) return std::nullopt;
    while (true) {
        size_t comma = rest.find(',');
        std::string_view part = rest.substr(0, comma);
        size_t dash = part.find('-');
        std::optional<uint32_t> from = number(part.substr(0, dash));
        std::optional<uint32_t> to = from;
        // "3-" becomes 3 to UINT32_MAX; "-3" fails because from is empty.
        if (dash != std::string_view::npos)
            to = dash + 1 == part.size() ? std::optional<uint32_t>(UINT32_MAX) : number(part.substr(dash + 1));
        if (!from || !to || *to < *from) return std::nullopt;
        s.ranges_.emplace_back(*from, *to);
        if (comma == std::string_view::npos) break;
        // After a trailing comma rest is empty and the next round refuses it, so "1," is no
        // selection.
        rest.remove_prefix(comma + 1);
    }
    return s;
}

bool SectionSelection::contains(uint32_t n) const {
    return all() || std::any_of(ranges_.begin(), ranges_.end(),
                                [n](const auto &r) { return n >= r.first && n <= r.second; });
}

uint32_t SectionSelection::highest() const {
    uint32_t most = 0;
    for (const auto &r : ranges_) {
        // UINT32_MAX marks an open end, which has no highest number.
        if (r.second == UINT32_MAX) return 0;
        most = std::max(most, r.second);
    }
    return most;
}

}  // namespace hgfcli
