// RenderSink: the item visitor that collects the sections of one file for
// rendering (a thin adapter over SectionBuilder).  Fed by hgfhost::readFile
// (or an hgfhost::ItemReader), it keeps every item as it came, so that a
// section can be drawn again to other formats.
#pragma once

#include <vector>

#include "hgfhost/items.h"
#include "hgfrender/section.h"

namespace hgfrender {

class RenderSink final : public hgfhost::ItemVisitor {
public:
    RenderSink();

    // The sections ended so far, in order.
    std::vector<Section> sections;

    void onSectionStart(int32_t sectionType) override { builder_.sectionStart(sectionType); }
    void onSectionName(std::string_view name) override { builder_.sectionName(name); }
    void onNoChart() override { builder_.noChart(); }
    void onPalette(std::span<const hgfhost::PaletteEntry> entries) override;
    void onSectionHeader(const SectionHeader &header) override { builder_.sectionHeader(header); }
    void onSectionEnd() override { builder_.endSection(); }
    void onItem(const hgfhost::DecodedItem &item, hgfhost::ItemPosition at) override;

    // Ends a section left open (a read that stopped early).
    void finish() { builder_.endSection(); }

private:
    SectionBuilder builder_;
};

}  // namespace hgfrender
