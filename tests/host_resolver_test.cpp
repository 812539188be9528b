// Safe resolution of the names a file gives for other files (HostStream.open
// codes 1 and 9): relative to the chart's folder or an allowed extra folder,
// without regard to case, never out of them.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "hgfhost/events.h"
#include "hgfhost/names.h"
#include "hgfhost/session.h"
#include "hgfhost/stream.h"
#include "support/test_support.h"

namespace {

using hgfhost::SiblingOutcome;
using hgftest::TempDir;

// ---- Stored names -------------------------------------------------------------

struct NameCase {
    // Uses the separators and prefixes a chart may store: backslash or slash, a drive letter, or a
    // root.
    const char *stored;
    const char *relative;  // components joined with '/'; null when refused
};

class StoredNames : public ::testing::TestWithParam<NameCase> {};

// An accepted name must yield exactly the listed components. A refused one must yield none, so a
// caller that ignored the refusal would still have no path to follow.
TEST_P(StoredNames, BecomeRelativePathsOrAreRefused) {
    const NameCase &c = GetParam();
    hgfhost::RelativeName name = hgfhost::makeRelativeName(c.stored);
    // The return at the end of this branch is needed as well as the checks: further down,
    // c.relative is compared with a std::string, which must not be done with a null pointer.
    if (c.relative == nullptr) {
        EXPECT_FALSE(name.accepted()) << c.stored;
        EXPECT_TRUE(name.components.empty());
        return;
    }
    ASSERT_TRUE(name.accepted()) << c.stored << ": " << name.refusal;
    std::string joined;
    // Puts the slash before every part but the first, so "PALS" and "Blue.pal" give
    // "PALS/Blue.pal" with no slash at either end.
    for (const std::string &part : name.components) joined += (joined.empty() ? "" : "/") + part;
    EXPECT_EQ(joined, c.relative) << c.stored;
}

// The rows fix these rules. A drive prefix is dropped together with a backslash after it, but a
// leading separator without a drive is refused. Empty and "." components vanish, so ".\a\\b.pal"
// gives a/b.pal. A ".." is refused wherever it stands, even in a\..\b.pal, which would end up
// inside the folder again. A name that leaves no component, such as "C:" or ".", is refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, StoredNames,
    ::testing::Values(NameCase{"Ocean.PAL", "Ocean.PAL"}, NameCase{"C:Ocean.PAL", "Ocean.PAL"},
                      NameCase{"PALS\\Blue.pal", "PALS/Blue.pal"},
                      NameCase{".\\a\\\\b.pal", "a/b.pal"}, NameCase{"C:\\HG\\PALS\\Ocean.PAL", "HG/PALS/Ocean.PAL"},
                      NameCase{"\\Ocean.PAL", nullptr}, NameCase{"/etc/x.pal", nullptr},
                      NameCase{"..\\secret.pal", nullptr}, NameCase{"a\\..\\b.pal", nullptr},
                      NameCase{"a/../../b.pal", nullptr}, NameCase{"", nullptr},
                      NameCase{"C:", nullptr}, NameCase{".", nullptr}));

