// --section: which sections of each file a command takes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hgfcli {

// Section numbers from 1, as lists of ranges: "2", "1,3", "2-4", "3-" (from
// 3 to the last).  Empty: every section.
class SectionSelection {
public:
    // The selection a --section value names, or nothing when it is not one.
    static std::optional<SectionSelection> parse(const std::string &text);

    bool all() const { return ranges_.empty(); }
    bool contains(uint32_t number) const;
    // The highest number named, or 0 when a range is open-ended or all.
    uint32_t highest() const;
    const std::string &text() const { return text_; }

private:
    std::vector<std::pair<uint32_t, uint32_t>> ranges_;  // inclusive
    std::string text_;
};

}  // namespace hgfcli
