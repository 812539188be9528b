#include "hgfrender/render_sink.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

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
// one of them, the target; the others only pass through.
class ReplaySink final : public hgfhost::ItemVisitor {
public:
    ReplaySink() {
        builder_.keepFramedItems = false;
        builder_.onDroppedItem = [this](const Section &s, int32_t id, uint16_t size, const uint8_t *p) {
            if (visit_ == nullptr || s.index != target_) return;
            ++count;
            hash = SectionBuilder::hashItem(hash, id, size, p);
            (*visit_)(id, p, size);
        };
        builder_.onSection = [this](Section &&s) {
            if (visit_ == nullptr || s.index != target_) return;
            ended = true;
            keptInstead = s.itemsKept;
        };
    }

    // The section to hand on next, and where its items go (null: none).
    void aim(uint32_t target, const Section::ItemVisit *visit) {
        target_ = target;
        visit_ = visit;
        ended = keptInstead = false;
        count = 0;
        hash = SectionBuilder::kHashStart;
    }
    // Sections ended so far; the next one to end has this number.
    uint32_t sectionsEnded() const { return builder_.sectionsEnded(); }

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
    uint32_t target_ = 0;
    const Section::ItemVisit *visit_ = nullptr;
    SectionBuilder builder_;
};

struct Expected {
    uint32_t index;
    uint64_t count, hash;
};

// The second read of one file, shared by the replays of its sections.
// Sections drawn in order are read on from where the last one ended, so
// the file is read once more in all rather than once per section (from
// its start each time); a section the read has passed starts a new read.
// The read is closed once the last section is drawn, so that the files of
// a batch gathered into one document are open one at a time.
class Replayer {
public:
    Replayer(const hgfhost::FilterLibrary &library, std::string path, hgfhost::ReadOptions options,
             uint32_t lastIndex)
        : library_(library), path_(std::move(path)), options_(std::move(options)), lastIndex_(lastIndex) {}

    void replay(const Expected &expected, const Section::ItemVisit &visit) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (read_ && read_->sink.sectionsEnded() > expected.index) read_.reset();
        if (!read_) read_ = std::make_unique<Read>(library_, path_, options_);
        ReplaySink &sink = read_->sink;
        sink.aim(expected.index, &visit);
        try {
            while (!sink.ended && read_->reader.readUntil(read_->reader.sections() + 1)) {
            }
        } catch (...) {
            read_.reset();
            throw;
        }
        const bool ended = sink.ended, keptInstead = sink.keptInstead;
        const uint64_t count = sink.count, hash = sink.hash;
        sink.aim(expected.index, nullptr);  // `visit` is the caller's: not kept
        std::string failure;
        if (!ended && !read_->reader.report().ok())
            failure = hgfhost::reportError(read_->reader.report()) + " (read again)";
        if (!ended || expected.index >= lastIndex_) read_.reset();
        if (!failure.empty()) throw std::runtime_error(failure);
        if (!ended || keptInstead || count != expected.count || hash != expected.hash)
            throw std::runtime_error(path_ + ": changed while it was being converted");
    }

private:
    struct Read {
        Read(const hgfhost::FilterLibrary &library, const std::string &path, const hgfhost::ReadOptions &options)
            : reader(library, path, options, sink) {}
        ReplaySink sink;  // before the reader, which holds it
        hgfhost::SectionReader reader;
    };

    const hgfhost::FilterLibrary &library_;
    std::string path_;
    hgfhost::ReadOptions options_;
    uint32_t lastIndex_;
    std::mutex mutex_;
    std::unique_ptr<Read> read_;
};

}  // namespace

void attachReplays(std::vector<Section> &sections, const hgfhost::FilterLibrary &library,
                   const std::string &path, const hgfhost::ReadOptions &options) {
    hgfhost::ReadOptions again = options;
    again.observer = nullptr;  // what the first read reported is not reported twice
    uint32_t last = 0;
    bool any = false;
    for (const Section &section : sections) {
        if (section.itemsKept) continue;
        last = std::max(last, section.index);
        any = true;
    }
    if (!any) return;
    auto replayer = std::make_shared<Replayer>(library, path, again, last);
    for (Section &section : sections) {
        if (section.itemsKept) continue;
        Expected expected{section.index, section.itemCount, section.itemHash};
        section.replay = [replayer, expected](const Section::ItemVisit &visit) {
            replayer->replay(expected, visit);
        };
    }
}

}  // namespace hgfrender
