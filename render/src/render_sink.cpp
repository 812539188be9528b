#include "hgfrender/render_sink.h"

#include <stdexcept>

#include "hgfhost/error.h"
#include "hgfhost/session.h"

namespace hgfrender {

RenderSink::RenderSink(bool keepFramedItems) {
    builder_.keepFramedItems = keepFramedItems;
    builder_.onSection = [this](Section &&section) { sections.push_back(std::move(section)); };
}

int32_t RenderSink::onBreak(int32_t code) {
    if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) builder_.endSection();
    return 0;
}

void RenderSink::onSiblingRequest(const hgfhost::SiblingEvent &s) { missing.sibling(s); }

namespace {

// Reads the sections again the way RenderSink does, and hands on the items
// of one of them.
class ReplaySink final : public hgfhost::EventSink {
public:
    ReplaySink(uint32_t target, const Section::ItemVisit &visit) : target_(target), visit_(visit) {
        builder_.keepFramedItems = false;
        builder_.onDroppedItem = [this](const Section &s, int32_t id, uint16_t size, const uint8_t *p) {
            if (s.index != target_) return;
            ++count;
            hash = SectionBuilder::hashItem(hash, id, size, p);
            visit_(id, p, size);
        };
        builder_.onSection = [this](Section &&s) {
            if (s.index == target_) {
                ended = true;
                keptInstead = s.itemsKept;
            }
        };
    }

    bool ended = false;
    bool keptInstead = false;
    uint64_t count = 0;
    uint64_t hash = SectionBuilder::kHashStart;

    int32_t onBreak(int32_t code) override {
        if (code == HGF_BREAK_DATA_END || code == HGF_BREAK_SECTION) builder_.endSection();
        return 0;
    }
    void onSectionStart(int32_t sectionType) override { builder_.sectionStart(sectionType); }
    void onSectionName(std::string_view name) override { builder_.sectionName(name); }
    void onNoChart(int32_t) override { builder_.noChart(); }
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
    void finish() { builder_.endSection(); }

private:
    uint32_t target_;
    const Section::ItemVisit &visit_;
    SectionBuilder builder_;
};

struct Expected {
    uint32_t index;
    uint64_t count, hash;
};

void replay(const hgfhost::FilterLibrary &library, const std::string &path,
            const std::shared_ptr<const hgfhost::SearchFolders> &folders, const Expected &expected,
            const Section::ItemVisit &visit) {
    ReplaySink sink(expected.index, visit);
    std::unique_ptr<hgfhost::FileStream> stream;
    try {
        stream = hgfhost::FileStream::open(path, folders);
    } catch (const hgfhost::HostError &error) {
        throw std::runtime_error(std::string("cannot read ") + error.what() + " again");
    }
    hgfhost::Session session(library, std::move(stream), sink);
    bool recognised = session.open().recognised();
    while (recognised && !sink.ended) {
        session.beginSection();
        hgfhost::ReadStatus status = hgfhost::ReadStatus::Paused;
        while (status == hgfhost::ReadStatus::Paused) status = session.read();
        if (status != hgfhost::ReadStatus::SectionEnded) break;
    }
    sink.finish();
    if (!session.stream().lastError().empty())
        throw std::runtime_error(session.stream().lastError());
    if (!sink.ended || sink.keptInstead || sink.count != expected.count || sink.hash != expected.hash)
        throw std::runtime_error(path + ": changed while it was being converted");
}

}  // namespace

void attachReplays(std::vector<Section> &sections, const hgfhost::FilterLibrary &library,
                   const std::string &path, std::shared_ptr<const hgfhost::SearchFolders> folders) {
    for (Section &section : sections) {
        if (section.itemsKept) continue;
        Expected expected{section.index, section.itemCount, section.itemHash};
        section.replay = [&library, path, folders, expected](const Section::ItemVisit &visit) {
            replay(library, path, folders, expected, visit);
        };
    }
}

}  // namespace hgfrender
