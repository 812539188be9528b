// Frames hand out spans of the current chart's data in place when the
// stream window or the held block holds them, and copy them otherwise.
// They must do exactly what reading byte by byte through the byte getter
// (and skipping with BufferSeek) does: the same bytes, the same position
// afterwards and the same host calls.  Each test runs a reader beside one
// whose byte getter is a wrapper, which the frames do not recognise, so
// that every byte goes through the getter.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

#include "filter/format.h"
#include "base/reader.h"
#include "harness.h"
#include "hg3/point_reader.h"
#include "hgfwriter/writer.h"
#include "base/block_reader.h"

namespace {

using hgft::Bytes;

uint16_t WrappedGetter(hgf::FilterProc &proc) { return hgf::GetStreamByte(proc); }
uint16_t WrappedBlockGetter(hgf::FilterProc &proc) { return hgf::GetBlockByte(proc); }

// The format VwStreamOpen would choose for a file with this signature.
const hgf::FileFormat *FormatOf(const char *signature) {
    uint8_t head[12] = {};
    std::memcpy(head, signature, 4);
    return hgf::FileFormatOf(head);
}

Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 37 + (i >> 8));
    return b;
}

// Two sessions over the same bytes: `fast` with the stream's own byte
// getter, `slow` with the wrapper.
struct Pair {
    explicit Pair(const Bytes &bytes) : fast(bytes), slow(bytes) {
        Prepare(fast, &hgf::GetStreamByte);
        Prepare(slow, &WrappedGetter);
        Run(kPointStart);
    }
    static void Prepare(hgft::Session &s, hgf::ByteGetter getter) {
        s.Proc().format = FormatOf("HGB3");
        s.Proc().source = {getter, s.Proc().format->source.skip};
        s.Proc().stream = static_cast<hgf::StreamBuffer *>(s.Handle());
    }
    hgf::StreamBuffer &Buffer(hgft::Session &s) { return *s.Proc().stream; }

    // kFrame and kFrameToEnd enter a frame of `count` bytes (asking for
    // every byte, or stopping at the end); kPointStart begins a point list
    // (a new PointReader on each side, as each record makes one); kPointWord
    // reads a word through it.
    enum Op { kWord, kByte, kSkip, kFrame, kFrameToEnd, kPointStart, kPointWord };
    // Runs one operation on both and expects the same outcome.
    void Run(Op op, int32_t count = 0) {
        switch (op) {
            case kWord:
                ASSERT_EQ(hgf::ReadWord(fast.Proc()), hgf::ReadWord(slow.Proc()));
                break;
            case kByte:
                ASSERT_EQ(hgf::ReadByte(fast.Proc()),
                          static_cast<uint8_t>(slow.Proc().source.next(slow.Proc())));
                break;
            case kSkip:
                ASSERT_EQ(hgf::SkipBytes(count, fast.Proc()),
                          hgf::SkipBytesBeyondWindow(count, slow.Proc()));
                break;
            case kFrame:
            case kFrameToEnd: {
                const auto end = op == kFrame ? hgf::FrameEnd::kAskEveryByte
                                              : hgf::FrameEnd::kStopAtEnd;
                const auto n = static_cast<uint32_t>(count);
                Bytes a(n + 1, 0xAA), b(n + 1, 0xBB);
                const hgf::Frame fa = hgf::EnterFrame(fast.Proc(), n, a.data(), end);
                const hgf::Frame fb = hgf::EnterFrame(slow.Proc(), n, b.data(), end);
                ASSERT_EQ(fa.held, fb.held);
                ASSERT_EQ(Bytes(fa.bytes, fa.bytes + n), Bytes(fb.bytes, fb.bytes + n));
                ASSERT_EQ(a[n], 0xAA) << "written past the scratch";
                break;
            }
            case kPointStart:
                fastPoints.emplace(fast.Proc());
                slowPoints.emplace(slow.Proc());
                break;
            case kPointWord:
                ASSERT_EQ(fastPoints->Word(), slowPoints->Word());
                ASSERT_EQ(fastPoints->Ended(), slowPoints->Ended());
                break;
        }
        ExpectSameState();
    }
    void ExpectSameState() {
        ASSERT_EQ(hgf::BufferTell(Buffer(fast)), hgf::BufferTell(Buffer(slow)));
        ASSERT_EQ(Buffer(fast).remaining, Buffer(slow).remaining);
        ASSERT_EQ(Buffer(fast).baseOffset, Buffer(slow).baseOffset);
        ASSERT_EQ(Buffer(fast).fillCount, Buffer(slow).fillCount);
        ASSERT_EQ(Buffer(fast).cursor - Buffer(fast).data, Buffer(slow).cursor - Buffer(slow).data);
        ASSERT_EQ(fast.counts.reads, slow.counts.reads);
        ASSERT_EQ(fast.counts.seeks, slow.counts.seeks);
        ASSERT_EQ(fast.counts.tells, slow.counts.tells);
    }