// Well-formed UTF-8 passes through unchanged, while control characters and bytes that form no
// valid character are escaped one byte at a time. The C1 controls are escaped although their UTF-8
// is well formed: U+0085 and U+009B become \xc2\x85 and \xc2\x9b, but U+00A0, the first code point
// after that range, is kept.
TEST(StoredNames, PrintableTextKeepsUtf8AndEscapesControls) {
    // The pairs hold std::string, not char pointers, so that the last row can carry a NUL; its
    // length of 5 is given because construction from a plain literal would stop after "nul".
    const std::pair<std::string, std::string> cases[] = {
        {"plain/path.ch3", "plain/path.ch3"},
        {"\x1b[31mred", "\\x1b[31mred"},
        {"tab\there\n", "tab\\x09here\\x0a"},
        {"del\x7f", "del\\x7f"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x93\x88", "\xc3\xa9t\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x93\x88"},
        {"c1 \xc2\x85\xc2\x9b \xc2\xa0", "c1 \\xc2\\x85\\xc2\\x9b \xc2\xa0"},
        {"cut \xe2\x94", "cut \\xe2\\x94"},
        {"latin1 \xe9t\xe9", "latin1 \\xe9t\\xe9"},
        {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
        {std::string("nul\0x", 5), "nul\\x00x"},
    };
    for (const auto &[text, shown] : cases) EXPECT_EQ(hgfhost::printableText(text), shown) << shown;
    // The line variant keeps newlines, empty lines included, and escapes the rest by the same
    // rules; the lone 0x9b is a continuation byte with no lead byte, so it is escaped.
    EXPECT_EQ(hgfhost::printableLines("one\x1b\ntwo\n\nthree\x9b"), "one\\x1b\ntwo\n\nthree\\x9b");
}

TEST(StoredNames, MatchWithoutRegardToCaseOfLettersOnly) {
    EXPECT_TRUE(hgfhost::sameNameIgnoringCase("OCEAN.PAL", "ocean.pal"));
    // A name that is merely the beginning of the other is no match.
    EXPECT_FALSE(hgfhost::sameNameIgnoringCase("ocean.pal", "ocean.pa"));
    // 0xC9 and 0xE9 are the upper and lower case of one letter in Latin-1, yet they must differ
    // here: case is folded for ASCII letters and other bytes are compared as they are.
    EXPECT_FALSE(hgfhost::sameNameIgnoringCase("\xC9T\xC9.PAL", "\xE9t\xE9.pal"));
}

// ---- Files --------------------------------------------------------------------

// Asks the stream's open for names, as the filter does, and keeps every
// event and every stream the host handed out.
class Requests : public hgfhost::RecordingSink {
public:
    // Passes this object to the scope as its event sink, so requests made on the base are recorded
    // in events. The base is held by reference and must outlive this object.
    explicit Requests(hgfhost::Stream &base) : scope_(base, this), base_(base) {}
    // Destroys streams that are still open, for instance after a failed check. The destructor's
    // body runs before the members are destroyed, so scope_ can still list them.
    ~Requests() override { hgfhost::destroyStreams(scope_.live()); }

    // Code 1 with the stored name, then code 9 with its bare name when code
    // 1 found nothing; the path opened, or "".
    std::string open(const std::string &stored, const std::string &bare = {}) {
        HostStream *opened = nullptr;
        if (base_.host()->open(&opened, HGF_OPEN_BY_NAME, stored.c_str(), 1) == 0) return closeOf(opened);
        // Without a bare name there is no second request, so the last recorded request is the one
        // made with code 1.
        if (bare.empty()) return {};
        SiblingRequest request{};
        request.base = base_.host();
        // snprintf cuts a name that is too long for the fixed array and still terminates it.
        std::snprintf(request.name, sizeof request.name, "%s", bare.c_str());
        if (base_.host()->open(&opened, HGF_OPEN_SIBLING, &request, 1) == 0) return closeOf(opened);
        return {};
    }
    // The first bytes of the file code 1 opens for the stored name, or "".
    std::string read(const std::string &stored) {
        HostStream *opened = nullptr;
        if (base_.host()->open(&opened, HGF_OPEN_BY_NAME, stored.c_str(), 1) != 0) return {};
        char bytes[64];
        uint32_t got = 0;
        // After a failed read the count is forced to 0, so the result is "" and not uninitialised
        // bytes of the buffer.
        if (opened->read(opened, bytes, sizeof bytes, &got) != 0) got = 0;
        // Closing here keeps streams from piling up over the thousands of reads in the swap test;
        // closeOf also checks that the close succeeds.
        closeOf(opened);
        return std::string(bytes, got);
    }
    // Gives the paths in the order they were opened, with a path repeated if it was opened more
    // than once.
    std::vector<std::string> openedPaths() const {
        std::vector<std::string> out;
        for (const hgfhost::Event &e : events)
            if (e.kind == hgfhost::EventKind::SiblingRequest && e.sibling.outcome == SiblingOutcome::Opened)
                out.push_back(e.sibling.path);
        return out;
    }
    const hgfhost::SiblingEvent &last() const { return events.back().sibling; }
    // Searches from the back because the newest event may be the close of the stream and not the
    // request. With no request recorded it returns a default event, which is why it returns by
    // value.
    hgfhost::SiblingEvent lastRequest() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == hgfhost::EventKind::SiblingRequest) return it->sibling;
        return {};
    }

private:
    // Copies the name before closing, and does not touch the stream afterwards.
    std::string closeOf(HostStream *opened) {
        std::string path = hgfhost::Stream::fromHost(opened)->name();
        EXPECT_EQ(opened->close(opened), 0);
        return path;
    }
    // Opens on the base work while this scope exists; AnOpenWithoutAScopeFails shows what happens
    // without one.
    hgfhost::OpenScope scope_;
    hgfhost::Stream &base_;
};

