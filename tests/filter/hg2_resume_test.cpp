// Version 2.x charts across breaks and saved positions: a picture left
// unfinished by a break goes on at its next block, in the next read call or
// after a return to a position saved there.
#include <gtest/gtest.h>

#include "hg2_fixture.h"
#include "resume_fixtures.h"
#include "hgfwriter/writer.h"

namespace {

using hg2t::Bytes;
using Items = std::vector<std::string>;

// Drives a read as a host does: one section, then read calls until break 2.
// The break routine answers `stopAt(n)` to the n-th break 10 (1-based).
struct Reader {
    explicit Reader(Bytes file) : s(std::move(file)) {}

    void Start(std::function<bool(int)> stopAt) {
        s.recorder.breakAnswer = [this, stopAt](int32_t code) -> int32_t {
            if (code != 10) return 1;
            return stopAt(++checks) ? 1 : 0;
        };
        EXPECT_EQ(s.Open(), 0);
        VwStreamSection(s.Handle(), s.ProcPtr());
        s.recorder.events.clear();
    }
    // One read call; its items, described.  True in *done after break 2.
    Items Read(bool *done) {
        const size_t before = s.recorder.events.size();
        VwStreamRead(s.Handle(), s.ProcPtr());
        std::vector<std::pair<int, Bytes>> items;
        *done = false;
        for (size_t i = before; i < s.recorder.events.size(); ++i) {
            const hgft::Event &e = s.recorder.events[i];
            if (e.routine == HGF_SORTN_BREAK && e.code == 2) *done = true;
            if (e.routine == HGF_SORTN_OBJECT_ITEM || e.routine == HGF_SORTN_ATTRIBUTE_ITEM)
                items.emplace_back(e.code, e.payload);
        }
        return hg2t::Describe(items);
    }
    // Read calls until break 2 (at most 100), their items joined without
    // the two items every call starts with.
    Items ReadToEnd(int *calls = nullptr) {
        Items all;
        bool done = false;
        int n = 0;
        while (!done && n++ < 100) {
            Items items = Read(&done);
            EXPECT_GE(items.size(), 2u);
            EXPECT_EQ(Items(items.begin(), items.begin() + 2), (Items{"107 2", "106"}));
            all.insert(all.end(), items.begin() + 2, items.end());
        }
        EXPECT_TRUE(done);
        if (calls != nullptr) *calls = n;
        return all;
    }
    StreamSaveData Save() {
        VwStreamTell(s.Handle(), s.ProcPtr());
        StreamSaveData saved{};
        VwGetData(&saved, s.ProcPtr());
        return saved;
    }
    void Restore(const StreamSaveData &saved) {
        VwSetData(&saved, s.ProcPtr());
        EXPECT_EQ(VwStreamSeek(s.Handle(), s.ProcPtr()), 0);
    }

    hgft::Session s;
    int checks = 0;
};

Items Unbroken() {
    Reader r(hgft::ResumeChart());
    r.Start([](int) { return false; });
    int calls = 0;
    Items items = r.ReadToEnd(&calls);
    EXPECT_EQ(calls, 1);
    return items;
}

TEST(Hg2Resume, UnbrokenReadOfTheFixture) {
    const Items items = Unbroken();
    const Items head = {"107 1", "100 h1000 w400", "312 6962,10760 f6 n5 'Title'",
                        "102 style0", "307 2,3", "313 x3", "308", "307 1,2", "313 x2", "308",
                        "100 h600 w700", "312 100,200 f10 n3 'two'",
                        "102 style1", "303 280,310,320,290",
                        "102 style0", "310 10,20,30,40,4,4",
                        "307 1,200", "313 x128", "313 x72", "308",
                        "307 1,3", "313 x3", "308"};
    ASSERT_GE(items.size(), head.size());
    EXPECT_EQ(Items(items.begin(), items.begin() + static_cast<long>(head.size())), head);
    // Form 5 sets the brush style without sending it; the ellipse sends
    // it.  The text line after the picture stands where the title left the
    // cursor; record 30 is not 1, 2 here, so it has no bullet.
    EXPECT_EQ(items.back(), "312 0,9760 f0 n5 'after'");
}

// The host stops after the first block (the second break 10): the call
// returns there, and the next call draws the second and third blocks and
// reads on after the picture.
TEST(Hg2Resume, ThreeBlockPictureFinishedByTheNextCall) {
    Reader r(hgft::ResumeChart());
    r.Start([](int n) { return n == 2; });
    bool done = false;
    const Items first = r.Read(&done);
    EXPECT_FALSE(done);
    EXPECT_EQ(first.back(), "308");
    EXPECT_EQ(r.s.Proc().save.insideGroup, 1u);
    const Items second = r.Read(&done);
    EXPECT_TRUE(done);
    EXPECT_EQ(Items(second.begin(), second.begin() + 3), (Items{"107 2", "106", "100 h600 w700"}));
    Items joined(first.begin() + 2, first.end());
    joined.insert(joined.end(), second.begin() + 2, second.end());
    EXPECT_EQ(joined, Unbroken());
}

// A stop at every break: the items are those of the unbroken read, each
// call adding only its two opening items.
TEST(Hg2Resume, StopAtEveryBreak) {
    Reader r(hgft::ResumeChart());
    r.Start([](int) { return true; });
    int calls = 0;
    EXPECT_EQ(r.ReadToEnd(&calls), Unbroken());
    EXPECT_EQ(calls, 6);  // title, three blocks, "after", then the end
}

// A position saved right after the first block's break, returned to after
// the filter has read past the picture and the records after it, goes on at
// the picture's second block with the same items as the first time.  The
// record read last has another length than the picture, and that length
// must not bound the resumed walk.
TEST(Hg2Resume, SavedPositionInsideAPictureRestoresItsLength) {
    uint16_t pictureLength = 0;
    Reader r(hgft::ResumeChart(&pictureLength));
    r.Start([](int n) { return n == 2; });
    bool done = false;
    r.Read(&done);
    const StreamSaveData saved = r.Save();
    EXPECT_EQ(saved.insideGroup, 1u);
    EXPECT_EQ(saved.pictureLength, pictureLength);
    const Items rest = r.ReadToEnd();
    r.Restore(saved);
    EXPECT_EQ(r.ReadToEnd(), rest);
}

// Save at every break, read to the end, then return to each saved position
// in turn: every return gives the same items as the first read from there.
TEST(Hg2Resume, ReturnToEveryBreak) {
    Reader r(hgft::ResumeChart());
    r.Start([](int) { return true; });
    std::vector<StreamSaveData> positions;
    std::vector<size_t> marks;  // items read before each position
    Items all;
    bool done = false;
    for (int n = 0; !done && n < 100; ++n) {
        Items items = r.Read(&done);
        all.insert(all.end(), items.begin() + 2, items.end());
        if (!done) {
            positions.push_back(r.Save());
            marks.push_back(all.size());
        }
    }
    ASSERT_EQ(positions.size(), 5u);
    for (size_t i = positions.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        r.Restore(positions[i]);
        EXPECT_EQ(r.ReadToEnd(), Items(all.begin() + static_cast<long>(marks[i]), all.end()));
    }
}

}  // namespace
