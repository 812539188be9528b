// Version 2.x charts: text lines, labels, bullets and pictures.
#pragma once
#include <cstdint>
#include "base/filter_proc.h"
namespace hgf {
// What every read call of a 2.x chart starts with, before it resumes: the
// justification back to left, the text colour item.
void StartChart2Read(FilterProc &proc);
// One read call's worth of the chart's records, from a record boundary.
void ReadChart2Records(FilterProc &proc);
// The page record of the chart header (its length is not used): the
// chart's extents and the text cursor's start.
void ReadPageRecord(uint16_t length, FilterProc &proc);
// Record 30 of the chart header: the two words that switch bullets on.
void ReadRecord30(uint16_t length, FilterProc &proc);
// A picture record of body length `length`, from its start.
int16_t ReadChart2Picture(uint16_t length, FilterProc &proc);
// The picture record a read call (or a saved position) left open, bounded
// by the length its position saved.
int16_t ResumeChart2Picture(FilterProc &proc);
void ReadChart2Form(uint16_t form, FilterProc &proc);
// The drawing list of a picture block, up to entry 19 or the end of the
// data.
void DrawChart2List(FilterProc &proc);
}  // namespace hgf