// Resolves links so that an expected path compares equal to the name of an opened stream, even
// when the temporary folder itself is reached through a link. A path that cannot be resolved, such
// as a missing file, comes back unchanged.
std::string real(const std::string &path) {
    char buffer[4096];
    return ::realpath(path.c_str(), buffer) ? buffer : path;
}

TEST(FileResolution, OpensOnlyTheFileBesideTheChartForThreeHostileNames) {
    TempDir dir;
    dir.write("secret.pal", std::string("secret"));
    std::string chart = dir.write("charts/chart.ch3", std::string("HGB3"));
    std::string ocean = dir.write("charts/ocean.pal", std::string("ocean"));
    auto stream = hgfhost::FileStream::open(chart);
    Requests requests(*stream);

    // The file does exist one folder above the chart. Code 1 refuses the "..", and code 9 then
    // looks for secret.pal beside the chart, where there is none.
    EXPECT_EQ(requests.open("..\\secret.pal", "secret.pal"), "");
    EXPECT_EQ(requests.open("/etc/x.pal", "x.pal"), "");
    // Code 1 looks for HG/PALS/Ocean.PAL below charts/ and finds nothing; the bare name then
    // matches ocean.pal despite its case.
    EXPECT_EQ(requests.open("C:\\HG\\PALS\\Ocean.PAL", "Ocean.PAL"), real(ocean));
    EXPECT_EQ(requests.openedPaths(), std::vector<std::string>{real(ocean)});

    // Each request and its outcome was reported: six requests, one opened,
    // then its close.  The drive-qualified name is no refusal: it is looked
    // for below the chart's folder, and is not there.
    std::vector<std::pair<uint32_t, SiblingOutcome>> seen;
    for (const hgfhost::Event &e : requests.events)
        if (e.kind == hgfhost::EventKind::SiblingRequest) seen.emplace_back(e.sibling.code, e.sibling.outcome);
    std::vector<std::pair<uint32_t, SiblingOutcome>> expected = {
        {1, SiblingOutcome::Refused}, {9, SiblingOutcome::NotFound},
        {1, SiblingOutcome::Refused}, {9, SiblingOutcome::NotFound},
        {1, SiblingOutcome::NotFound}, {9, SiblingOutcome::Opened}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(requests.events.back().kind, hgfhost::EventKind::SiblingClose);
}

// A folder on the name's path, or the file itself, swapped over and over
// with a link to one outside (renameat2 RENAME_EXCHANGE): whatever moment
// the swap falls on, and though the name was resolved before the racing
// began (a name asked for again is checked against what was found, not
// looked up afresh), the file opened is the one checked, never the one
// outside.  Bounded in time; without the guard most runs read outside
// within a few hundred tries.
struct SwapCase {
    const char *stored;   // the name asked for
    const char *swapped;  // what is swapped, below charts/
};

class Swapped : public ::testing::TestWithParam<SwapCase> {};

// The files inside and outside share the name x.pal and differ in content, so the bytes read tell
// which one was opened. Reads that give "" are counted in neither total: a refusal or a failed
// open is a permitted result while the swapping goes on.
TEST_P(Swapped, ForALinkOutsideNeverOpensTheFileOutside) {
    const SwapCase &c = GetParam();
    TempDir dir;
    std::string chart = dir.write("charts/chart.ch3", std::string("HGB3"));
    dir.write("charts/sub/x.pal", std::string("inside"));
    dir.write("charts/x.pal", std::string("inside"));
    dir.write("outside/x.pal", std::string("secret"));
    const std::string target = dir.path() + "/charts/" + c.swapped;
    const std::string swap = dir.path() + "/charts/swap";
    // The link must stand in for what it is swapped with: a folder for "sub", the file itself for
    // "x.pal". Either way, following it would reach outside/x.pal.
    const std::string outside = dir.path() + (std::string(c.swapped) == "sub" ? "/outside" : "/outside/x.pal");
    ASSERT_EQ(::symlink(outside.c_str(), swap.c_str()), 0);
    auto stream = hgfhost::FileStream::open(chart);
    Requests requests(*stream);
    // The assertions come before the thread starts, because one that left the test later would
    // destroy a joinable std::thread and end the program.
    ASSERT_EQ(requests.read(c.stored), "inside");

    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            // The exchange is atomic, so the target name exists at every moment, as either the
            // real entry or the link. Counting the successes shows later whether the race took
            // place.
            if (::renameat2(AT_FDCWD, target.c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) == 0) ++swaps;
        }
    });
    int inside = 0, outsideReads = 0, tries = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    // Both limits hold: at most 20000 tries, and no new try once 1.5 seconds have passed.
    while (tries < 20000 && std::chrono::steady_clock::now() < until) {
        ++tries;
        const std::string got = requests.read(c.stored);
        if (got == "inside") ++inside;
        if (got == "secret") ++outsideReads;
    }
    // The swapper loops until it sees this flag, so the flag must be set before the join or the
    // join would not return.
    stop = true;
    swapper.join();
    // With no successful swap the race did not happen and passing would prove nothing. The skip
    // leaves the test, so it has to come after the join.
    if (swaps == 0) GTEST_SKIP() << "renameat2(RENAME_EXCHANGE) is not available here";
    EXPECT_EQ(outsideReads, 0) << "of " << tries << " tries, " << swaps << " swaps";
    // Shows that the guard still lets the proper file through; refusing every request would
    // satisfy the check above.
    EXPECT_GT(inside, 0) << "of " << tries << " tries";
}

