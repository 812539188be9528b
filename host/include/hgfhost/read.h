// readFile: one chart file read through the filter, the way every tool of
// the project reads one, with one report of what happened.
//
//   hgfhost::ReadOptions options;
//   options.searchDirs = {"/charts/palettes"};
//   MyVisitor visitor;                       // an ItemVisitor (items.h)
//   hgfhost::FileReport report = hgfhost::readFile(library, path, options, visitor);
//   for (const std::string &w : hgfhost::reportWarnings(report)) warn(w);
//   if (!report.ok()) fail(hgfhost::reportError(report));
//
// The file is opened (names it holds are looked up beside it and in
// searchDirs), read section by section to its end (or the read-call bound)
// and every item goes to the visitor.  The report says what the file is,
// how far it was read, which files it named and what became of each, which
// items broke their size rule, and whether the data ran out before the
// chart's end: the messages below describe it in the same words in every
// tool.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hgfhost/event_sink.h"
#include "hgfhost/filter_library.h"
#include "hgfhost/items.h"
#include "hgfhost/missing.h"
#include "hgfhost/stream.h"

namespace hgfhost {

struct ReadOptions {
    // Folders besides the file's own where names it holds are looked for
    // and allowed to lead.
    std::vector<std::string> searchDirs;
    // Folder listings to share between the files of a run (stream.h); when
    // null, each file read lists the folders it looks in once for itself.
    std::shared_ptr<FolderListings> listings;
    // A file found by walking the folder `tree`, at `below` in it (see
    // inputs.h): opened beneath the tree (FileStream::openInTree), so that
    // nothing swapped in since the walk leads the read outside.
    std::string tree;
    std::string below;
    // Most VwStreamRead calls for the whole file.
    uint32_t maxReadCalls = 100000;
    // Only open the file: what it is, no sections read.
    bool openOnly = false;
    // Stop once this many sections have ended (0: read every section); a
    // file that stops so is read as far as it was asked to be.
    uint32_t maxSections = 0;
    // How breaks are answered (0 by default); breaks 2 and 3 stop the read
    // at each chart's end whatever the answer.
    std::function<int32_t(int32_t code)> breakAnswer;
    // When set, sees every routine call and open request first, as it came
    // (the dump prints them).  Its break answers are not used.
    EventSink *observer = nullptr;
    // When set, told the number of each section (FileReport::sectionNumbers)
    // as soon as it is known: when its header has been read, before the
    // observer sees the header.
    std::function<void(uint32_t number)> onSectionNumber;
};

enum class ReadOutcome {
    Read,           // read to the end of its data
    CannotOpen,     // the file could not be opened
    NotRecognised,  // not a chart file the filter reads
    ReadFailed,     // a read, seek or tell of the file failed
    GaveUp,         // maxReadCalls reached before the end of the data
};

// A payload that broke its item's size rule.
struct MalformedItem {
    int32_t id = 0;
    ItemPosition at;
    std::string reason;
};

struct FileReport {
    std::string path;
    ReadOutcome outcome = ReadOutcome::Read;
    std::string reason;                 // CannotOpen, ReadFailed: why
    bool outsideTree = false;           // CannotOpen: a file of a walk leading outside its tree
    std::string format;                 // the filter's name of the format ("" if not recognised)
    uint32_t sections = 0;              // sections read
    uint32_t readCalls = 0;
    // The filter's requests to open a file by name, in the order each was
    // first made; requests alike are one entry with their count (a
    // presentation opens its chart again for every block).  A code 9
    // request is alike another only after the same code 1 entry, so the
    // entry after a code 1 request that was not opened is still the bare
    // name's request that settled it.
    std::vector<SiblingEvent> namedFiles;
    // Every file named, once each with its fate (MissingFiles).
    std::vector<NamedFile> files;
    // A presentation's chart that cannot be had: its place in the list
    // (from 1), its stored name and why ("not found: ...", "not a chart").
    struct Gap {
        uint32_t position = 0;
        std::string name;
        std::string why;
    };
    std::vector<Gap> gaps;
    // The number of each section read, from 1: its place in the file, or
    // for a presentation its chart's place in the list, so that a chart
    // that cannot be had leaves a gap.
    std::vector<uint32_t> sectionNumbers;
    // The highest section number the file has (a missing chart at the end
    // of a presentation's list counts).
    uint32_t sectionSlots = 0;
    // Palette files whose data ended before their end (stored names).
    std::vector<std::string> shortPalettes;
    bool noChart = false;               // a presentation that lists no chart that could be opened
    // Payloads that broke their rule: all counted, the first kKeptMalformed kept.
    static constexpr size_t kKeptMalformed = 20;
    uint32_t malformedItems = 0;
    std::vector<MalformedItem> malformed;
    uint32_t unknownItems = 0;          // ids the catalogue does not have
    // The data ran out before the chart's end record: the filter asked for
    // bytes past the end of the file (or of a file it named) while reading
    // a chart.  In a file of several charts the search for a next chart
    // after the last one reads to the end, so there only the sections
    // before the last can show it.
    bool damaged = false;

