// The tables of the kinds of file and chart, and the parts of them that
// charts opened directly share.
#include "filter/format.h"

#include "base/block_reader.h"
#include "base/chart_header.h"
#include "base/host_calls.h"
#include "base/reader.h"
#include "draw/palette.h"
#include "hg2/chart2.h"
#include "hg3/chart3.h"
#include "hg3/palette3.h"
#include "present/presentation.h"

namespace hgf {

namespace {

constexpr uint8_t kMultiChartMark = 47;  // byte 11 of a 3.x file of several charts
constexpr uint16_t kRecord30 = 30;
constexpr uint16_t kRecordDirectory = 600;

// ---- Charts opened directly: read from the host's stream ------------------

int16_t StreamSkip(int32_t count, FilterProc &proc) {
    if (proc.stream == nullptr) return -1;
    return BufferSeek(*proc.stream, static_cast<uint32_t>(count), 1);
}

// The chart is the file: the section's chart is of the file's own kind.
uint16_t StartDirectSection(FilterProc &proc) { return proc.fileKind; }

bool NoFurtherChart(FilterProc &) { return false; }

bool AnyPosition(FilterProc &) { return true; }

ChartPlace StreamPlace(const FilterProc &proc) {
    return {proc.stream != nullptr ? BufferTell(*proc.stream) : 0, 0, 0};
}

void BackToStreamPlace(FilterProc &proc, const ChartPlace &place) {
    if (proc.stream != nullptr) BufferSeek(*proc.stream, place.streamOffset, 0);
}

constexpr FileFormat kChart3File = {
    kFileChart3, HGF_FORMAT_CHART3, HGF_NAME_CHART3, {&GetStreamByte, &StreamSkip}, nullptr,
    &StartDirectSection, &NoFurtherChart, &AnyPosition, &StreamPlace, &BackToStreamPlace,
};
// The same format id and name: only the charts it holds differ.
constexpr FileFormat kChart3MultiFile = {
    kFileChart3Multi, HGF_FORMAT_CHART3, HGF_NAME_CHART3, {&GetStreamByte, &StreamSkip}, nullptr,
    &StartDirectSection, &NoFurtherChart, &AnyPosition, &StreamPlace, &BackToStreamPlace,
};
constexpr FileFormat kChart2File = {
    kFileChart2, HGF_FORMAT_CHART2, HGF_NAME_CHART2, {&GetStreamByte, &StreamSkip}, nullptr,
    &StartDirectSection, &NoFurtherChart, &AnyPosition, &StreamPlace, &BackToStreamPlace,
};
constexpr FileFormat kPresentationFile = {
    kFilePresentation, HGF_FORMAT_PRESENTATION, HGF_NAME_PRESENTATION, {&GetBlockByte, &BlockSkip},
    &OpenPresentation, &StartPresentationSection, &NextPresentationChart, &ReturnToSavedChart,
    &PresentationChartPlace, &BackToPresentationChartPlace,
};

// ---- Charts -----------------------------------------------------------------

// A presentation without a usable chart: its data has ended at once.
void ReadNoChart(FilterProc &proc) { EndOfChartData(proc); }

// The header records every chart reads, whatever its version: the page
// record of a 2.x chart also sets the extents of a 3.x chart before its
// chart start record, and the reverse.
constexpr HeaderRecord kHeaderRecords[] = {
    {kRecordPage, &ReadPageRecord},
    {kRecord30, &ReadRecord30},
    {kRecordChartStart, &ReadChartStart},
    {kRecordDirectory, &ReadDirectoryRecord},
};
// A 3.x file of several charts names each section at its chart start.
constexpr HeaderRecord kHeaderRecordsOfSeveral[] = {
    {kRecordPage, &ReadPageRecord},
    {kRecord30, &ReadRecord30},
    {kRecordChartStart, &ReadNamedChartStart},
    {kRecordDirectory, &ReadDirectoryRecord},
};

constexpr ChartFormat kChart3 = {
    kRecordChartStart, kHeaderRecords, &ReadChartPalette, nullptr, &ReadChart3Records,
};
constexpr ChartFormat kChart3Multi = {
    kRecordChartStart, kHeaderRecordsOfSeveral, &SendBuiltInPalette, nullptr,
    &ReadChart3RecordsOfSeveral,
};
constexpr ChartFormat kChart2 = {
    kRecordPage, kHeaderRecords, &SendBuiltInPalette, &StartChart2Read, &ReadChart2Records,
};
constexpr ChartFormat kNoChart = {
    kRecordPage, kHeaderRecords, &SendBuiltInPalette, nullptr, &ReadNoChart,
};

}  // namespace

const FileFormat *const kReportedFormats[3] = {&kChart3File, &kChart2File, &kPresentationFile};

const FileFormat *FileFormatOf(const uint8_t first[12]) {
    switch (KindOfSignature(first)) {
        case kFileChart3: return first[11] == kMultiChartMark ? &kChart3MultiFile : &kChart3File;
        case kFileChart2: return &kChart2File;
        case kFilePresentation: return &kPresentationFile;
        default: return nullptr;
    }
}

const ChartFormat &ChartFormatOf(uint16_t chartKind) {
    switch (chartKind) {
        case kFileChart3: return kChart3;
        case kFileChart3Multi: return kChart3Multi;
        case kFileChart2: return kChart2;
        default: return kNoChart;
    }
}

}  // namespace hgf
