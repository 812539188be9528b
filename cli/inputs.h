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

// False when the filter does not recognise the input (opened and closed
// again): one that cannot be opened or read is no less a chart to fail.
// A file of a walk found now to lead outside its tree is passed over too,
// and `passedOver` gets the warning that says so.
bool isChart(const hgfhost::FilterLibrary &library, const Input &input, std::string *passedOver = nullptr);

// The warning for a report of a file of a walk that now leads outside its
// tree ("" for any other report): such a file is passed over, not failed.
std::string passedOverWarning(const hgfhost::FileReport &report);

}  // namespace hgfcli