    hgft::Session fast;
    hgft::Session slow;
    std::optional<hgf::PointReader> fastPoints;
    std::optional<hgf::PointReader> slowPoints;
};

// Frames of every size from 1 to 600 bytes, started at every offset
// around the window's edge, in a file of several windows and in one cut
// just past the edge (so that the frames also run past the end), both
// ways of meeting the end.
TEST(Frames, EverySpanAcrossTheWindowsEdgeAndTheEnd) {
    for (size_t size : {size_t{5000}, size_t{2051}}) {
        for (const Pair::Op op : {Pair::kFrame, Pair::kFrameToEnd}) {
            for (int32_t before : {0, 1, 2, 3, 7}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(before) +
                             " before the edge, " + (op == Pair::kFrame ? "every byte" : "to the end"));
                Pair pair(Pattern(size));
                for (int32_t n = 1; n <= 600; ++n) {
                    pair.Run(Pair::kSkip, static_cast<int32_t>(hgf::kWindowSize) - before -
                                              static_cast<int32_t>(hgf::BufferTell(*pair.fast.Proc().stream)));
                    pair.Run(op, n);
                    if (HasFatalFailure()) return;
                }
            }
        }
    }
}

// The places where a frame cannot be handed out in place: a word split by
// the end of the window or of the data, a skip that lands just outside the
// window on either side, and reads past the end.
TEST(Frames, EdgesOfTheWindowAndOfTheData) {
    struct Step {
        Pair::Op op;
        int32_t count;
    };
    struct Case {
        const char *name;
        size_t size;
        std::vector<Step> steps;
    } cases[] = {
        {"word split by the window's end", 5000,
         {{Pair::kByte, 0}, {Pair::kSkip, 2046}, {Pair::kWord, 0}, {Pair::kWord, 0}}},
        {"word at the last byte of the data", 5,
         {{Pair::kWord, 0}, {Pair::kWord, 0}, {Pair::kWord, 0}, {Pair::kWord, 0}}},
        {"bytes past the end", 3,
         {{Pair::kByte, 0}, {Pair::kWord, 0}, {Pair::kByte, 0}, {Pair::kByte, 0},
          {Pair::kWord, 0}, {Pair::kSkip, -4}, {Pair::kByte, 0}}},
        {"skip to the window's last byte, then exactly past it", 5000,
         {{Pair::kByte, 0}, {Pair::kSkip, 2046}, {Pair::kSkip, -2047}, {Pair::kSkip, 2048},
          {Pair::kByte, 0}, {Pair::kSkip, -1}, {Pair::kByte, 0}}},
        {"skip back to the window's first byte, then before it", 5000,
         {{Pair::kSkip, 3000}, {Pair::kWord, 0}, {Pair::kSkip, -954}, {Pair::kWord, 0},
          {Pair::kSkip, -3}, {Pair::kWord, 0}, {Pair::kSkip, 0}}},
        {"skip of 0 and backwards by 4 over a record header", 100,
         {{Pair::kWord, 0}, {Pair::kWord, 0}, {Pair::kSkip, 0}, {Pair::kSkip, -4},
          {Pair::kWord, 0}}},
        {"empty file", 0, {{Pair::kWord, 0}, {Pair::kSkip, -2}, {Pair::kByte, 0}}},
        {"a window of exactly 2048 bytes", 2048,
         {{Pair::kSkip, 2046}, {Pair::kWord, 0}, {Pair::kWord, 0}, {Pair::kSkip, -3},
          {Pair::kWord, 0}}},
        {"point word split by the window's end", 5000,
         {{Pair::kByte, 0}, {Pair::kSkip, 2046}, {Pair::kPointWord, 0}, {Pair::kPointWord, 0}}},
        {"point words at the end of the data, then no more reads", 5,
         {{Pair::kPointWord, 0}, {Pair::kPointWord, 0}, {Pair::kPointWord, 0},
          {Pair::kPointWord, 0}, {Pair::kSkip, -5}, {Pair::kPointWord, 0},
          {Pair::kPointStart, 0}, {Pair::kPointWord, 0}}},
        {"point word ending exactly at the end of the data", 4,
         {{Pair::kPointWord, 0}, {Pair::kPointWord, 0}, {Pair::kPointWord, 0},
          {Pair::kWord, 0}}},
        {"point words across a window of exactly 2048 bytes", 4096,
         {{Pair::kSkip, 2046}, {Pair::kPointWord, 0}, {Pair::kPointWord, 0}, {Pair::kSkip, -3},
          {Pair::kPointWord, 0}, {Pair::kWord, 0}}},
        {"point words in an empty file", 0,
         {{Pair::kPointWord, 0}, {Pair::kPointWord, 0}, {Pair::kByte, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pair pair(Pattern(c.size));
        for (const Step &step : c.steps) {
            pair.Run(step.op, step.count);
            if (HasFatalFailure()) return;
        }
    }
}

// A long walk of words, point words, bytes and skips in both directions, over a file of
// several windows and past its end.
TEST(Frames, RandomWalkMatchesTheByteGetter) {
    Pair pair(Pattern(9000));
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int i = 0; i < 20000; ++i) {
        const uint32_t r = next() % 18;
        if (r >= 16) {
            pair.Run(r == 16 ? Pair::kFrame : Pair::kFrameToEnd, static_cast<int32_t>(next() % 520));
        } else if (r < 5) {
            pair.Run(Pair::kWord);
        } else if (r < 7) {
            pair.Run(Pair::kByte);
        } else if (r < 11) {
            pair.Run(Pair::kPointWord);
        } else if (r < 12) {
            pair.Run(Pair::kPointStart);
        } else {
            // Mostly short moves (the decoders' steps), sometimes long ones.
            const uint32_t span = next() % 4 == 0 ? 6000 : 40;
            pair.Run(Pair::kSkip, static_cast<int32_t>(next() % (2 * span + 1)) -
                                      static_cast<int32_t>(span));
        }
        if (HasFatalFailure()) return;
        // Never far past the end: come back into the data from time to time.
        if (hgf::BufferTell(*pair.fast.Proc().stream) > 9500) pair.Run(Pair::kSkip, -5000);
        if (HasFatalFailure()) return;
    }
}

// Presentations read through the block reader: SkipBytes must leave their
// stream handle alone whatever its window holds.
TEST(Frames, PresentationSkipsGoToTheBlockReader) {
    Pair pair(Pattern(5000));
    pair.Run(Pair::kWord);
    pair.fast.Proc().format = FormatOf("HGB1");
    pair.fast.Proc().source = pair.fast.Proc().format->source;
    const uint32_t before = hgf::BufferTell(*pair.fast.Proc().stream);
    hgf::SkipBytes(10, pair.fast.Proc());
    EXPECT_EQ(hgf::BufferTell(*pair.fast.Proc().stream), before);
}

// A 3.x chart whose records cross the window's edges everywhere: strings
// of every length up to 300 and one too long for the payload, text bodies
// whose offsets lead anywhere, point lists of 1 to 300 points, colours,
// transforms and floats.
Bytes MixedChart() {
    hgfw::ChartWriter w;
    w.chart3();
    w.chartStart({0, 0, 2000, 1500});
    w.group({0, 0, 2000, 1500});
    for (int i = 0; i < 300; ++i) {
        const auto v = static_cast<int16_t>(i);
        w.lineColour(i % 2 == 0 ? hgfw::Colour::entry(static_cast<uint8_t>(i % 40))
                                : hgfw::Colour::rgb(static_cast<uint8_t>(i), 7, 9));
        hgfw::Text3 t;
        t.p1 = v;
        t.text = std::string(static_cast<size_t>(i), static_cast<char>('a' + i % 26));
        // Offsets that move the reads around the body: gaps and a tail, the
        // string before the frame's end, the trailer back inside the string,
        // past the body's end and past the window.
        switch (i % 6) {
            case 1: t.gapBeforeString = 3, t.gapAfterString = 5, t.tail = 7; break;
            case 2: t.h = 40; break;
            case 3: t.e = 72; break;
            case 4: t.e = static_cast<uint16_t>(90 + i); break;
            case 5: t.h = 3000; break;
            default: break;
        }
        w.text(t);
        if (i % 3 == 0) {
            hgfw::Transform m;
            m.dx = static_cast<float>(i);
            w.objectTransform(m);
        }
        w.polyline(hgfw::PathList::of({{{v, 1}, {2, v}}, {{3, 4}, {v, v}, {5, 6}}}));
        if (i % 7 == 0) {  // long lists: several batches of the point buffer
            std::vector<hgfw::Point> pts;
            for (int j = 0; j <= i; ++j)
                pts.push_back({static_cast<int16_t>(j - i), static_cast<int16_t>(i + 2 * j)});
            w.polygon(hgfw::PathList::of({pts, {{1, 2}}}), static_cast<uint16_t>(hgfw::kPolygon2 + i % 2));
            w.polyline(hgfw::PathList::of({pts}), hgfw::kPolyline3);
        }
        w.ellipse(v, v, 10, 20, static_cast<uint16_t>(hgfw::kEllipse + i % 3));
    }
    hgfw::Text3 unended;  // longer than the text payload, no 0 byte
    unended.text = std::string(1500, 'z');
    unended.terminate = false;
    w.text(unended);
    w.endGroup();
    w.endRecord();
    return w.bytes();
}

// A 2.x chart of pictures whose point lists cross the window's and the
// blocks' edges: lists of every length from 1 to 300 (several batches of
// the point buffer), runs that send fewer points than they read, and runs
// that say more points than follow.
Bytes MixedPicture() {
    hgfw::ChartWriter w;
    w.chart2();
    w.page(0, 5000, 0, 0);
    for (int record = 0; record < 3; ++record) {
        hgfw::Picture picture;
        for (int i = record; i < 300; i += 3) {
            std::vector<hgfw::Point> pts;
            for (int j = 0; j < 1 + i; ++j)
                pts.push_back({static_cast<int16_t>(j * 3 - i), static_cast<int16_t>(i * 7 - j)});
            hgfw::PictureBlock b;
            b.form = 2;
            b.formOptions = hgfw::PictureBlock::formOptions2(static_cast<uint8_t>(i % 2));
            switch (i % 4) {
                case 0: b.list.openList(pts); break;
                case 1: b.list.shape(static_cast<uint16_t>(i % 2), pts); break;
                case 2: b.list.openList24(pts); break;
                default:
                    b.list.pending(static_cast<uint16_t>(i));
                    b.list.pointList(static_cast<uint16_t>(i % 5 == 0 ? i + 40 : i / 2), pts);
                    break;
            }
            picture.block(b);
        }
        w.picture(picture);
    }
    w.endRecord();
    return w.bytes();
}

std::vector<std::string> ReadThrough(const Bytes &file, const std::map<std::string, Bytes> &folder,
                                     bool wrapped) {
    hgft::Session s(file, folder);
    EXPECT_EQ(s.Open(), 0);
    if (wrapped) {
        hgf::FilterProc &proc = s.Proc();
        proc.source.next = proc.source.next == &hgf::GetBlockByte ? &WrappedBlockGetter : &WrappedGetter;
    }
    EXPECT_TRUE(s.ReadAll(100000));
    std::vector<std::string> lines;
    for (const hgft::Event &e : s.recorder.events)
        lines.push_back(std::to_string(e.routine) + " " + std::to_string(e.code) + " " +
                        std::string(e.payload.begin(), e.payload.end()) + e.text);
    lines.push_back("reads " + std::to_string(s.counts.reads) + " seeks " +
                    std::to_string(s.counts.seeks) + " opens " + std::to_string(s.counts.opens));
    return lines;
}

// Whole charts read the same with the window paths as through the byte
// getter alone, also when the data ends at any point inside a record:
// opened directly, and as a presentation's chart read in blocks.
TEST(Frames, WholeChartsReadTheSameThroughEitherPath) {
    for (const auto &[name, chart] : {std::pair{std::string("MIXED.CH3"), MixedChart()},
                                      std::pair{std::string("MIXED.CH2"), MixedPicture()}}) {
        SCOPED_TRACE(name);
        ASSERT_GT(chart.size(), 4 * hgf::kWindowSize);
        hgfw::ChartWriter show;
        show.presentation();
        show.chartEntry(name);
        show.endRecord();
        for (size_t cut : {chart.size(), chart.size() / 2 + 1, chart.size() / 3 + 7, size_t{2049},
                           size_t{2047}, size_t{1025}, size_t{600}}) {
            SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
            const Bytes file(chart.begin(), chart.begin() + static_cast<std::ptrdiff_t>(cut));
            EXPECT_EQ(ReadThrough(file, {}, false), ReadThrough(file, {}, true));
            const std::map<std::string, Bytes> folder = {{name, file}};
            EXPECT_EQ(ReadThrough(show.bytes(), folder, false),
                      ReadThrough(show.bytes(), folder, true));
        }
    }
}

}  // namespace
