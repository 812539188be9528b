// Section: what the filter sent for one section, kept so that it can be
// drawn once its header and items are all known (and drawn again, to
// another format).  SectionBuilder is fed with the routine calls of the
// filter, in the order they come, and hands over each finished section.
//
//   SectionBuilder b;
//   b.onSection = [](hgfrender::Section s) { ... };
//   b.sectionStart(6); b.paletteStart(); b.paletteEntry(0, 0, 0); ...
//   b.sectionHeader(header); b.objectItem(HGF_ITEM_ELLIPSE, 8, box);
//   b.endSection();                   // at break 2 or 3
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>
#include <vector>

#include "hgfilter/hgfilter.h"
#include "hgfhost/read.h"

namespace hgfrender {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb &) const = default;
};

// One item: its id and payload (object and attribute items share one
// numbering, so the routine it came through is kept only for reports).
struct ItemRef {
    int32_t id = 0;
    bool object = false;
    size_t offset = 0;   // into Section::bytes
    uint16_t size = 0;   // bytes of payload actually held
};

struct Section {
    uint32_t index = 0;            // 0 for the file's first section
    int32_t sectionType = 0;
    std::string name;              // routine 27, empty when not named
    bool noChart = false;          // routine 29: a presentation without chart
    std::vector<Rgb> palette;      // as sent between 37 and 39
    bool hasHeader = false;
    SectionHeader header{};
    std::vector<ItemRef> items;
    std::vector<uint8_t> bytes;    // the payloads, one after the other
    bool truncated = false;        // more items than kMaxItemBytes held
    // Items of a framed section past SectionBuilder::keepCost: counted,
    // not kept, never drawn.
    uint64_t itemsPastCost = 0;

    // A section whose items were not kept (SectionBuilder::keepFramedItems
    // off) has them sent again by `replay`, in order, from a new read of
    // the file; the count and a hash of what was seen let the replay check
    // that it sends the same items.  Replay throws when it cannot.
    using ItemVisit = std::function<void(int32_t id, const uint8_t *payload, uint16_t size)>;
    std::function<void(const ItemVisit &)> replay;
    bool itemsKept = true;
    uint64_t itemCount = 0;
    uint64_t itemHash = 0;

    // The header's extents enclose an area: the page is known before any
    // item, so the items can be drawn as they arrive.
    bool framed() const;

    // Payload of an item.
    const uint8_t *payload(const ItemRef &item) const {
        return item.size == 0 ? nullptr : bytes.data() + item.offset;
    }
    // Appends an item (for tests and the builder).
    void addItem(int32_t id, const void *payload, uint16_t size, bool object = true);
};

class SectionBuilder {
public:
    // Payload bytes kept per section; later items are dropped and the
    // section marked truncated.
    static constexpr size_t kMaxItemBytes = size_t{256} << 20;

    // Called with every section once it has ended.
    std::function<void(Section &&)> onSection;
    // Off: the items of a section framed by its header when its first item
    // arrives are counted and hashed, not kept (memory does not grow with
    // the section); the section must then be given a replay.  Sections
    // that need their items for their page are kept whatever this says.
    bool keepFramedItems = true;
    // Not 0: a section framed by its header keeps its items only while the
    // drawCost of those kept, at the least reach (256 pixels or less), is
    // below this; the rest are counted in Section::itemsPastCost.  A drawing
    // within a budget (SectionRenderer::setBudget) of at most this, at any
    // size, draws from them what it would draw from all, since each item
    // costs it at least as much; memory then stays within the budget's.
    uint64_t keepCost = 0;
    // Called with each item of a section whose items are not kept.
    std::function<void(const Section &, int32_t id, uint16_t size, const uint8_t *payload)> onDroppedItem;

    void sectionStart(int32_t sectionType);
    void sectionName(std::string_view name);
    void noChart();
    void paletteStart();
    void paletteEntry(int32_t red, int32_t green, int32_t blue);
    void paletteEnd() {}
    void sectionHeader(const SectionHeader &header);
    void objectItem(int32_t id, uint16_t size, const uint8_t *payload);
    void attributeItem(int32_t id, uint16_t size, const uint8_t *payload);
    // Break 2 or 3: the section is complete.  Also safe when none is open.
    void endSection();

    // The hash of items that Section::itemHash holds, item by item.
    static uint64_t hashItem(uint64_t hash, int32_t id, uint16_t size, const uint8_t *payload);
    static constexpr uint64_t kHashStart = 14695981039346656037ull;

    bool sectionOpen() const { return open_; }
    uint32_t sectionsEnded() const { return next_; }

private:
    void item(int32_t id, uint16_t size, const uint8_t *payload, bool object);
    Section current_;
    bool open_ = false;
    bool decided_ = false;  // whether the open section keeps its items
    bool bounded_ = false;  // whether keepCost bounds them
    uint64_t keptCost_ = 0;
    uint32_t next_ = 0;
};

// A page for a presentation's chart that cannot be had, naming it:
// `chart "NAME": not found` (or "refused", "not a chart").
Section missingChartPage(const hgfhost::FileReport::Gap &gap);

// Puts a missingChartPage, kept in `store`, among a document's `pages`
// (numbered `numbers`, ascending) for each gap that `wanted` takes, in
// its place, so that a PDF of a presentation keeps its numbers.
void insertMissingChartPages(std::vector<const Section *> &pages, std::vector<uint32_t> &numbers,
                             const std::vector<hgfhost::FileReport::Gap> &gaps,
                             const std::function<bool(uint32_t)> &wanted, std::list<Section> &store);

}  // namespace hgfrender
