// Every fixture read three ways gives the same drawing: without a stop,
// with a stop at every break 10 (each read call returning and the next one
// resuming), and with a return to a position saved at a break.  The
// fixtures are the bundled examples, every fuzz seed and the charts the
// white-box tests build.
//
// A read call starts with items of its own (background mode; text colour
// for 2.x charts); those are left out, and the reading that never stops is
// given at each break the values a new read call starts with.  A return restores only the saved
// position, not the drawing state, so it is made two ways: at once (the
// drawing state is the one of the save), and after the rest of the file was
// read, with the drawing state put back as it was at the save.  Every item
// must match, apart from what entering a read call resets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "hg2_fixture.h"
#include "hg3_fixture.h"
#include "hgfwriter/writer.h"
#include "resume_fixtures.h"

namespace {

namespace fs = std::filesystem;
using hgft::Bytes;

struct Fixture {
    std::string name;
    Bytes file;
    std::map<std::string, Bytes> folder;
};

const fs::path kSourceRoot = fs::path(__FILE__).parent_path() / "../..";
constexpr size_t kControlSize = 8;                     // of every fuzz input
constexpr std::string_view kSeparator = "\xF5\xF5" "FILE";  // presentation inputs

Bytes Load(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<fs::path> FilesIn(const fs::path &folder) {
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Bytes> Segments(const Bytes &data) {
    std::vector<Bytes> out(1);
    for (size_t i = 0; i < data.size();) {
        if (data.size() - i >= kSeparator.size() &&
            std::equal(kSeparator.begin(), kSeparator.end(), data.begin() + static_cast<long>(i))) {
            out.emplace_back();
            i += kSeparator.size();
        } else {
            out.back().push_back(data[i++]);
        }
    }
    return out;
}

// A 3.x chart naming FUZZ.PAL: the palette seeds are read beside it.
Bytes ChartNamingFuzzPal() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 1000, 600});
    w.paletteReference("C:\\PALS\\FUZZ.PAL");
    w.group({10, 20, 900, 500});
    w.lineColour(hgfw::Colour::entry(3));
    w.fillColour(hgfw::Colour::entry(17));
    w.ellipse(100, 100, 50, 40, hgfw::kEllipse + 1);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

std::vector<Fixture> Fixtures() {
    std::vector<Fixture> all;
    std::map<std::string, Bytes> examples;
    for (const fs::path &p : FilesIn(kSourceRoot / "examples"))
        if (p.extension() != ".md") examples[p.filename().string()] = Load(p);
    for (const auto &[name, bytes] : examples)
        if (name.ends_with(".ch3") || name.ends_with(".ch2") || name.ends_with(".prs"))
            all.push_back({"examples/" + name, bytes, examples});
    for (const char *set : {"corpus", "regression"}) {
        const fs::path root = kSourceRoot / "fuzz" / set;
        for (const fs::path &p : FilesIn(root / "file")) {
            Bytes data = Load(p);
            data.erase(data.begin(), data.begin() + static_cast<long>(std::min(kControlSize, data.size())));
            all.push_back({std::string("fuzz/") + set + "/file/" + p.filename().string(), data, {}});
        }
        for (const fs::path &p : FilesIn(root / "presentation")) {
            Bytes data = Load(p);
            data.erase(data.begin(), data.begin() + static_cast<long>(std::min(kControlSize, data.size())));
            std::vector<Bytes> parts = Segments(data);
            Fixture f{std::string("fuzz/") + set + "/presentation/" + p.filename().string(), parts[0], {}};
            for (size_t i = 1; i < parts.size() && i <= 8; ++i)
                f.folder["F" + std::to_string(i)] = parts[i];
            all.push_back(std::move(f));
        }
        for (const fs::path &p : FilesIn(root / "palette")) {
            Bytes data = Load(p);
            data.erase(data.begin(), data.begin() + static_cast<long>(std::min(kControlSize, data.size())));
            all.push_back({std::string("fuzz/") + set + "/palette/" + p.filename().string(),
                           ChartNamingFuzzPal(), {{"FUZZ.PAL", data}}});
        }
    }
    for (hgft::BuiltFixture &f : hgft::ResumeFixtures())
        all.push_back({f.name, std::move(f.file), std::move(f.folder)});
    return all;
}

std::string Describe(const hgft::Event &e) {
    std::string out = std::to_string(e.routine) + ":" + std::to_string(e.code);
    char hex[3];
    if (!e.payload.empty()) out += " ";
    for (uint8_t b : e.payload) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        out += hex;
    }
    if (!e.text.empty()) out += " '" + e.text + "'";
    if (e.routine == HGF_SORTN_PALETTE_ENTRY)
        out += " " + std::to_string(e.r) + "," + std::to_string(e.g) + "," + std::to_string(e.b);
    return out;
}

