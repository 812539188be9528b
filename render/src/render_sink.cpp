#include "hgfrender/render_sink.h"

#include "hgfhost/names.h"

namespace hgfrender {

RenderSink::RenderSink() {
    builder_.onSection = [this](Section &&section) { sections.push_back(std::move(section)); };
}

int32_t RenderSink::onBreak(int32_t code) {
    if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) builder_.endSection();
    return 0;
}

void RenderSink::onSiblingRequest(const hgfhost::SiblingEvent &s) {
    using hgfhost::SiblingOutcome;
    // The filter tries the stored name first and the bare name beside the
    // chart last: only a refusal, or the last try failing, is worth a word.
    if (s.outcome == SiblingOutcome::Opened) return;
    if (s.outcome == SiblingOutcome::NotFound && s.code != HGF_OPEN_SIBLING) return;
    std::string what = s.outcome == SiblingOutcome::Refused ? "refused: " : "not found: ";
    warnings.push_back("names \"" + hgfhost::printableName(s.name) + "\": " + what + s.reason);
}

}  // namespace hgfrender
