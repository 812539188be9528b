#include "hgfrender/section.h"

#include <cstring>

namespace hgfrender {

void Section::addItem(int32_t id, const void *payload, uint16_t size, bool object) {
    ItemRef ref;
    ref.id = id;
    ref.object = object;
    ref.offset = bytes.size();
    ref.size = payload == nullptr ? 0 : size;
    if (ref.size != 0) {
        const auto *p = static_cast<const uint8_t *>(payload);
        bytes.insert(bytes.end(), p, p + ref.size);
    }
    items.push_back(ref);
}

void SectionBuilder::sectionStart(int32_t sectionType) {
    // A section start while one is open ends it: the filter always ends a
    // section with a break, but a host must not lose drawing if it did not.
    if (open_) endSection();
    current_ = Section{};
    current_.index = next_;
    current_.sectionType = sectionType;
    open_ = true;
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
    Section done = std::move(current_);
    current_ = Section{};
    if (onSection) onSection(std::move(done));
}

}  // namespace hgfrender
