// RenderSink: the reference host's EventSink that collects the sections of
// one file for rendering (a thin adapter over SectionBuilder), and notes
// what a conversion should warn about: files the chart names that could not
// be had, and a presentation without a chart to show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hgfhost/event_sink.h"
#include "hgfhost/filter_library.h"
#include "hgfhost/missing.h"
#include "hgfhost/stream.h"
#include "hgfrender/section.h"

namespace hgfrender {

class RenderSink final : public hgfhost::EventSink {
public:
    // With keepFramedItems off, sections framed by their header keep no
    // items (see SectionBuilder): give them replays (attachReplays) before
    // drawing them.
    explicit RenderSink(bool keepFramedItems = true);

    // The sections ended so far, in order.
    std::vector<Section> sections;
    // Files the chart names that could not be had, once each by the name
    // it stored ("\"X.PAL\": not found: ...").
    hgfhost::MissingFiles missing;

    int32_t onBreak(int32_t code) override;
    void onSectionStart(int32_t sectionType) override { builder_.sectionStart(sectionType); }
    void onSectionName(std::string_view name) override { builder_.sectionName(name); }
    void onNoChart(int32_t) override {
        missing.noChartReported();
        builder_.noChart();
    }
    void onPaletteStart() override { builder_.paletteStart(); }
    void onPaletteEntry(int32_t red, int32_t green, int32_t blue) override {
        builder_.paletteEntry(red, green, blue);
    }
    void onPaletteEnd() override { builder_.paletteEnd(); }
    void onSectionHeader(const SectionHeader &header) override { builder_.sectionHeader(header); }
    void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        builder_.objectItem(id, size, payload);
    }
    void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) override {
        builder_.attributeItem(id, size, payload);
    }
    void onSiblingRequest(const hgfhost::SiblingEvent &event) override;

    // Ends a section left open (a read that stopped early).
    void finish() { builder_.endSection(); }

private:
    SectionBuilder builder_;
};

// Gives every section that kept no items a replay that reads `path` again
// through the filter (names it gives looked for as `folders` says), from
// its start to the end of that section, and sends the section's items.
// The replay throws std::runtime_error naming the file when the file no
// longer gives the same items, so that nothing drawn from it is kept.
void attachReplays(std::vector<Section> &sections, const hgfhost::FilterLibrary &library,
                   const std::string &path, std::shared_ptr<const hgfhost::SearchFolders> folders);

}  // namespace hgfrender
