// The built-in palette of 64 colours.
#include "draw/palette.h"

#include "base/host_calls.h"

namespace hgf {

namespace {

// Sends a fixed colour table to the host one row at a time, so the row order is the order in which
// the host receives the entries. The sending loop then records the resulting palette state in the
// FilterProc, and a thin wrapper puts the start and end calls around it for chart formats that
// need a complete palette.
constexpr uint8_t kDefaultPalette[64][3] = {
    {255, 255, 128}, {0, 128, 255},   {0, 128, 255},   {255, 255, 255},
    {255, 255, 0},   {0, 0, 255},     {0, 128, 255},   {0, 128, 255},
    {0, 128, 255},   {255, 255, 128}, {128, 255, 255}, {128, 255, 255},
    {255, 255, 128}, {85, 85, 85},    {22, 22, 22},    {128, 64, 0},
    {0, 0, 255},     {0, 0, 255},     {12, 12, 12},    {0, 0, 0},
    {0, 128, 128},   {0, 64, 128},    {0, 128, 255},   {0, 255, 255},
    {255, 255, 128}, {255, 255, 255}, {0, 5, 38},      {0, 15, 18},
    {255, 128, 0},   {255, 191, 128}, {255, 255, 191}, {0, 0, 0},
    {15, 8, 0},      {52, 26, 0},     {102, 51, 0},    {152, 76, 0},
    {202, 101, 0},   {255, 128, 0},   {253, 169, 46},  {255, 184, 84},
    {255, 191, 128}, {255, 247, 188}, {191, 70, 70},   {255, 255, 128},
    {223, 166, 89},  {255, 191, 128}, {102, 148, 212}, {77, 69, 191},
    {0, 0, 0},       {255, 255, 255}, {255, 0, 0},     {255, 128, 0},
    {255, 255, 0},   {128, 255, 0},   {0, 255, 0},     {0, 255, 128},
    {0, 255, 255},   {0, 128, 255},   {0, 0, 255},     {128, 0, 255},
    {255, 0, 255},   {255, 0, 128},   {85, 85, 85},    {169, 169, 169},
};

}  // namespace

void SendDefaultPalette(FilterProc &proc) {
    for (const auto &entry : kDefaultPalette)
        CallPaletteEntry(proc, entry[0], entry[1], entry[2]);
    // SetChartDefaults rebuilds the header but carries this field over, so the value written here
    // outlasts it.
    proc.header.backgroundColour = 0;
    // Must equal the row count of the table: the loop follows the array's size, this number does
    // not.
    proc.paletteCount = 64;
}

void SendBuiltInPalette(FilterProc &proc) {
    CallPaletteStart(proc);
    SendDefaultPalette(proc);
    CallPaletteEnd(proc);
}

}  // namespace hgf
