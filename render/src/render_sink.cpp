#include "hgfrender/render_sink.h"


namespace hgfrender {

RenderSink::RenderSink() {
    builder_.onSection = [this](Section &&section) { sections.push_back(std::move(section)); };
}

int32_t RenderSink::onBreak(int32_t code) {
    if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) builder_.endSection();
    return 0;
}

void RenderSink::onSiblingRequest(const hgfhost::SiblingEvent &s) { missing.sibling(s); }

}  // namespace hgfrender
