/*
 * Passes what the decoders find on to the host. Each call looks up its numbered slot in
 * proc.routines and, when the host has filled it, runs the routine with user1 and user2 as the
 * last arguments. An unfilled slot makes the call do nothing, so decoders need not check first.
 * Only the break brings an answer back, and the record loops stop on a nonzero one.
 */
#include "filter/host_calls.h"

namespace hgf {

void DefaultRoutine() {}

namespace {

// The routine in slot n cast back to its true type, or null when the slot
// holds the default routine (or was never set).
template <typename Fn>
Fn Slot(const FilterProc &proc, int number) {
    // Slot numbers count from 1: number 1 reads routines[0], so 0 must not be passed.
    SoRtn routine = proc.routines[number - 1];
    if (routine == nullptr || routine == &DefaultRoutine) return nullptr;
    // Fn must match the routine stored under this number; calling through another type is
    // undefined.
    return reinterpret_cast<Fn>(routine);
}

}  // namespace

int16_t CallBreak(FilterProc &proc, int32_t code) {
    auto fn = Slot<HgfBreakRtn>(proc, HGF_SORTN_BREAK);
    if (fn == nullptr) return 0;
    int32_t answer = fn(code, 0, proc.user1, proc.user2);
    // Keeps the low 16 bits: 65537 answers 1, 65536 answers 0.
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(answer)));
}

void CallSectionStart(FilterProc &proc) {
    if (auto fn = Slot<HgfSectionStartRtn>(proc, HGF_SORTN_SECTION_START))
        fn(HGF_SECTION_TYPE, proc.user1, proc.user2);
}

void CallSectionName(FilterProc &proc, const char *name) {
    if (auto fn = Slot<HgfSectionNameRtn>(proc, HGF_SORTN_SECTION_NAME))
        fn(name, proc.user1, proc.user2);
}

void CallNoChart(FilterProc &proc) {
    if (auto fn = Slot<HgfNoChartRtn>(proc, HGF_SORTN_NO_CHART))
        fn(0, proc.user1, proc.user2);
}

void CallPaletteStart(FilterProc &proc) {
    if (auto fn = Slot<HgfPaletteMarkRtn>(proc, HGF_SORTN_PALETTE_START))
        fn(proc.user1, proc.user2);
}

void CallPaletteEntry(FilterProc &proc, int32_t red, int32_t green,
                      int32_t blue) {
    if (auto fn = Slot<HgfPaletteEntryRtn>(proc, HGF_SORTN_PALETTE_ENTRY))
        fn(red, green, blue, proc.user1, proc.user2);
}

void CallPaletteEnd(FilterProc &proc) {
    if (auto fn = Slot<HgfPaletteMarkRtn>(proc, HGF_SORTN_PALETTE_END))
        fn(proc.user1, proc.user2);
}

void CallSectionHeader(FilterProc &proc) {
    // The host gets the address of proc.header itself, so VwStreamSection reads the chart header
    // first.
    if (auto fn = Slot<HgfSectionHeaderRtn>(proc, HGF_SORTN_SECTION_HEADER))
        fn(&proc.header, proc.user1, proc.user2);
}

void CallObjectItem(FilterProc &proc, int32_t id, int32_t size,
                    const void *payload) {
    if (auto fn = Slot<HgfItemRtn>(proc, HGF_SORTN_OBJECT_ITEM))
        fn(id, size, size == 0 ? nullptr : payload, proc.user1, proc.user2);
}

void CallAttributeItem(FilterProc &proc, int32_t id, int32_t size,
                       const void *payload) {
    if (auto fn = Slot<HgfItemRtn>(proc, HGF_SORTN_ATTRIBUTE_ITEM))
        fn(id, size, size == 0 ? nullptr : payload, proc.user1, proc.user2);
}

}  // namespace hgf