// The stored names are in upper case and the files in lower case, so each request needs a match
// without regard to case. One row swaps a folder on the way, the other the final component.
INSTANTIATE_TEST_SUITE_P(Table, Swapped,
                         ::testing::Values(SwapCase{"SUB\\X.PAL", "sub"}, SwapCase{"X.PAL", "x.pal"}));

// A name asked for again leads to what its file is now: a file put in its
// place is read (not the one found first), a link outside put there is
// refused, and a file back there is found again.
TEST(FileResolution, ANameAskedForAgainIsCheckedAgainstWhatItLeadsToNow) {
    TempDir dir;
    std::string chart = dir.write("charts/chart.ch3", std::string("HGB3"));
    dir.write("charts/sub/x.pal", std::string("first"));
    dir.write("outside/x.pal", std::string("secret"));
    auto stream = hgfhost::FileStream::open(chart);
    Requests requests(*stream);
    // The first letter tells the two names apart below: 'X' is the file beside the chart, 'S' the
    // one in the sub-folder.
    for (const char *stored : {"X.PAL", "SUB\\X.PAL"}) {
        const std::string file = dir.path() + (stored[0] == 'X' ? "/charts/x.pal" : "/charts/sub/x.pal");
        dir.write(stored[0] == 'X' ? "charts/x.pal" : "charts/sub/x.pal", std::string("first"));
        ASSERT_EQ(requests.read(stored), "first") << stored;
        // The second read asks for a name that has already been found once, before anything on
        // disk changes.
        ASSERT_EQ(requests.read(stored), "first") << stored;
        const std::string fresh = file + ".new";
        // The substr turns the full path back into one below the temporary folder, as dir.write
        // takes it: with the folder "/t", "/t/charts/x.pal.new" loses 3 characters and gives
        // "charts/x.pal.new".
        dir.write(fresh.substr(dir.path().size() + 1), std::string("second"));
        // The rename replaces the old file in one step, so the name stays but now belongs to a
        // different file.
        ASSERT_EQ(::rename(fresh.c_str(), file.c_str()), 0);
        EXPECT_EQ(requests.read(stored), "second") << stored;
        ASSERT_EQ(::unlink(file.c_str()), 0);
        ASSERT_EQ(::symlink((dir.path() + "/outside/x.pal").c_str(), file.c_str()), 0);
        EXPECT_EQ(requests.read(stored), "") << stored;
        // An empty result could also mean that nothing was found, so the outcome is checked to
        // show that the link was seen and turned down.
        EXPECT_EQ(requests.lastRequest().outcome, SiblingOutcome::Refused) << stored;
        // Removes the link itself and not its target, so the write below creates a new file here
        // instead of following the link outside.
        ASSERT_EQ(::unlink(file.c_str()), 0);
        dir.write(file.substr(dir.path().size() + 1), std::string("third"));
        EXPECT_EQ(requests.read(stored), "third") << stored;
    }
}

