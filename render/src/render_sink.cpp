/*
 * Collects the sections of a file as it is read, and lets sections whose items were not kept be
 * read again. RenderSink passes the reader's calls to a SectionBuilder, which hands over finished
 * sections. attachReplays gives each section without items a function that runs replay: a
 * ReplaySink feeds a second builder the same calls, passes on the items of the one section wanted
 * and stops the read at its end. Attach only after the first read, because the item count and hash
 * to compare with are copied at that moment.
 */
#include "hgfrender/render_sink.h"

#include <stdexcept>

namespace hgfrender {

// The builder's callback holds `this`, so the sink must stay at its address while sections arrive.
RenderSink::RenderSink(bool keepFramedItems) {
    builder_.keepFramedItems = keepFramedItems;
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

namespace {

// Reads the sections again as RenderSink does and hands on the items of
// one of them; once that section has ended the read is cut short.
class ReplaySink final : public hgfhost::ItemVisitor {
public:
    struct Done {};

    // `visit` is kept by reference and must outlive the sink; in replay it does, being a parameter
    // there.
    ReplaySink(uint32_t target, const Section::ItemVisit &visit) : target_(target), visit_(visit) {
        builder_.keepFramedItems = false;
        builder_.onDroppedItem = [this](const Section &s, int32_t id, uint16_t size, const uint8_t *p) {
            if (s.index != target_) return;
            ++count;
            hash = SectionBuilder::hashItem(hash, id, size, p);
            visit_(id, p, size);
        };
        builder_.onSection = [this](Section &&s) {
            if (s.index != target_) return;
            ended = true;
            keptInstead = s.itemsKept;
            // Leaves readFile by exception and is caught in replay, which is how the read stops
            // early.
            throw Done{};
        };
    }

    bool ended = false;
    bool keptInstead = false;
    uint64_t count = 0;
    uint64_t hash = SectionBuilder::kHashStart;

    void onSectionStart(int32_t sectionType) override { builder_.sectionStart(sectionType); }
    void onSectionName(std::string_view name) override { builder_.sectionName(name); }
    void onNoChart() override { builder_.noChart(); }
    void onPalette(std::span<const hgfhost::PaletteEntry> entries) override {
        builder_.paletteStart();
        for (const hgfhost::PaletteEntry &e : entries) builder_.paletteEntry(e.red, e.green, e.blue);
        builder_.paletteEnd();
    }
    void onSectionHeader(const SectionHeader &header) override { builder_.sectionHeader(header); }
    void onSectionEnd() override { builder_.endSection(); }
    void onItem(const hgfhost::DecodedItem &item, hgfhost::ItemPosition) override {
        bool object = item.info == nullptr || item.info->routine == hgfhost::ItemRoutine::Object;
        if (object) builder_.objectItem(item.id, item.size, item.payload);
        else builder_.attributeItem(item.id, item.size, item.payload);
    }

private:
    uint32_t target_;
    const Section::ItemVisit &visit_;
    SectionBuilder builder_;
};

struct Expected {
    uint32_t index;
    uint64_t count, hash;
};

// The items have already gone to `visit` when the count and hash are checked at the end, so a
// throw means that whatever the visitor made of them does not match the first read. The file
// report is looked at only if the wanted section's end was never reached, because Done skips it.
void replay(const hgfhost::FilterLibrary &library, const std::string &path,
            const hgfhost::ReadOptions &options, const Expected &expected, const Section::ItemVisit &visit) {
    ReplaySink sink(expected.index, visit);
    try {
        hgfhost::FileReport report = hgfhost::readFile(library, path, options, sink);
        if (!report.ok()) throw std::runtime_error(hgfhost::reportError(report) + " (read again)");
    } catch (const ReplaySink::Done &) {
        // The section has been read: the rest of the file is not needed.
    }
    if (!sink.ended || sink.keptInstead || sink.count != expected.count || sink.hash != expected.hash)
        throw std::runtime_error(path + ": changed while it was being converted");
}

}  // namespace

// Each replay owns copies of the path and options but holds the library by reference, so the
// library must outlive the sections.
void attachReplays(std::vector<Section> &sections, const hgfhost::FilterLibrary &library,
                   const std::string &path, const hgfhost::ReadOptions &options) {
    hgfhost::ReadOptions again = options;
    again.observer = nullptr;  // what the first read reported is not reported twice
    for (Section &section : sections) {
        if (section.itemsKept) continue;
        Expected expected{section.index, section.itemCount, section.itemHash};
        section.replay = [&library, path, again, expected](const Section::ItemVisit &visit) {
            replay(library, path, again, expected, visit);
        };
    }
}

}  // namespace hgfrender
