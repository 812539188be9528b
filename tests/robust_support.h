// Shared by the robustness tests: a host stream that fails, shortens and
// counts its calls as a plan says, the fixtures (the bundled examples and a
// few written here), and a driver that reads a file as a host would while
// checking what must hold after every call.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "hgfhost/events.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "hgfwriter/writer.h"
#include "support/test_support.h"

namespace robust {

using hgftest::Bytes;

// What the streams of one read do, shared by a stream and its siblings.
struct FaultPlan {
    enum class Kind { None, Read, Seek, Tell, Open };
    Kind kind = Kind::None;
    int at = 0;                 // the at-th call of that kind fails (from 1)
    uint32_t shortBase = 0;     // > 0: reads of the file opened deliver at most this
    uint32_t shortSibling = 0;  // > 0: reads of siblings deliver at most this
    int opensBeforeFailing = -1;  // >= 0: this many opens succeed, later ones fail
    bool siblingReadsFail = false;  // opens succeed, every read of the opened file fails
    // Counts of every call, failed or not.
    int reads = 0, seeks = 0, tells = 0, opens = 0;
    uint64_t bytesAsked = 0, bytesDelivered = 0;

    int count(Kind k) const {
        switch (k) {
            case Kind::Read: return reads;
            case Kind::Seek: return seeks;
            case Kind::Tell: return tells;
            case Kind::Open: return opens;
            default: return 0;
        }
    }
};

inline const char *kindName(FaultPlan::Kind k) {
    switch (k) {
        case FaultPlan::Kind::Read: return "read";
        case FaultPlan::Kind::Seek: return "seek";
        case FaultPlan::Kind::Tell: return "tell";
        case FaultPlan::Kind::Open: return "open";
        default: return "none";
    }
}

// A stream over bytes in memory that follows a FaultPlan.  Names are found
// in the folder by their bare name (after the last backslash, slash or
// colon), without regard to case.
class PlannedStream final : public hgfhost::Stream {
public:
    PlannedStream(std::shared_ptr<const Bytes> bytes, std::string name,
                  std::shared_ptr<const hgfhost::MemoryFolder> folder,
                  std::shared_ptr<FaultPlan> plan, bool sibling)
        : bytes_(std::move(bytes)), folder_(std::move(folder)), plan_(std::move(plan)),
          sibling_(sibling) {
        setName(std::move(name));
    }

    int32_t read(void *destination, uint32_t count, uint32_t *delivered) override {
        *delivered = 0;
        ++plan_->reads;
        plan_->bytesAsked += count;
        if (released_ || fails(FaultPlan::Kind::Read, plan_->reads)) return 1;
        if (sibling_ && plan_->siblingReadsFail) return 1;
        const uint32_t most = sibling_ ? plan_->shortSibling : plan_->shortBase;
        if (most > 0 && count > most) count = most;
        const uint64_t size = bytes_->size();
        const uint64_t n = position_ >= size ? 0 : std::min<uint64_t>(count, size - position_);
        if (n > 0) std::memcpy(destination, bytes_->data() + position_, n);
        position_ += n;
        *delivered = static_cast<uint32_t>(n);
        plan_->bytesDelivered += n;
        return 0;
    }
    int32_t seek(uint32_t offset) override {
        ++plan_->seeks;
        if (released_ || fails(FaultPlan::Kind::Seek, plan_->seeks)) return 1;
        position_ = offset;
        return 0;
    }
    int32_t tell(uint32_t *position) override {
        ++plan_->tells;
        if (released_ || fails(FaultPlan::Kind::Tell, plan_->tells)) return 1;
        *position = static_cast<uint32_t>(position_);
        return 0;
    }
    void release() override { released_ = true; }
    hgfhost::Resolution resolve(uint32_t, std::string_view name) override {
        ++plan_->opens;
        hgfhost::Resolution r;
        r.outcome = hgfhost::SiblingOutcome::NotFound;
        const bool injected =
            fails(FaultPlan::Kind::Open, plan_->opens) ||
            (plan_->opensBeforeFailing >= 0 && plan_->opens > plan_->opensBeforeFailing);
        if (injected || !folder_) {
            r.reason = "failure injected by the test";
            return r;
        }
        const size_t cut = name.find_last_of("\\/:");
        const std::string_view bare = cut == std::string_view::npos ? name : name.substr(cut + 1);
        const auto *entry = folder_->find(bare);
        if (entry == nullptr) {
            r.reason = "no such file";
            return r;
        }
        r.outcome = hgfhost::SiblingOutcome::Opened;
        r.path = entry->first;
        r.stream = std::make_unique<PlannedStream>(entry->second, entry->first, folder_, plan_,
                                                   true);
        return r;
    }

private:
    bool fails(FaultPlan::Kind k, int n) const { return plan_->kind == k && plan_->at == n; }

