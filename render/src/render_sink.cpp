#include "hgfrender/render_sink.h"

namespace hgfrender {

RenderSink::RenderSink() {
    builder_.onSection = [this](Section &&section) { sections.push_back(std::move(section)); };
}

void RenderSink::onPalette(std::span<const hgfhost::PaletteEntry> entries) {
    builder_.paletteStart();
    for (const hgfhost::PaletteEntry &e : entries) builder_.paletteEntry(e.red, e.green, e.blue);
    builder_.paletteEnd();
}

void RenderSink::onItem(const hgfhost::DecodedItem &item, hgfhost::ItemPosition) {
    // Kept as it came, malformed or not: the renderer meets it again
    // through the catalogue when it draws.
    bool object = item.info == nullptr || item.info->routine == hgfhost::ItemRoutine::Object;
    if (object) builder_.objectItem(item.id, item.size, item.payload);
    else builder_.attributeItem(item.id, item.size, item.payload);
}

}  // namespace hgfrender
