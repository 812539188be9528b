// Sections, reading and positions: the stream entry points after the open.
// What differs between kinds of file and chart comes from their tables
// (filter/format.h).
#include "base/chart_header.h"
#include "base/filter_proc.h"
#include "base/host_calls.h"
#include "draw/items.h"
#include "filter/format.h"
#include "hg2/chart2.h"
#include "hg3/objects.h"

namespace hgf {

// A FilterProc that VwStreamOpen has not recognised has no format; the
// stream calls then do nothing (a read ends the data at once).
inline bool Ready(const FilterProc *proc) {
    return proc != nullptr && proc->format != nullptr && proc->source.next != nullptr;
}

}  // namespace hgf

using hgf::FilterProc;
using hgf::AsProc;
using hgf::Ready;

extern "C" {

HGF_API int16_t VwStreamSection(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    if (proc == nullptr) return 0;
    proc->stream = static_cast<hgf::StreamBuffer *>(handle);
    if (!Ready(proc)) return 0;
    // A new chart resumes nothing: a group or picture left open by the last
    // section (a host that moved on in the middle of one) is closed, so that
    // a 2.x chart does not go on with a 3.x group's state or the reverse.
    hgf::SetResume(*proc, hgf::kResumeAtRecord);
    proc->save.pictureDone = 0;
    hgf::CallSectionStart(*proc);
    proc->chartKind = proc->format->startSection(*proc);
    const hgf::ChartFormat &chart = hgf::ChartFormatOf(proc->chartKind);
    hgf::ReadChartHeader(chart, *proc);
    chart.sendPalette(*proc);
    hgf::CallSectionHeader(*proc);
    return 0;
}

HGF_API int16_t VwStreamRead(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    if (proc == nullptr) return 0;
    proc->stream = static_cast<hgf::StreamBuffer *>(handle);
    if (!Ready(proc)) {
        hgf::CallBreak(*proc, HGF_BREAK_DATA_END);
        return 0;
    }
    hgf::EmitBackgroundMode(*proc, HGF_BK_OPAQUE);
    const hgf::ChartFormat &chart = hgf::ChartFormatOf(proc->chartKind);
    if (chart.startRead != nullptr) chart.startRead(*proc);
    // The one place where a read goes on from where the last one stopped;
    // a non-zero result there ends the call at once.
    switch (hgf::ResumeAt(*proc)) {
        case hgf::kResumeAtRecord: break;
        case hgf::kResumeInGroup:
            if (hgf::ReadObjectRecords(*proc) != 0) return 0;
            break;
        case hgf::kResumeInPicture:
            if (hgf::ResumeChart2Picture(*proc) != 0) return 0;
            break;
    }
    chart.readRecords(*proc);
    return 0;
}

HGF_API int16_t VwStreamTell(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    auto *stream = static_cast<hgf::StreamBuffer *>(handle);
    if (proc == nullptr || stream == nullptr) return 0;
    proc->stream = stream;
    proc->save.streamOffset = hgf::BufferTell(*stream);
    return 0;
}

HGF_API int16_t VwStreamSeek(void *handle, void *procp) {
    FilterProc *proc = AsProc(procp);
    auto *stream = static_cast<hgf::StreamBuffer *>(handle);
    if (proc == nullptr || stream == nullptr) return HGF_FAILED;
    proc->stream = stream;
    if (proc->format != nullptr && !proc->format->returnToPosition(*proc)) return HGF_FAILED;
    hgf::BufferSeek(*stream, proc->save.streamOffset, 0);
    return 0;
}

}  // extern "C"
