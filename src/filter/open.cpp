// Identification of the file from its first twelve bytes.
#include <cstring>

#include "filter/filter_proc.h"
#include "input/block_reader.h"
#include "input/stream_buffer.h"

namespace {

struct Format {
    uint16_t id;
    uint8_t sectionType;
    char name[41];
};

// In the order VwGetInfo reports the ids.
constexpr Format kFormats[3] = {
    {HGF_FORMAT_CHART3, HGF_SECTION_TYPE, HGF_NAME_CHART3},
    {HGF_FORMAT_CHART2, HGF_SECTION_TYPE, HGF_NAME_CHART2},
    {HGF_FORMAT_PRESENTATION, HGF_SECTION_TYPE, HGF_NAME_PRESENTATION},
};

constexpr uint8_t kMultiChartMark = 47;

}  // namespace

extern "C" HGF_API int16_t VwStreamOpen(void *handle, uint32_t, void *,
                                        StreamOpenInfo *info, void *procp) {
    auto *proc = static_cast<hgf::FilterProc *>(procp);
    auto *stream = static_cast<hgf::StreamBuffer *>(handle);
    if (proc == nullptr) return HGF_NOT_RECOGNISED;
    proc->stream = stream;
    proc->noChartYet = 1;
    if (info != nullptr) {
        info->sectionType = HGF_SECTION_TYPE;
        info->openCode = HGF_OPEN_CODE;
    }
    if (stream == nullptr) return HGF_NOT_RECOGNISED;

    uint8_t signature[4];
    for (uint8_t &b : signature) b = static_cast<uint8_t>(hgf::BufferGetByte(*stream));
    for (int i = 0; i < 7; ++i) hgf::BufferGetByte(*stream);
    auto multiChart = static_cast<uint8_t>(hgf::BufferGetByte(*stream));

    const Format *format = nullptr;
    const uint8_t kind = hgf::KindOfSignature(signature);
    if (kind == hgf::kFileChart3) {
        proc->getByte = &hgf::GetStreamByte;
        proc->fileKind = multiChart == kMultiChartMark ? hgf::kFileChart3Multi
                                                       : hgf::kFileChart3;
        format = &kFormats[0];
    } else if (kind == hgf::kFileChart2) {
        proc->getByte = &hgf::GetStreamByte;
        proc->fileKind = hgf::kFileChart2;
        format = &kFormats[1];
    } else if (kind == hgf::kFilePresentation) {
        proc->loadedChartIndex = 0;
        proc->save.listOffset = 4;
        proc->save.chartIndex = 0;
        proc->getByte = &hgf::GetBlockByte;
        proc->fileKind = hgf::kFilePresentation;
        format = &kFormats[2];
    } else {
        return HGF_NOT_RECOGNISED;
    }
    if (info != nullptr)
        std::memcpy(info->formatName, format->name, sizeof info->formatName);
    proc->directoryOffset = 0xFFFFFFFFu;
    proc->save.sectionIndex = 0;
    return HGF_OK;
}