    std::shared_ptr<const Bytes> bytes_;
    std::shared_ptr<const hgfhost::MemoryFolder> folder_;
    std::shared_ptr<FaultPlan> plan_;
    bool sibling_;
    uint64_t position_ = 0;
    bool released_ = false;
};

// A file to read and the files beside it.
struct Fixture {
    std::string name;
    Bytes file;
    std::shared_ptr<hgfhost::MemoryFolder> folder;
};

inline Bytes ReadFile(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::filesystem::path ExamplesDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "examples";
}

// A 3.x chart larger than the filter's 2048-byte read window, naming a
// palette file, with a group of every kind of shape.
inline Bytes LargeChart() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 2000, 1500});
    w.paletteReference("C:\\PALS\\OCEAN.PAL");
    for (int g = 0; g < 12; ++g) {
        w.group({0, 0, 2000, 1500});
        w.lineColour(hgfw::Colour::entry(static_cast<uint8_t>(g)));
        for (int i = 0; i < 8; ++i)
            w.ellipse(static_cast<int16_t>(100 * i), 200, 30, 40,
                      static_cast<uint16_t>(hgfw::kEllipse + (i % 2)));
        w.polyline(hgfw::PathList::of({{{0, 0}, {100, 50}, {200, 0}}}));
        w.rectangle(3, 12, 10, 10, 200, 150, hgfw::kRectangle + 1);
        hgfw::Text3 t;
        t.text = "Label";
        w.text(t);
        w.endGroup();
    }
    w.endRecord();
    return w.bytes();
}

// Every bundled example (each beside all the others, so that the
// presentation finds its charts and bars.ch3 its palette) and the large
// chart.
inline std::vector<Fixture> Fixtures() {
    auto folder = std::make_shared<hgfhost::MemoryFolder>();
    std::vector<Fixture> out;
    std::vector<std::filesystem::path> paths;
    for (const auto &entry : std::filesystem::directory_iterator(ExamplesDir()))
        if (entry.path().extension() != ".md") paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    for (const auto &path : paths) folder->add(path.filename().string(), ReadFile(path));
    for (const auto &path : paths) {
        if (path.extension() == ".pal") continue;
        out.push_back({path.filename().string(), ReadFile(path), folder});
    }
    out.push_back({"large.ch3", LargeChart(), folder});
    return out;
}

struct Outcome {
    hgfhost::OpenResult open;
    bool limitReached = false;
    std::vector<hgfhost::Event> events;
};

// Reads the fixture through a PlannedStream: open, then sections and reads
// until break 2, at most maxReads read calls.  After every call no sibling
// stream may be open; at the end every stream the filter opened must have
// been closed.
inline Outcome ReadPlanned(const Fixture &f, std::shared_ptr<FaultPlan> plan,
                           uint32_t maxReads = 2000) {
    auto counter = std::make_shared<hgfhost::HostCallCounter>();
    auto stream = std::make_unique<PlannedStream>(std::make_shared<const Bytes>(f.file), f.name,
                                                  f.folder, plan, false);
    stream->setCounter(counter);
    hgfhost::RecordingSink sink;
    hgfhost::SessionOptions options;
    options.maxReadCalls = maxReads;
    Outcome out;
    {
        hgfhost::Session session(hgftest::filter(), std::move(stream), sink, options);
        out.open = session.open();
        EXPECT_EQ(session.openSiblings(), 0u) << "after VwStreamOpen";
        if (out.open.recognised()) {
            for (uint32_t sections = 0;; ++sections) {
                if (sections > maxReads) {
                    out.limitReached = true;
                    break;
                }
                session.beginSection();
                EXPECT_EQ(session.openSiblings(), 0u) << "after VwStreamSection";
                hgfhost::ReadStatus status = hgfhost::ReadStatus::Paused;
                while (status == hgfhost::ReadStatus::Paused) {
                    status = session.read();
                    EXPECT_EQ(session.openSiblings(), 0u) << "after VwStreamRead";
                }
                if (status == hgfhost::ReadStatus::LimitReached) out.limitReached = true;
                if (status != hgfhost::ReadStatus::SectionEnded) break;
            }
        }
    }
    EXPECT_EQ(counter->closes, counter->opened) << "a stream the filter opened was not closed";
    out.events = std::move(sink.events);
    return out;
}

// The events as text lines, for comparing two reads.
inline std::vector<std::string> Lines(const std::vector<hgfhost::Event> &events) {
    std::vector<std::string> out;
    for (const auto &e : events) {
        if (e.kind == hgfhost::EventKind::SiblingRequest ||
            e.kind == hgfhost::EventKind::SiblingClose)
            continue;  // the stream's own calls differ with the plan
        std::string line = std::string(hgfhost::kindName(e.kind)) + " " +
                           std::to_string(e.code) + " " + std::to_string(e.answer) + " " +
                           std::to_string(e.red) + "," + std::to_string(e.green) + "," +
                           std::to_string(e.blue) + " " + e.text + " ";
        for (uint8_t b : e.payload) line += std::to_string(b) + ".";
        out.push_back(std::move(line));
    }
    return out;
}

inline size_t Count(const std::vector<hgfhost::Event> &events, hgfhost::EventKind kind) {
    size_t n = 0;
    for (const auto &e : events) n += e.kind == kind ? 1 : 0;
    return n;
}

}  // namespace robust
