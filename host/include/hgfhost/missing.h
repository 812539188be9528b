// MissingFiles: what became of each file a chart or presentation names.
//
// The filter asks for each named file twice: by the name as stored (code 1),
// then by its bare name beside the file being read (code 9).  Here, and
// only here, the two requests are paired into one fate per stored name:
// opened (and where), not found, or refused when the host would not follow
// the stored name (it leads out of the allowed folders), whatever the bare
// name then found.  A name asked for again (a presentation's list searched
// a second time, a palette named by several charts) keeps the fate of its
// first settled request.  Names are kept in a set, so N names cost
// O(N log N).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hgfhost/events.h"

namespace hgfhost {

// What a named file is to the file that names it.
enum class NamedRole {
    Palette,  // a chart's palette file
    Chart,    // one of a presentation's chart files
};

// One named file, once, by the name it stored.
struct NamedFile {
    std::string name;                              // as stored
    SiblingOutcome fate = SiblingOutcome::NotFound;
    std::string path;                              // opened: the file found
    std::string reason;                            // not found, refused: why
    NamedRole role = NamedRole::Palette;
    uint32_t position = 0;                         // a chart: its place in the list, from 1
};

// The word for a fate in every message and JSON: "opened", "not found",
// "refused".
const char *fateWord(SiblingOutcome fate);

class MissingFiles {
public:
    // Feed every request of a read, in order, with what the request is
    // for (a chart's position in its presentation's list, from 1).
    void sibling(const SiblingEvent &request, NamedRole role = NamedRole::Palette,
                 uint32_t position = 0);
    void noChartReported() { noChart_ = true; }

    // Every named file once, in the order first asked for.
    const std::vector<NamedFile> &files() const { return files_; }
    // The filter reported that the presentation lists no usable chart.
    bool noChart() const { return noChart_; }

private:
    void settle(const std::string &stored, const SiblingEvent &by, NamedRole role, uint32_t position);
    // The code-1 request not opened, waiting for its bare name's request.
    bool pending_ = false;
    SiblingEvent pendingRequest_;
    NamedRole pendingRole_ = NamedRole::Palette;
    uint32_t pendingPosition_ = 0;
    std::map<std::string, size_t> index_;  // stored name -> files_ entry
    std::vector<NamedFile> files_;
    bool noChart_ = false;
};

// `"NAME": not found: REASON` or `"NAME": refused: REASON`, the name
// printable, for a file that could not be had.
std::string describeMissing(const NamedFile &file);

}  // namespace hgfhost