struct FileCase {
    const char *description;
    // 1 sends the stored name as it is; the other value used in the table, 9, sends it as a bare
    // name in a SiblingRequest.
    uint32_t code;
    const char *name;
    SiblingOutcome outcome;
    const char *opens;  // path relative to the temp folder, when opened
    bool extraFolder = false;  // allow the folder "extra" too
};

class Files : public ::testing::TestWithParam<FileCase> {};

TEST_P(Files, ResolveSafely) {
    const FileCase &c = GetParam();
    TempDir dir;
    dir.write("outside.pal", std::string("x"));
    std::string chart = dir.write("charts/chart.ch3", std::string("HGB3"));
    dir.write("charts/OCEAN.pal", std::string("o"));
    dir.write("charts/Pals/Blue.PAL", std::string("b"));
    dir.mkdir("charts/folder.pal");
    dir.write("extra/Far.pal", std::string("f"));
    // A relative link target counts from the folder holding the link, so "../outside.pal" in
    // charts/ is the file directly below the temporary folder, and "up" is that folder itself.
    ASSERT_EQ(::symlink("../outside.pal", (dir.path() + "/charts/link.pal").c_str()), 0);
    ASSERT_EQ(::symlink("OCEAN.pal", (dir.path() + "/charts/inside.pal").c_str()), 0);
    ASSERT_EQ(::symlink("..", (dir.path() + "/charts/up").c_str()), 0);
    ASSERT_EQ(::symlink("../extra/Far.pal", (dir.path() + "/charts/tofar.pal").c_str()), 0);

    // Folder listings kept for the run change no answer: the same request
    // without them, with fresh ones, and with ones that already hold the
    // folders.
    auto listings = std::make_shared<hgfhost::FolderListings>();
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(pass == 0 ? "without listings" : pass == 1 ? "fresh listings" : "listings kept");
        auto folders = std::make_shared<hgfhost::SearchFolders>();
        if (c.extraFolder) folders->extra.push_back(dir.path() + "/extra");
        if (pass > 0) folders->listings = listings;
        auto stream = hgfhost::FileStream::open(chart, folders);
        Requests requests(*stream);
        std::string opened;
        if (c.code == HGF_OPEN_BY_NAME) {
            // No bare name is passed, so a failed code 1 is not followed by a code 9 whose outcome
            // would hide it.
            opened = requests.open(c.name);
        } else {
            HostStream *s = nullptr;
            SiblingRequest request{};
            request.base = stream->host();
            std::snprintf(request.name, sizeof request.name, "%s", c.name);
            // Sent directly because Requests::open tries code 1 first. The event still reaches
            // requests, whose scope covers this stream.
            if (stream->host()->open(&s, HGF_OPEN_SIBLING, &request, 1) == 0) {
                opened = hgfhost::Stream::fromHost(s)->name();
                s->close(s);
            }
        }
        hgfhost::SiblingEvent event = requests.lastRequest();
        EXPECT_EQ(event.outcome, c.outcome) << c.description << ": " << event.reason;
        if (c.opens != nullptr) {
            // The expected path is that of the file finally reached, so a request for inside.pal
            // must report OCEAN.pal, the link's target.
            EXPECT_EQ(opened, real(dir.path() + "/" + c.opens)) << c.description;
            EXPECT_EQ(event.path, opened);
        } else {
            EXPECT_EQ(opened, "") << c.description;
            EXPECT_FALSE(event.reason.empty());
        }
    }
}