bool IsItem(const hgft::Event &e) {
    return e.routine == HGF_SORTN_OBJECT_ITEM || e.routine == HGF_SORTN_ATTRIBUTE_ITEM;
}

// One reading of a fixture.  Breaks are not recorded: their answers are
// what differs between the ways of reading.
struct Reading {
    std::vector<std::string> events;  // every other routine call, described
    std::vector<size_t> sectionEnds;  // events.size() at each section's end
    struct Mark {
        StreamSaveData save;
        size_t section;
        size_t at;            // events read before the save
        hgf::FilterProc was;  // the whole block at the save
    };
    std::vector<Mark> marks;  // a position saved at every stop
    std::vector<int> stops;   // the break 10 (counted from 1) of every stop
};

constexpr int kMaxSections = 64;
constexpr int kMaxCalls = 20000;

// The events without the mode of each path's draw item: every entry into
// the 3.x object records turns the fill switch, which decides it, back on.
std::vector<std::string> WithoutDrawModes(std::vector<std::string> events) {
    const std::string draw = std::to_string(HGF_SORTN_OBJECT_ITEM) + ":" +
                             std::to_string(HGF_ITEM_DRAW_PATH) + " ";
    for (std::string &e : events)
        if (e.starts_with(draw)) e.resize(draw.size());
    return events;
}

// What a read call sets as it starts, given to the reading that never stops
// at each break where the other one stopped: the pen widths (back to 20) on entering the object
// records of a 3.x group again, the justification a 2.x text line without
// one takes over (back to left).
void AsANewCallWouldStart(hgf::FilterProc &p) {
    if (p.chartKind == hgf::kFileChart2) {
        p.lastJustify = 1;
    } else if (hgf::ResumeAt(p) == hgf::kResumeInGroup) {
        p.pen.width = 20;
        p.pen.width2 = 20;
    }
}

// "" when the two agree, else where they part.
std::string Difference(const std::vector<std::string> &got, const std::vector<std::string> &want) {
    const size_t n = std::min(got.size(), want.size());
    for (size_t i = 0; i < n; ++i)
        if (got[i] != want[i])
            return "event " + std::to_string(i) + ": " + got[i] + " instead of " + want[i];
    if (got.size() != want.size())
        return std::to_string(got.size()) + " events instead of " + std::to_string(want.size());
    return "";
}

class Reader {
public:
    // With `stop`, every break 10 ends the read call (where the filter
    // heeds the answer); without, the read goes on, and at the breaks
    // numbered in `callStarts` (counted from 1) it is given what a new read
    // call would start with.
    Reader(const Fixture &f, bool stop, const std::vector<int> *callStarts = nullptr)
        : s_(f.file, f.folder) {
        s_.recorder.breakAnswer = [this, stop, callStarts](int32_t code) -> int32_t {
            if (code != HGF_BREAK_CHECK) return 1;
            ++checks_;
            if (stop) return 1;
            if (callStarts != nullptr &&
                std::find(callStarts->begin(), callStarts->end(), checks_) != callStarts->end())
                AsANewCallWouldStart(Proc());
            return 0;
        };
    }

    bool Open() { return s_.Open() == 0; }

    // Read calls until break 2 or 3 (or the bound).  Returns that break, 0
    // at the bound.  At every stop, `atStop` runs.
    template <typename AtStop>
    int32_t ReadSection(Reading &out, AtStop atStop) {
        for (int calls = 0; calls < kMaxCalls; ++calls) {
            const bool chart2 = s_.Proc().chartKind == hgf::kFileChart2;
            const size_t before = s_.recorder.events.size();
            VwStreamRead(s_.Handle(), s_.ProcPtr());
            int32_t end = 0;
            size_t opening = chart2 ? 2 : 1;  // the items every call starts with
            for (size_t i = before; i < s_.recorder.events.size(); ++i) {
                const hgft::Event &e = s_.recorder.events[i];
                if (e.routine == HGF_SORTN_BREAK) {
                    if (e.code == HGF_BREAK_DATA_END || e.code == HGF_BREAK_SECTION) end = e.code;
                    continue;
                }
                if (IsItem(e) && opening > 0) {
                    --opening;
                    continue;
                }
                Add(out, e);
            }
            s_.recorder.events.clear();
            if (end != 0) return end;
            out.stops.push_back(checks_);
            atStop();
        }
        return 0;
    }

    // Section start, its events, then its reads.
    template <typename AtStop>
    int32_t Section(Reading &out, AtStop atStop) {
        VwStreamSection(s_.Handle(), s_.ProcPtr());
        for (const hgft::Event &e : s_.recorder.events)
            if (e.routine != HGF_SORTN_BREAK) Add(out, e);
        s_.recorder.events.clear();
        return ReadSection(out, atStop);
    }

