// The files a command reads (collected and opened by hgfhost/inputs.h), and
// what the command makes of a read.
#pragma once

#include <string>

#include "hgfhost/filter_library.h"
#include "hgfhost/inputs.h"
#include "hgfhost/read.h"

namespace hgfcli {

using hgfhost::Input;
using hgfhost::InputList;
using hgfhost::canReadAgain;
using hgfhost::expandInputs;
using hgfhost::readInput;
using hgfhost::readOptionsFor;
using hgfhost::shownName;

// Damaged or partial: the data ended before a chart's end record, or a
// presentation names charts that could not be had.
bool damagedOrPartial(const hgfhost::FileReport &report);

// True when the filter recognises the input (opened and closed again).
// A file of a walk found now to lead outside its tree is not, and
// `passedOver` gets the warning that says so.
bool isChart(const hgfhost::FilterLibrary &library, const Input &input, std::string *passedOver = nullptr);

// The warning for a report of a file of a walk that now leads outside its
// tree ("" for any other report): such a file is passed over, not failed.
std::string passedOverWarning(const hgfhost::FileReport &report);

}  // namespace hgfcli
