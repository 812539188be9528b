// Shared by the robustness tests: the plan of the fault-injecting stream
// (support/fault_stream.h), the fixtures (the bundled examples and a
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
#include "support/fault_stream.h"
#include "support/test_support.h"

namespace robust {

using hgftest::Bytes;

// What the streams of one read do and how often they were called.
using FaultPlan = hgftest::HostCalls;
using hgftest::kindName;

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

// Reads the fixture through a FaultStream over memory: open, then sections and reads
// until break 2, at most maxReads read calls.  After every call no sibling
// stream may be open; at the end every stream the filter opened must have
// been closed.
inline Outcome ReadPlanned(const Fixture &f, std::shared_ptr<FaultPlan> plan,
                           uint32_t maxReads = 2000) {
    auto stream = std::make_unique<hgftest::FaultStream>(
        std::make_unique<hgfhost::MemoryStream>(std::make_shared<const Bytes>(f.file), f.name,
                                                f.folder),
        plan);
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
        // Before the session deletes what the filter left open.
        EXPECT_EQ(plan->closes, plan->opened) << "a stream the filter opened was not closed";
    }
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
