// Version 2.x charts: text lines, labels, bullets and pictures.
#pragma once
#include <cstdint>
#include "filter/filter_proc.h"
namespace hgf {
int16_t ReadChart2Records(FilterProc &proc);
int16_t ReadChart2Picture(FilterProc &proc);
void ReadChart2Form(uint16_t form, FilterProc &proc);
int16_t DrawChart2List(FilterProc &proc);
}  // namespace hgf
