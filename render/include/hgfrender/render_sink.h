// RenderSink: the reference host's EventSink that collects the sections of
// one file for rendering (a thin adapter over SectionBuilder), and notes
// what a conversion should warn about: files the chart names that could not
// be had, and a presentation without a chart to show.
#pragma once

#include <string>
#include <vector>

#include "hgfhost/event_sink.h"
#include "hgfhost/missing.h"
#include "hgfrender/section.h"

namespace hgfrender {

class RenderSink final : public hgfhost::EventSink {
public:
    RenderSink();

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

}  // namespace hgfrender