    StreamSaveData Save() {
        VwStreamTell(s_.Handle(), s_.ProcPtr());
        StreamSaveData saved{};
        VwGetData(&saved, s_.ProcPtr());
        return saved;
    }

    int16_t Return(const StreamSaveData &saved) {
        VwSetData(&saved, s_.ProcPtr());
        return VwStreamSeek(s_.Handle(), s_.ProcPtr());
    }

    // A return to a position saved earlier, with the drawing state put back
    // as it was at the save (a saved position does not hold it).  What the
    // return itself must find again keeps what the later reads left: the
    // current chart and the block reader of a presentation.
    int16_t ReturnWithDrawingState(const Reading::Mark &mark) {
        hgf::FilterProc &p = Proc();
        hgf::FilterProc later = p;
        p = mark.was;
        p.stream = later.stream;
        p.chartKind = later.chartKind;
        std::memcpy(p.blockBuffer, later.blockBuffer, sizeof p.blockBuffer);
        std::memcpy(p.chartFileName, later.chartFileName, sizeof p.chartFileName);
        p.loadedChartIndex = later.loadedChartIndex;
        p.loadedBlock = later.loadedBlock;
        p.blockFill = later.blockFill;
        p.save = later.save;
        return Return(mark.save);
    }

    hgf::FilterProc &Proc() { return s_.Proc(); }

private:
    static void Add(Reading &out, const hgft::Event &e) {
        out.events.push_back(Describe(e));
    }

    hgft::Session s_;
    int checks_ = 0;  // breaks 10 so far
};

// The whole file: sections until break 2.  With `stop`, every break 10
// stops the read; with `saveAtStops`, a position is saved at every stop
// (and, with `returnAtOnce`, returned to at once).
Reading ReadFixture(const Fixture &f, bool stop, bool saveAtStops, bool returnAtOnce,
                    Reader *keep = nullptr, const std::vector<int> *callStarts = nullptr) {
    Reading out;
    Reader local(f, stop, callStarts);
    Reader &r = keep != nullptr ? *keep : local;
    if (!r.Open()) return out;
    for (size_t section = 0; section < kMaxSections; ++section) {
        const int32_t end = r.Section(out, [&] {
            if (!saveAtStops) return;
            out.marks.push_back({r.Save(), section, out.events.size(), r.Proc()});
            if (returnAtOnce) {
                EXPECT_EQ(r.Return(out.marks.back().save), 0);
            }
        });
        out.sectionEnds.push_back(out.events.size());
        if (end != HGF_BREAK_SECTION) break;
    }
    return out;
}

TEST(ResumeOracle, CoversEveryKindOfFixture) {
    const std::vector<Fixture> all = Fixtures();
    size_t examples = 0, seeds = 0, built = 0;
    for (const Fixture &f : all) {
        if (f.name.starts_with("examples/")) ++examples;
        else if (f.name.starts_with("fuzz/")) ++seeds;
        else ++built;
    }
    EXPECT_GE(examples, 8u);
    EXPECT_GE(seeds, 40u);
    EXPECT_GE(built, 4u);
}

TEST(ResumeOracle, EveryFixtureReadsTheSameWhereverItStops) {
    for (const Fixture &f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const Reading stopped = ReadFixture(f, true, false, false);
        const Reading unbroken = ReadFixture(f, false, false, false, nullptr, &stopped.stops);
        EXPECT_EQ(Difference(WithoutDrawModes(stopped.events), WithoutDrawModes(unbroken.events)), "")
            << "stopping at every break";

        // A return at once to the position saved at each stop.
        const Reading roundTrips = ReadFixture(f, true, true, true);
        EXPECT_EQ(Difference(roundTrips.events, stopped.events), "") << "returning at once";

        // Every position saved, the file read to its end, then a return to
        // each position in turn and a read to the end of its section.
        Reader r(f, true);
        const Reading first = ReadFixture(f, true, true, false, &r);
        for (size_t m = 0; m < first.marks.size(); ++m) {
            const Reading::Mark &mark = first.marks[m];
            if (r.ReturnWithDrawingState(mark) != 0) {
                ADD_FAILURE() << "no return to position " << m;
                continue;
            }
            Reading again;
            EXPECT_NE(r.ReadSection(again, [] {}), 0) << "position " << m;
            const auto from = first.events.begin() + static_cast<long>(mark.at);
            const auto to = first.events.begin() + static_cast<long>(first.sectionEnds[mark.section]);
            EXPECT_EQ(Difference(again.events, std::vector<std::string>(from, to)), "")
                << "returning later to position " << m;
        }
    }
}

}  // namespace
