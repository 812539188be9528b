/*
 * Collects the items of one section at a time into a Section and hands it to onSection when the
 * section ends. sectionStart opens it, the name, palette and header calls describe it, and object
 * and attribute items both go through item(), which either stores them or folds them into a
 * running hash. That choice falls at the section's first item, so the header has to arrive before
 * it. While no section is open, the other calls do nothing. The free functions at the end build
 * pages that stand for missing charts and slot them into a page list by number.
 */
#include "hgfrender/section.h"

#include <algorithm>
#include <cstring>

#include "hgfilter/hgfilter_items.h"
#include "hgfrender/renderer.h"

namespace hgfrender {

void Section::addItem(int32_t id, const void *payload, uint16_t size, bool object) {
    ItemRef ref;
    ref.id = id;
    ref.object = object;
    // An offset, not a pointer, because bytes may reallocate as later items are appended.
    ref.offset = bytes.size();
    ref.size = payload == nullptr ? 0 : size;
    if (ref.size != 0) {
        const auto *p = static_cast<const uint8_t *>(payload);
        bytes.insert(bytes.end(), p, p + ref.size);
    }
    items.push_back(ref);
}

bool Section::framed() const {
    // Only equal edges fail the test, so a header with left greater than right still counts as
    // framed.
    return hasHeader && header.left != header.right && header.top != header.bottom;
}

uint64_t SectionBuilder::hashItem(uint64_t hash, int32_t id, uint16_t size, const uint8_t *payload) {
    // A multiply-xorshift over eight bytes at a time: the id and size, the
    // payload's whole words, then its last bytes with their count.  It
    // tells a second read of a file from the first, and costs a small part
    // of the read (a byte at a time it was a sixth of `text`'s time).
    auto mix = [&hash](uint64_t word) {
        hash ^= word;
        hash *= 0x9E3779B97F4A7C15ull;
        hash ^= hash >> 29;
    };
    // The cast through uint32_t stops a negative id from sign-extending over the size bits. Id 5
    // with size 2 gives 0x200000005.
    mix(static_cast<uint64_t>(static_cast<uint32_t>(id)) | (static_cast<uint64_t>(size) << 32));
    if (payload == nullptr) return hash;
    uint16_t i = 0;
    for (; size - i >= 8; i = static_cast<uint16_t>(i + 8)) {
        uint64_t word = 0;
        // memcpy because the payload need not be aligned to eight bytes.
        std::memcpy(&word, payload + i, sizeof word);
        mix(word);
    }
    // At most seven bytes remain, so the top byte is free for their count: size 11 mixes one whole
    // word, then three bytes in bits 0 to 23 with 3 in bits 56 to 63.
    uint64_t tail = static_cast<uint64_t>(size - i) << 56;
    for (unsigned k = 0; i + k < size; ++k) tail |= static_cast<uint64_t>(payload[i + k]) << (8 * k);
    mix(tail);
    return hash;
}

void SectionBuilder::sectionStart(int32_t sectionType) {
    // A section start while one is open ends it: the filter always ends a
    // section with a break, but a host must not lose drawing if it did not.
    if (open_) endSection();
    current_ = Section{};
    current_.index = next_;
    current_.sectionType = sectionType;
    current_.itemHash = kHashStart;
    open_ = true;
    decided_ = false;
    keptCost_ = 0;
}

void SectionBuilder::sectionName(std::string_view name) {
    if (open_) current_.name.assign(name);
}

void SectionBuilder::noChart() {
    if (open_) current_.noChart = true;
}

void SectionBuilder::paletteStart() {
    if (open_) current_.palette.clear();
}

void SectionBuilder::paletteEntry(int32_t red, int32_t green, int32_t blue) {
    // Entries past 4096 are dropped, which bounds the palette whatever the input holds.
    if (!open_ || current_.palette.size() >= 4096) return;
    current_.palette.push_back({static_cast<uint8_t>(red & 0xFF), static_cast<uint8_t>(green & 0xFF),
                                static_cast<uint8_t>(blue & 0xFF)});
}

void SectionBuilder::sectionHeader(const SectionHeader &header) {
    if (!open_) return;
    current_.header = header;
    current_.hasHeader = true;
}

void SectionBuilder::objectItem(int32_t id, uint16_t size, const uint8_t *payload) {
    item(id, size, payload, true);
}

void SectionBuilder::attributeItem(int32_t id, uint16_t size, const uint8_t *payload) {
    item(id, size, payload, false);
}

void SectionBuilder::item(int32_t id, uint16_t size, const uint8_t *payload, bool object) {
    if (!open_) return;
    if (!decided_) {
        // Decided once per section: a header that comes after the first item no longer changes it.
        // Items of an unframed section are kept even when keepFramedItems is off.
        current_.itemsKept = keepFramedItems || !current_.framed();
        bounded_ = current_.itemsKept && keepCost != 0 && current_.framed();
        decided_ = true;
    }
    if (!current_.itemsKept) {
        ++current_.itemCount;
        current_.itemHash = hashItem(current_.itemHash, id, size, payload);
        if (onDroppedItem) onDroppedItem(current_, id, size, payload);
        return;
    }
    if (bounded_) {
        // Tested before the item's cost is added, so the item that crosses the bound is still
        // kept: with keepCost 10 and items costing 6 each, two are stored and the third is only
        // counted.
        if (keptCost_ >= keepCost) {
            ++current_.itemsPastCost;
            return;
        }
        keptCost_ += drawCost(id, size, 0);
    }
    if (current_.bytes.size() + size > kMaxItemBytes) {
        current_.truncated = true;
        return;
    }
    current_.addItem(id, payload, size, object);
}

void SectionBuilder::endSection() {
    if (!open_) return;
    open_ = false;
    ++next_;
    // The builder is already closed and reset when onSection runs, and the callback owns the
    // finished section.
    Section done = std::move(current_);
    current_ = Section{};
    if (onSection) onSection(std::move(done));
}

Section missingChartPage(const hgfhost::FileReport::Gap &gap) {
    Section page;
    page.sectionType = HGF_SECTION_TYPE;
    page.name = gap.name;
    page.hasHeader = true;
    page.header = {20, 0, 7500, 10000, 0, 2978, 2978, HGF_SECTION_TYPE, 0xFFFFFF};
    HgfFont font{};
    font.height = 300;
    font.weight = 400;
    page.addItem(HGF_ITEM_FONT, &font, sizeof font, false);
    // "not found", "refused" or "not a chart", without the folder searched.
    const std::string text = "chart \"" + gap.name + "\": " + gap.why.substr(0, gap.why.find(':'));
    // The text is cut to 200 bytes, which keeps count within int16_t and the payload size within
    // uint16_t.
    HgfPlacedTextHead head{5000, 3900, HGF_TEXT_CENTRE, static_cast<int16_t>(std::min<size_t>(text.size(), 200))};
    std::vector<uint8_t> payload(sizeof head + static_cast<size_t>(head.count));
    std::memcpy(payload.data(), &head, sizeof head);
    std::memcpy(payload.data() + sizeof head, text.data(), static_cast<size_t>(head.count));
    page.addItem(HGF_ITEM_PLACED_TEXT, payload.data(), static_cast<uint16_t>(payload.size()));
    return page;
}

void insertMissingChartPages(std::vector<const Section *> &pages, std::vector<uint32_t> &numbers,
                             const std::vector<hgfhost::FileReport::Gap> &gaps,
                             const std::function<bool(uint32_t)> &wanted, std::list<Section> &store) {
    for (const hgfhost::FileReport::Gap &gap : gaps) {
        if (!wanted(gap.position)) continue;
        // A list keeps its elements in place as it grows, so the pointers put into pages stay
        // valid for as long as store lives.
        const Section &page = store.emplace_back(missingChartPage(gap));
        // Needs numbers sorted and parallel to pages; inserting at the same index in both keeps
        // them so. With numbers 0, 2 and a gap at 1, the page goes in at index 1.
        const auto at = std::lower_bound(numbers.begin(), numbers.end(), gap.position) - numbers.begin();
        pages.insert(pages.begin() + at, &page);
        numbers.insert(numbers.begin() + at, gap.position);
    }
}

}  // namespace hgfrender
