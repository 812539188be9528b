// Identification of the file from its first twelve bytes.
#include <algorithm>
#include <cstring>

#include "base/filter_proc.h"
#include "filter/format.h"
#include "base/reader.h"

extern "C" HGF_API int16_t VwStreamOpen(void *handle, uint32_t, void *,
                                        StreamOpenInfo *info, void *procp) {
    hgf::FilterProc *proc = hgf::AsProc(procp);
    auto *stream = static_cast<hgf::StreamBuffer *>(handle);
    if (proc == nullptr) return HGF_NOT_RECOGNISED;
    proc->stream = stream;
    proc->noChartYet = 1;
    if (info != nullptr) {
        info->sectionType = HGF_SECTION_TYPE;
        info->openCode = HGF_OPEN_CODE;
    }
    if (stream == nullptr) return HGF_NOT_RECOGNISED;

    // The signature and, in byte 11, the mark of a 3.x file of several
    // charts: the file's format is chosen here, once.
    uint8_t first[12];
    for (uint8_t &b : first) b = static_cast<uint8_t>(hgf::BufferGetByte(*stream));
    const hgf::FileFormat *format = hgf::FileFormatOf(first);
    if (format == nullptr) return HGF_NOT_RECOGNISED;
    proc->format = format;
    proc->fileKind = format->kind;
    proc->source = format->source;
    if (format->atOpen != nullptr) format->atOpen(*proc);
    if (info != nullptr) {
        std::memset(info->formatName, 0, sizeof info->formatName);
        const size_t length = std::strlen(format->name);
        std::memcpy(info->formatName, format->name,
                    std::min(length, sizeof info->formatName - 1));
    }
    proc->directoryOffset = hgf::kNoDirectory;
    proc->save.sectionIndex = 0;
    return HGF_OK;
}
