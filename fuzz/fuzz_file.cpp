// Harness: one file read whole, with no file beside it.  Input: the control
// bytes (harness.h), then the file.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const hgfz::Controls controls = hgfz::TakeControls(data, size);
    auto stream = std::make_unique<hgfhost::MemoryStream>(hgfz::Bytes(data, data + size),
                                                          "FUZZ.CH3");
    hgfz::Drive(std::move(stream), controls, {size});
    return 0;
}