// Refused and NotFound are kept apart: a name or link that leads out of the allowed folders is
// refused, while a missing file or a folder bearing the name is not found. What is allowed depends
// on the option: tofar.pal opens when "extra" is allowed and is refused when it is not.
INSTANTIATE_TEST_SUITE_P(
    Table, Files,
    ::testing::Values(
        FileCase{"exact case", 1, "OCEAN.pal", SiblingOutcome::Opened, "charts/OCEAN.pal"},
        FileCase{"other case", 1, "ocean.PAL", SiblingOutcome::Opened, "charts/OCEAN.pal"},
        FileCase{"drive letter", 1, "c:ocean.pal", SiblingOutcome::Opened, "charts/OCEAN.pal"},
        FileCase{"sub-folder, any case", 1, "PALS\\BLUE.PAL", SiblingOutcome::Opened,
                 "charts/Pals/Blue.PAL"},
        FileCase{"bare name", 9, "Ocean.Pal", SiblingOutcome::Opened, "charts/OCEAN.pal"},
        FileCase{"link inside", 1, "inside.pal", SiblingOutcome::Opened, "charts/OCEAN.pal"},
        FileCase{"link out", 1, "link.pal", SiblingOutcome::Refused, nullptr},
        FileCase{"link out, other case", 1, "LINK.pal", SiblingOutcome::Refused, nullptr},
        FileCase{"folder, other case", 1, "FOLDER.PAL", SiblingOutcome::NotFound, nullptr},
        FileCase{"link out, bare", 9, "LINK.PAL", SiblingOutcome::Refused, nullptr},
        FileCase{"folder link out", 1, "up\\outside.pal", SiblingOutcome::Refused, nullptr},
        FileCase{"dot-dot", 1, "..\\outside.pal", SiblingOutcome::Refused, nullptr},
        FileCase{"absolute", 1, "/etc/passwd", SiblingOutcome::Refused, nullptr},
        FileCase{"bare name with a slash", 9, "../outside.pal", SiblingOutcome::Refused, nullptr},
        FileCase{"missing", 1, "none.pal", SiblingOutcome::NotFound, nullptr},
        FileCase{"a folder", 1, "folder.pal", SiblingOutcome::NotFound, nullptr},
        FileCase{"empty", 1, "", SiblingOutcome::Refused, nullptr},
        FileCase{"not in other folders without the option", 9, "far.pal",
                 SiblingOutcome::NotFound, nullptr},
        FileCase{"found in an extra folder", 9, "FAR.PAL", SiblingOutcome::Opened,
                 "extra/Far.pal", true},
        FileCase{"stored name found in an extra folder", 1, "far.pal", SiblingOutcome::Opened,
                 "extra/Far.pal", true},
        FileCase{"link into an extra folder", 1, "tofar.pal", SiblingOutcome::Opened,
                 "extra/Far.pal", true},
        FileCase{"link out without extra folders", 1, "tofar.pal", SiblingOutcome::Refused,
                 nullptr}));

// A batch lists each folder once, however many names it matches there;
// several names equal but for case give the first in byte order.
TEST(FileResolution, FolderListingsReadEachFolderOnce) {
    TempDir dir;
    std::string a = dir.write("a.ch3", std::string("HGB3"));
    std::string b = dir.write("b.ch3", std::string("HGB3"));
    // This one comes first in byte order, since 'C' (0x43) sorts before 'c' (0x63), so it is the
    // answer to "ocean.pal" below.
    dir.write("OCEAN.PAL", std::string("1"));
    dir.write("Ocean.pal", std::string("2"));
    dir.write("Sub/Blue.pal", std::string("3"));
    auto folders = std::make_shared<hgfhost::SearchFolders>();
    folders->listings = std::make_shared<hgfhost::FolderListings>();
    // Two charts in one folder, then the first again, each with a new stream; what they share is
    // the listings in folders.
    for (const std::string &chart : {a, b, a}) {
        auto stream = hgfhost::FileStream::open(chart, folders);
        Requests requests(*stream);
        EXPECT_EQ(requests.open("ocean.pal"), real(dir.path() + "/OCEAN.PAL"));
        EXPECT_EQ(requests.open("SUB\\BLUE.PAL"), real(dir.path() + "/Sub/Blue.pal"));
        // A name that is not there must be answered from the kept listing too, without reading the
        // folder again.
        EXPECT_EQ(requests.open("none.pal"), "");
    }
    // The chart's folder and Sub.
    EXPECT_EQ(folders->listings->folderReads(), 2u);
}

