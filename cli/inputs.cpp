/*
 * Opens an input with openOnly set to tell whether a folder walk should keep it, and words the
 * warning for a file that now leads outside the tree walked.
 */
#include "inputs.h"

namespace hgfcli {

bool isChart(const hgfhost::FilterLibrary &library, const Input &input, std::string *passedOver) {
    hgfhost::ReadOptions options;
    options.openOnly = true;
    hgfhost::ItemVisitor none;
    hgfhost::FileReport report = readInput(library, input, options, none);
    if (passedOver != nullptr) *passedOver = passedOverWarning(report);
    return report.outcome != hgfhost::ReadOutcome::NotRecognised && !report.outsideTree;
}

std::string passedOverWarning(const hgfhost::FileReport &report) {
    return report.outsideTree ? "warning: " + report.reason : std::string();
}

}  // namespace hgfcli