    // Read to its end: the outcome is Read.  (What that makes of the file
    // is judge()'s to say: verdict.h.)
    bool ok() const { return outcome == ReadOutcome::Read; }
};

// The number of sections the file has, as every surface counts them: the
// sections read, or the highest section number if higher (a presentation's
// chart that cannot be had keeps its place and counts).
uint32_t sectionCount(const FileReport &report);

// Reads one file.  Throws only what the visitor throws (HostError when the
// filter cannot allocate what it needs).
FileReport readFile(const FilterLibrary &library, const std::string &path,
                    const ReadOptions &options, ItemVisitor &visitor);
// The same for a stream the caller opened (a MemoryStream, say: names it
// holds are then looked up the stream's own way; searchDirs is not used).
// `path` is the name the report and its messages give the file.
FileReport readStream(const FilterLibrary &library, std::unique_ptr<Stream> stream,
                      const std::string &path, const ReadOptions &options, ItemVisitor &visitor);

// A file read a few sections at a time, on demand, through one open
// session, everything going to the visitor as readFile sends it.  A host
// that reads a file again to draw its sections one after another reads it
// once this way instead of once per section:
//
//   hgfhost::SectionReader reader(library, path, options, visitor);
//   reader.readUntil(3);   // sections 0 to 2 read
//   reader.readUntil(4);   // section 3 read
class SectionReader {
public:
    // Opens the file as readFile does; when it cannot, report() says why.
    // Throws what readFile throws.
    SectionReader(const FilterLibrary &library, const std::string &path, const ReadOptions &options,
                  ItemVisitor &visitor);
    ~SectionReader();
    SectionReader(const SectionReader &) = delete;
    SectionReader &operator=(const SectionReader &) = delete;

    // Reads on until `sections` sections have been read (VwStreamSection
    // calls), the data ends, a read fails or the read-call bound is met;
    // false once the file is done (then report() is final).
    bool readUntil(uint32_t sections);
    // Sections read so far.
    uint32_t sections() const;
    // The report of what has been read so far.
    const FileReport &report() const;

    struct State;

private:
    std::unique_ptr<State> state_;
    FileReport failed_;  // the file could not be opened
};

// ---- Messages -------------------------------------------------------------------
// The words every tool uses, without a leading program name.

// The error of a report that is not ok() ("error: PATH: not a chart file
// the filter reads", "error: cannot open PATH: REASON"), "" for one that is.
std::string reportError(const FileReport &report);
// The reason alone ("not a chart file the filter reads"), "" when ok().
std::string failureReason(const FileReport &report);
// Warnings, in this order: each missing file ("warning: PATH names
// \"X.PAL\": not found: ..."; past the first 20 of a fate, "and N more"),
// damage, malformed items (the first few by place, then how many more).
std::vector<std::string> reportWarnings(const FileReport &report);
// "PATH: the presentation lists no chart that could be opened".
std::string noChartMessage(const std::string &path);
// "section 2, item 14 (pen): size 4, expected 12".
std::string describeMalformed(const MalformedItem &item);

}  // namespace hgfhost
