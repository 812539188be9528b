/*
 * Passes breaks, section marks and palette entries on to the routines the host installed. Each
 * call looks up its slot through RoutineIn and does nothing when that yields null. The host's two
 * user words go last in every call, and only CallBreak hands an answer back.
 */
#include "base/host_calls.h"

namespace hgf {

// Serves as a mark by its address: RoutineIn compares slots with it and answers null, so these
// calls never run the empty body.
void DefaultRoutine() {}

int16_t CallBreak(FilterProc &proc, int32_t code) {
    auto fn = RoutineIn<HgfBreakRtn>(proc, HGF_SORTN_BREAK);
    if (fn == nullptr) return 0;
    int32_t answer = fn(code, 0, proc.user1, proc.user2);
    // Only the low 16 bits of the answer count: 65535 comes back as -1, 65536 as 0.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(answer)));
}

void CallSectionStart(FilterProc &proc) {
    if (auto fn = RoutineIn<HgfSectionStartRtn>(proc, HGF_SORTN_SECTION_START))
        fn(HGF_SECTION_TYPE, proc.user1, proc.user2);
}

void CallSectionName(FilterProc &proc, const char *name) {
    if (auto fn = RoutineIn<HgfSectionNameRtn>(proc, HGF_SORTN_SECTION_NAME))
        fn(name, proc.user1, proc.user2);
}

void CallNoChart(FilterProc &proc) {
    if (auto fn = RoutineIn<HgfNoChartRtn>(proc, HGF_SORTN_NO_CHART))
        fn(0, proc.user1, proc.user2);
}

void CallPaletteStart(FilterProc &proc) {
    if (auto fn = RoutineIn<HgfPaletteMarkRtn>(proc, HGF_SORTN_PALETTE_START))
        fn(proc.user1, proc.user2);
}

void CallPaletteEntry(FilterProc &proc, int32_t red, int32_t green,
                      int32_t blue) {
    if (auto fn = RoutineIn<HgfPaletteEntryRtn>(proc, HGF_SORTN_PALETTE_ENTRY))
        fn(red, green, blue, proc.user1, proc.user2);
}

void CallPaletteEnd(FilterProc &proc) {
    if (auto fn = RoutineIn<HgfPaletteMarkRtn>(proc, HGF_SORTN_PALETTE_END))
        fn(proc.user1, proc.user2);
}

void CallSectionHeader(FilterProc &proc) {
    if (auto fn = RoutineIn<HgfSectionHeaderRtn>(proc, HGF_SORTN_SECTION_HEADER))
        fn(&proc.header, proc.user1, proc.user2);
}

}  // namespace hgf
