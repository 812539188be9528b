// Fault injection through the reference host: every read, seek, tell and
// open a fixture's read makes fails in turn; reads deliver fewer bytes than
// asked; opens succeed and then fail.  Whatever happens the filter must not
// crash (the sanitizer build checks every access), every read must end
// within its bound, no sibling stream may stay open between two calls and
// every stream it opened must be closed.  A failed read reads as 0xFF data.
#include <gtest/gtest.h>

#include "robust_support.h"

namespace {

using robust::FaultPlan;
using Kind = FaultPlan::Kind;
using hgfhost::EventKind;

// Counts the calls of a clean read, then fails each call of each kind in
// turn (extending FaultStream.AFailureAtAnyHostCallLeavesNoSiblingOpen
// to every fixture and to one kind of call at a time).
TEST(RobustFaults, EveryHostCallOfEveryKindFailsInTurn) {
    for (const robust::Fixture &f : robust::Fixtures()) {
        SCOPED_TRACE(f.name);
        auto clean = std::make_shared<FaultPlan>();
        const robust::Outcome ok = robust::ReadPlanned(f, clean);
        ASSERT_TRUE(ok.open.recognised());
        ASSERT_FALSE(ok.limitReached);
        for (Kind kind : {Kind::Read, Kind::Seek, Kind::Tell, Kind::Open}) {
            for (int n = 1; n <= clean->count(kind); ++n) {
                SCOPED_TRACE(std::string(robust::kindName(kind)) + " " + std::to_string(n));
                auto plan = std::make_shared<FaultPlan>();
                plan->failKind = kind;
                plan->failKindAt = n;
                const robust::Outcome out = robust::ReadPlanned(f, plan);
                EXPECT_FALSE(out.limitReached);
            }
        }
    }
}

// Short reads of the file the host opened change nothing: the read window
// is refilled from where the last read stopped.
TEST(RobustFaults, ShortReadsOfTheFileChangeNothing) {
    for (const robust::Fixture &f : robust::Fixtures()) {
        SCOPED_TRACE(f.name);
        const auto expected = robust::Lines(robust::ReadPlanned(f, std::make_shared<FaultPlan>()).events);
        for (uint32_t most : {1u, 3u, 100u, 1023u}) {
            SCOPED_TRACE("at most " + std::to_string(most));
            auto plan = std::make_shared<FaultPlan>();
            plan->shortBase = most;
            const robust::Outcome out = robust::ReadPlanned(f, plan);
            EXPECT_FALSE(out.limitReached);
            EXPECT_EQ(robust::Lines(out.events), expected);
        }
    }
}

// Siblings are read a block at a time, and a block shorter than asked for
// is the file's last: short reads of siblings end their data early, but
// the read still ends and closes every sibling.
TEST(RobustFaults, ShortReadsOfSiblingsEndTheirData) {
    for (const robust::Fixture &f : robust::Fixtures()) {
        SCOPED_TRACE(f.name);
        for (uint32_t most : {1u, 4u, 100u, 1023u}) {
            auto plan = std::make_shared<FaultPlan>();
            plan->shortSibling = most;
            EXPECT_FALSE(robust::ReadPlanned(f, plan).limitReached) << "at most " << most;
        }
    }
}

// Opens that succeed a few times and then fail (a file that goes away
// while a presentation is read), and opens that succeed while every read of
// the opened file fails.
TEST(RobustFaults, OpensThatSucceedThenFail) {
    for (const robust::Fixture &f : robust::Fixtures()) {
        SCOPED_TRACE(f.name);
        auto clean = std::make_shared<FaultPlan>();
        robust::ReadPlanned(f, clean);
        for (int k = 0; k <= clean->opens; ++k) {
            auto plan = std::make_shared<FaultPlan>();
            plan->opensBeforeFailing = k;
            EXPECT_FALSE(robust::ReadPlanned(f, plan).limitReached) << k << " opens succeed";
        }
        auto unreadable = std::make_shared<FaultPlan>();
        unreadable->siblingReadsFail = true;
        EXPECT_FALSE(robust::ReadPlanned(f, unreadable).limitReached);
    }
}

const robust::Fixture &Named(const std::vector<robust::Fixture> &all, const std::string &name) {
    for (const auto &f : all)
        if (f.name == name) return f;
    throw std::runtime_error("no fixture " + name);
}

// Failed reads read as 0xFF data, seen where it decides the outcome.
TEST(RobustFaults, FailedReadsReadAs0xFF) {
    const auto all = robust::Fixtures();
    // The first read of a chart fails: its signature reads as 0xFF bytes,
    // which is no signature.
    for (const char *name : {"bars.ch3", "bullets.ch2", "slides.prs"}) {
        auto plan = std::make_shared<FaultPlan>();
        plan->failKind = Kind::Read;
        plan->failKindAt = 1;
        EXPECT_EQ(robust::ReadPlanned(Named(all, name), plan).open.code, HGF_NOT_RECOGNISED)
            << name;
    }
    // Every read of the palette file fails: it holds no entry, and the
    // section gets the built-in 64 colours with a black background.
    {
        auto plan = std::make_shared<FaultPlan>();
        plan->siblingReadsFail = true;
        const robust::Outcome out = robust::ReadPlanned(Named(all, "bars.ch3"), plan);
        EXPECT_EQ(robust::Count(out.events, EventKind::PaletteEntry), 64u);
        const robust::Outcome clean =
            robust::ReadPlanned(Named(all, "bars.ch3"), std::make_shared<FaultPlan>());
        EXPECT_EQ(robust::Count(clean.events, EventKind::PaletteEntry), 16u);
    }
    // Every read of the presentation's chart files fails: each signature
    // reads as 0xFF, no chart is usable, and the no-chart routine says so:
    // at the section start and again when its read searches the list once
    // more.
    {
        auto plan = std::make_shared<FaultPlan>();
        plan->siblingReadsFail = true;
        const robust::Outcome out = robust::ReadPlanned(Named(all, "slides.prs"), plan);
        EXPECT_EQ(robust::Count(out.events, EventKind::NoChart), 2u);
        EXPECT_EQ(robust::Count(out.events, EventKind::ObjectItem), 0u);
    }
}

}  // namespace
