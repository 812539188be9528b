// Synthetic chart files for measuring the filter, written with the chart
// file writer.  Each generator repeats a unit of drawing until the file
// reaches the size asked for, so the same kind of file can be had at 1 MB
// and at 64 MB with the same mix of records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/counting_host.h"

namespace hgfbench {

enum class Corpus {
    kPoints3,       // 3.x: polylines and polygons of hundreds of points
    kRecords3,      // 3.x: many small objects, attribute records and text
    kRecords3NoPalette,  // the same without a palette reference: the
                         // palette search then walks the whole chart
    kPictures2,     // 2.x: large picture records
    kPresentation,  // a presentation of 100 charts (3.x and 2.x in turn)
};

const char *CorpusName(Corpus corpus);

// The file the host opens and the files it names.
struct CorpusFiles {
    std::string rootName;
    std::vector<uint8_t> root;
    std::vector<NamedFile> siblings;

    // Bytes of every file together.
    uint64_t TotalBytes() const;
};

// A corpus of at least targetBytes bytes in all (a little more: the last
// unit is finished).
CorpusFiles MakeCorpus(Corpus corpus, size_t targetBytes);

// The name the 3.x charts give their palette file, and the file.
extern const char *const kPaletteName;
std::vector<uint8_t> MakePaletteFile();

// The generators, for tests that want a single file.  With
// paletteReference the 3.x charts name kPaletteName right after their
// chart start record, as charts usually do.
std::vector<uint8_t> MakePoints3(size_t targetBytes, bool paletteReference = false);
std::vector<uint8_t> MakeRecords3(size_t targetBytes, bool paletteReference = false);
std::vector<uint8_t> MakePictures2(size_t targetBytes);
// The presentation's list naming `charts` chart files, and the files (the
// 3.x ones name the palette file, which is there too).
CorpusFiles MakePresentation(size_t targetBytes, int charts = 100);
// A 3.x chart that names a palette file, and the palette file.
CorpusFiles MakePalettedChart3(size_t targetBytes);
// A 3.x file of several charts, each of about targetBytes / charts.
std::vector<uint8_t> MakeMultiChart3(size_t targetBytes, int charts);

}  // namespace hgfbench