TEST(FileResolution, RefusesABaseStreamItDidNotOpen) {
    TempDir dir;
    std::string chart = dir.write("chart.ch3", std::string("HGB3"));
    dir.write("a.pal", std::string("a"));
    auto stream = hgfhost::FileStream::open(chart);
    Requests requests(*stream);
    // A stream of another kind that the scope knows nothing about. Since a.pal does exist beside
    // the chart, the base is the one thing wrong with the request.
    hgfhost::MemoryStream stranger(hgftest::Bytes{});
    SiblingRequest request{};
    request.base = stranger.host();
    std::snprintf(request.name, sizeof request.name, "a.pal");
    // A non-null marker that must not be dereferenced; it shows that a failed open sets the result
    // to null and does not leave it untouched.
    HostStream *opened = reinterpret_cast<HostStream *>(0x1);
    EXPECT_NE(stream->host()->open(&opened, HGF_OPEN_SIBLING, &request, 1), 0);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(requests.lastRequest().outcome, SiblingOutcome::Refused);
}

TEST(FileResolution, AnOpenWithoutAScopeFails) {
    TempDir dir;
    // The file asked for below is the chart itself, which exists, so the open cannot fail for want
    // of a file.
    auto stream = hgfhost::FileStream::open(dir.write("chart.ch3", std::string("HGB3")));
    HostStream *opened = nullptr;
    EXPECT_NE(stream->host()->open(&opened, HGF_OPEN_BY_NAME, "chart.ch3", 1), 0);
    EXPECT_EQ(opened, nullptr);
}

// ---- Memory -------------------------------------------------------------------

TEST(MemoryResolution, MatchesNamesWithoutRegardToCase) {
    auto folder = std::make_shared<hgfhost::MemoryFolder>();
    folder->add("ocean.pal", hgftest::Bytes{1, 2, 3});
    folder->add("pals/Blue.PAL", hgftest::Bytes{4});
    hgfhost::MemoryStream chart(hgftest::Bytes{'H', 'G', 'B', '3'}, "chart", folder);
    Requests requests(chart);
    // The same fallback as with files: the path HG/PALS/Ocean.PAL is not in the folder, and the
    // bare name then matches. The result is the name as it was added, not as it was asked for.
    EXPECT_EQ(requests.open("C:\\HG\\PALS\\Ocean.PAL", "Ocean.PAL"), "ocean.pal");
    EXPECT_EQ(requests.open("PALS\\BLUE.pal"), "pals/Blue.PAL");
    // The ".." is refused although ocean.pal is in the folder, and the bare name matches nothing.
    EXPECT_EQ(requests.open("..\\ocean.pal", "missing.pal"), "");
    // Lists the names that were opened, in order; the refused and missing ones leave no trace.
    EXPECT_EQ(folder->openedNames(), (std::vector<std::string>{"ocean.pal", "pals/Blue.PAL"}));
}

TEST(MemoryResolution, ReadsTheSiblingsBytes) {
    auto folder = std::make_shared<hgfhost::MemoryFolder>();
    folder->add("A.PAL", hgftest::Bytes{7, 8, 9});
    hgfhost::MemoryStream chart(hgftest::Bytes{}, "chart", folder);
    // A null sink is accepted: the scope still tracks open streams, with no events recorded.
    hgfhost::OpenScope scope(chart, nullptr);
    HostStream *opened = nullptr;
    ASSERT_EQ(chart.host()->open(&opened, HGF_OPEN_BY_NAME, "a.pal", 1), 0);
    uint8_t buffer[8] = {};
    uint32_t got = 0;
    EXPECT_EQ(opened->read(opened, buffer, 8, &got), 0);
    // Eight bytes were asked for and the sibling has three: a read that meets the end succeeds and
    // reports the smaller count.
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(buffer[2], 9);
    EXPECT_EQ(opened->close(opened), 0);
    // Closing took the stream off the scope's list, so nothing is left to destroy.
    EXPECT_TRUE(scope.live().empty());
}

}  // namespace
