// MissingFiles: what a chart or presentation names that could not be had.
//
// The filter asks for each named file twice: by the name as stored (code 1),
// then by its bare name beside the file being read (code 9).  A name is
// missing when neither request opened a file, and refused when the host
// would not follow the stored name (it leads out of the allowed folders),
// whatever the bare name then found.  Tools report each as a warning naming
// the stored name, and a presentation whose list holds no chart that could
// be opened as an error.
#pragma once

#include <string>
#include <vector>

#include "hgfhost/events.h"

namespace hgfhost {

class MissingFiles {
public:
    // Feed every event of a read, in order (or just its sibling requests
    // and no-chart calls through the two below).
    void observe(const Event &event);
    void sibling(const SiblingEvent &request);
    void noChartReported() { noChart_ = true; }

    // One line per missing or refused name (each once, however often it
    // was asked for): `"NAME": not found: REASON` or
    // `"NAME": refused: REASON`, the name printable and as stored.
    const std::vector<std::string> &warnings() const { return warnings_; }
    // The filter reported that the presentation lists no usable chart.
    bool noChart() const { return noChart_; }

private:
    void add(std::string line);
    std::string pending_;  // stored name of the last code-1 request not opened
    bool pendingRefused_ = false;
    std::vector<std::string> warnings_;
    bool noChart_ = false;
};

}  // namespace hgfhost
