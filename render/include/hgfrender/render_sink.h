// RenderSink: the item visitor that collects the sections of one file for
// rendering (a thin adapter over SectionBuilder).  Fed by hgfhost::readFile
// (or an hgfhost::ItemReader), it keeps every item as it came, so that a
// section can be drawn again to other formats; or, with keepFramedItems
// off, keeps only the start of each section its header frames, whose items
// a replay (attachReplays) reads again from the file as it is drawn.
#pragma once

#include <string>
#include <vector>

#include "hgfhost/filter_library.h"
#include "hgfhost/items.h"
#include "hgfhost/read.h"
#include "hgfrender/section.h"

namespace hgfrender {

class RenderSink final : public hgfhost::ItemVisitor {
public:
    explicit RenderSink(bool keepFramedItems = true);

    // The sections ended so far, in order.
    std::vector<Section> sections;

    void onSectionStart(int32_t sectionType) override { builder_.sectionStart(sectionType); }
    void onSectionName(std::string_view name) override { builder_.sectionName(name); }
    void onNoChart() override { builder_.noChart(); }
    void onPalette(std::span<const hgfhost::PaletteEntry> entries) override;
    void onSectionHeader(const SectionHeader &header) override { builder_.sectionHeader(header); }
    void onSectionEnd() override { builder_.endSection(); }
    void onItem(const hgfhost::DecodedItem &item, hgfhost::ItemPosition at) override;

    // Items kept of a framed section (SectionBuilder::keepCost): for a
    // drawing within a budget of at most `units`.
    void keepCost(uint64_t units) { builder_.keepCost = units; }

    // Ends a section left open (a read that stopped early).
    void finish() { builder_.endSection(); }

private:
    SectionBuilder builder_;
};

// Gives every section that kept no items a replay that reads `path` again
// with `options` (searchDirs, listings, maxReadCalls), up to the end of
// that section, and sends the section's items.  The replays of one file
// share one second read: drawn in order, each reads on from where the
// last stopped (a section the read has passed starts it again), and the
// file is closed once the last of them is drawn.  The replay throws
// std::runtime_error naming the file when the file no longer gives the
// same items, so that nothing drawn from it is kept.
void attachReplays(std::vector<Section> &sections, const hgfhost::FilterLibrary &library,
                   const std::string &path, const hgfhost::ReadOptions &options);

}  // namespace hgfrender
