// The entry points through the dlopen path: the routine table, the queries,
// the routine slots and the saved position.
#include <dlfcn.h>

#include <array>
#include <cstring>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "hgfhost/events.h"
#include "hgfhost/routines.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "support/test_support.h"

namespace {

using hgftest::filter;

// Its address marks table entries nobody wrote. Null could not serve, because the filter itself
// stores null in entries 15 and 16.
void sentinelEntry() {}
const VwRtn kSentinel = &sentinelEntry;

// The names of the table's entries, by index (null for 15 and 16).
const char *const kEntryNames[HGF_RTN_TABLE_SIZE] = {
    "VwStreamOpen", "VwStreamSection", "VwStreamRead", "VwStreamTell",  "VwStreamSeek",
    "VwGetInfo",    "VwGetData",       "VwSetData",    "VwLocalUp",     "VwLocalDown",
    "VwAllocProc",  "VwFreeProc",      "VwSetUser",    "VwSetSoRtn",    "VwStreamClose",
    nullptr,        nullptr,           "VwStreamReadRecord", "VwDoSpecial"};

// RTLD_NOLOAD gives a handle only if the library is already loaded, so the address comes from the
// same mapping as the table's entries and the two can be compared. The dlclose drops just the
// reference taken here. A failed lookup is reported and returns null.
VwRtn symbol(const char *name) {
    void *handle = ::dlopen(hgftest::filterPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    void *address = handle ? ::dlsym(handle, name) : nullptr;
    if (handle) ::dlclose(handle);
    return reinterpret_cast<VwRtn>(address);
}

class RoutineTable : public ::testing::TestWithParam<uint16_t> {};

TEST_P(RoutineTable, FillsTheEntriesOfItsSizeAndNothingBeyond) {
    const uint16_t entries = GetParam();
    // The array is five entries longer than the largest size tested, so a write past the end lands
    // on a sentinel and is seen.
    std::array<VwRtn, 24> table;
    table.fill(kSentinel);
    filter().getRtns()(table.data(), entries);
    for (size_t i = 0; i < 18; ++i) {
        if (i == 15 || i == 16) {
            EXPECT_EQ(table[i], nullptr) << "entry " << i;
        } else {
            EXPECT_EQ(table[i], symbol(kEntryNames[i])) << "entry " << i << " " << kEntryNames[i];
        }
    }
    // Entry 18 is the only one that depends on the size passed: a table of 18 must keep its
    // sentinel there, while one of 19 gets the routine.
    if (entries >= 19) {
        EXPECT_EQ(table[18], symbol("VwDoSpecial"));
    } else {
        EXPECT_EQ(table[18], kSentinel) << "entry 18 written for a table of " << entries;
    }
    for (size_t i = 19; i < table.size(); ++i) EXPECT_EQ(table[i], kSentinel) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Sizes, RoutineTable, ::testing::Values(uint16_t{18}, uint16_t{19}));

// Even a size of 0 has entries 0 to 17 written, so a caller must provide room for 18 whatever size
// it passes.
TEST(RoutineTable, FillsEighteenEntriesWhateverASmallerSizeSays) {
    std::array<VwRtn, 24> table;
    table.fill(kSentinel);
    filter().getRtns()(table.data(), 0);
    EXPECT_EQ(table[0], symbol("VwStreamOpen"));
    EXPECT_EQ(table[17], symbol("VwStreamReadRecord"));
    EXPECT_EQ(table[18], kSentinel);
}

// ---- VwGetInfo --------------------------------------------------------------

struct InfoCase {
    uint16_t query;
    int32_t answer;
    std::vector<uint8_t> bytes;  // what is written (nothing beyond)
};

// The parameterised suite is registered under its prefix, as Queries/GetInfo, so the plain GetInfo
// test further down can share the name.
class GetInfo : public ::testing::TestWithParam<InfoCase> {};

TEST_P(GetInfo, AnswersExactlyItsBytes) {
    const InfoCase &c = GetParam();
    std::array<uint8_t, 32> area;
    // None of the expected answers contains 0xAA, so this fill exposes both a byte left unwritten
    // and a byte written too far. For query 2, bytes 0 and 1 must be 0x9C and 0x0B, and bytes 2 to
    // 31 must still be 0xAA.
    area.fill(0xAA);
    EXPECT_EQ(filter().vw().getInfo(area.data(), c.query), c.answer);
    for (size_t i = 0; i < area.size(); ++i) {
        uint8_t expected = i < c.bytes.size() ? c.bytes[i] : 0xAA;
        EXPECT_EQ(area[i], expected) << "query " << c.query << " byte " << i;
    }
}

// Answers are listed in little-endian order: 0x9C, 0x0B is the word 0x0B9C, or 2972. Queries 8 and
// 9 are absent because their text depends on the build; the next test checks their form. Queries
// 0, 13 and 0xFFFF must return 0 and write nothing.
INSTANTIATE_TEST_SUITE_P(
    Queries, GetInfo,
    ::testing::Values(InfoCase{0, 0, {}}, InfoCase{1, 1, {32, 0}}, InfoCase{2, 1, {0x9C, 0x0B}},
                      InfoCase{3, 1, {192, 0}}, InfoCase{4, 1, {0x90, 0x01}},
                      InfoCase{5, 1, {0xB8, 0x01}}, InfoCase{6, 1, {3, 0}},
                      InfoCase{7, 1, {0xF3, 0x05, 0xF4, 0x05, 0xF5, 0x05}},
                      InfoCase{10, 1, {0, 0}}, InfoCase{11, 1, {0, 0}},
                      InfoCase{12, 1, {0x78, 0x56, 0x34, 0x12}}, InfoCase{13, 0, {}},
                      InfoCase{0xFFFF, 0, {}}));

// The date is 11 characters and a terminator, the time 8 and a terminator. The byte after each
// must keep its fill. The day may start with a space, as in the compiler's __DATE__, and the
// seconds may reach 60.
TEST(GetInfo, BuildDateAndTimeHaveTheirFormats) {
    std::array<char, 32> date;
    date.fill('\x55');
    ASSERT_EQ(filter().vw().getInfo(date.data(), 8), 1);
    EXPECT_EQ(date[11], '\0');
    EXPECT_EQ(date[12], '\x55') << "more than 12 bytes written";
    EXPECT_TRUE(std::regex_match(std::string(date.data(), 11),
                                 std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                                            "[ 123][0-9] [0-9]{4}")))
        << date.data();

    std::array<char, 32> time;
    time.fill('\x55');
    ASSERT_EQ(filter().vw().getInfo(time.data(), 9), 1);
    EXPECT_EQ(time[8], '\0');
    EXPECT_EQ(time[9], '\x55') << "more than 9 bytes written";
    EXPECT_TRUE(std::regex_match(std::string(time.data(), 8),
                                 std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")))
        << time.data();
}

// ---- Routine slots ------------------------------------------------------------

// A minimal version 3.x chart: header, one empty group, end record.
hgftest::Bytes smallChart() {
    return hgftest::ChartBytes::start("HGB3")
        .record(516, hgftest::words({0, 0, 100, 100}))
        .record(612, hgftest::words({10, 20, 110, 220, 0, 0, 0, 0}))
        .record(0x1FFF)
        .record(1)
        .bytes;
}

// Counts calls of a routine put in a slot the test means never to be called.
int gStrayCalls = 0;
// A plain C callback carries no state of the test, so the count is a global that each test clears
// before it reads.
extern "C" int32_t strayBreak(int32_t, int32_t, uint32_t, uint32_t) {
    ++gStrayCalls;
    return 0;
}

// The raw protocol over a memory stream, without Session, so that the test
// chooses the order of VwSetSoRtn and VwLocalUp.
class RawInstance {
public:
    RawInstance() : stream_(smallChart()) { proc_ = vw().allocProc(); }
    // The handle goes down before its instance is freed, and only if localUp ever ran. The stream
    // is a member, so it outlives this body and is still valid during localDown.
    ~RawInstance() {
        if (handle_) {
            HostStream *back = nullptr;
            vw().localDown(handle_, &back);
        }
        vw().freeProc(proc_);
    }
    const hgfhost::FilterEntries &vw() const { return filter().vw(); }
    void *proc() const { return proc_; }
    void localUp() { vw().localUp(stream_.host(), &handle_, proc_); }
    // Open, one section and reads until break 2 (at most 20 calls).
    void readAll(hgfhost::EventSink *sink) {
        hgfhost::OpenScope scope(stream_, sink);
        StreamOpenInfo info{};
        ASSERT_EQ(vw().streamOpen(handle_, 0, nullptr, &info, proc_), 0);
        vw().streamSection(handle_, proc_);
        // The count is fixed because a test may have removed the break routine, and then no break
        // would arrive to end the loop.
        for (int i = 0; i < 20; ++i) vw().streamRead(handle_, proc_);
    }

private:
    hgfhost::MemoryStream stream_;
    void *proc_ = nullptr;
    void *handle_ = nullptr;
};

// Records the routine calls and checks that every call carried the user
// words of this sink.
class WordCheckingSink : public hgfhost::RecordingSink {
public:
    WordCheckingSink() { breakAnswer = [](int32_t code) { return code == 2 ? 1 : 0; }; }
};

TEST(SoRtnSlots, NumbersOutsideOneToSixtyFiveAreIgnored) {
    RawInstance instance;
    instance.localUp();
    WordCheckingSink sink;
    hgfhost::installRoutines(instance.vw(), instance.proc(), &sink);
    gStrayCalls = 0;
    // 0 and 66 are the nearest numbers on either side of the valid range, -1 is a negative index,
    // and the last two are the extremes of the 16-bit type.
    for (int16_t number : {int16_t{0}, int16_t{66}, int16_t{-1}, int16_t{32767}, int16_t{-32768}})
        instance.vw().setSoRtn(number, reinterpret_cast<SoRtn>(&strayBreak), instance.proc());
    instance.readAll(&sink);
    EXPECT_EQ(gStrayCalls, 0);
    // The user words (just after slot 65) were not overwritten: every call
    // still reached this sink, and the read ended.
    ASSERT_FALSE(sink.only(hgfhost::EventKind::Break).empty());
    // The check above guarantees that the list is not empty, which back() requires.
    EXPECT_EQ(sink.only(hgfhost::EventKind::Break).back().code, HGF_BREAK_DATA_END);
    EXPECT_EQ(sink.only(hgfhost::EventKind::SectionStart).size(), 1u);
}

TEST(SoRtnSlots, NullPutsTheDefaultRoutineBackWhichIsNeverCalled) {
    RawInstance instance;
    instance.localUp();
    WordCheckingSink sink;
    hgfhost::installRoutines(instance.vw(), instance.proc(), &sink);
    // The stray routine goes in first so that null has something to displace. If null were
    // ignored, the counter would rise; if it brought back the sink's routine, the sink would
    // record breaks. Neither may happen.
    instance.vw().setSoRtn(HGF_SORTN_BREAK, reinterpret_cast<SoRtn>(&strayBreak), instance.proc());
    instance.vw().setSoRtn(HGF_SORTN_BREAK, nullptr, instance.proc());
    gStrayCalls = 0;
    instance.readAll(&sink);
    EXPECT_EQ(gStrayCalls, 0);
    EXPECT_TRUE(sink.only(hgfhost::EventKind::Break).empty());
    // The other routines still work.
    EXPECT_EQ(sink.only(hgfhost::EventKind::SectionStart).size(), 1u);
}

// A host must therefore install its routines after VwLocalUp: here both the sink's routines and
// the stray one are set before it, and none of them is called during a complete read.
TEST(SoRtnSlots, LocalUpResetsRoutinesSetBeforeIt) {
    RawInstance instance;
    WordCheckingSink sink;
    hgfhost::installRoutines(instance.vw(), instance.proc(), &sink);
    instance.vw().setSoRtn(HGF_SORTN_BREAK, reinterpret_cast<SoRtn>(&strayBreak), instance.proc());
    gStrayCalls = 0;
    instance.localUp();
    instance.readAll(&sink);
    EXPECT_EQ(gStrayCalls, 0);
    EXPECT_TRUE(sink.events.empty()) << "a routine set before VwLocalUp was called";
}

// ---- Saved position -------------------------------------------------------------

TEST(SaveData, SetThenGetGivesTheSameBytesAndNoMore) {
    void *proc = filter().vw().allocProc();
    ASSERT_NE(proc, nullptr);
    std::array<uint8_t, 32> in;
    // The values run from 0xC0 to 0xDF without repeating, so a swapped or shifted byte is caught,
    // and none equals the 0x11 that guards the last eight bytes of the output. No VwLocalUp is
    // needed for either call.
    for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(0xC0 + i);
    filter().vw().setData(in.data(), proc);
    std::array<uint8_t, 40> out;
    out.fill(0x11);
    filter().vw().getData(out.data(), proc);
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    for (size_t i = 32; i < out.size(); ++i) EXPECT_EQ(out[i], 0x11) << "byte " << i;
    filter().vw().freeProc(proc);
}

TEST(SaveData, AFreshInstanceIsZero) {
    void *proc = filter().vw().allocProc();
    std::array<uint8_t, 32> out;
    // The nonzero fill proves that the zeros were written by VwGetData.
    out.fill(0x11);
    filter().vw().getData(out.data(), proc);
    for (uint8_t b : out) EXPECT_EQ(b, 0);
    filter().vw().freeProc(proc);
    filter().vw().freeProc(nullptr);  // accepted
}

// There is nothing to assert beyond returning normally: these three entries must not touch the
// null pointers they are given.
TEST(DoNothingEntries, AcceptAnything) {
    const hgfhost::FilterEntries &vw = filter().vw();
    vw.streamClose(nullptr, nullptr);
    vw.streamReadRecord(nullptr, nullptr);
    vw.doSpecial(nullptr, nullptr);
    SUCCEED();
}

}  // namespace
