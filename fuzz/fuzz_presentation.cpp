// Harness: a presentation (or any file) and the files beside it.  Input: the
// control bytes (harness.h), then the file the host opens, then up to eight
// files named F1 to F8, each after the separator.  A presentation's list
// names them (with or without a directory); a 3.x chart among them may name
// another as its palette.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const hgfz::Controls controls = hgfz::TakeControls(data, size);
    std::vector<hgfz::Bytes> segments = hgfz::SplitSegments(data, size, 9);
    auto folder = std::make_shared<hgfhost::MemoryFolder>();
    for (size_t i = 1; i < segments.size(); ++i)
        folder->add(hgfz::SiblingName(i), segments[i]);
    auto stream = std::make_unique<hgfhost::MemoryStream>(std::move(segments[0]), "SHOW.PRS",
                                                          folder);
    hgfz::Drive(std::move(stream), controls, {size});
    return 0;
}
