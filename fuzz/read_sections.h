// What the render and odg harnesses share: the file (what is left of the
// input after the control bytes) read whole through the reference host
// into the renderer's sections, with the read-call bound of a quick run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "harness.h"
#include "hgfhost/items.h"
#include "hgfhost/session.h"
#include "hgfrender/render_sink.h"

namespace hgfz {

inline void ReadSections(const uint8_t *data, size_t size, hgfrender::RenderSink &sink) {
    auto stream = std::make_unique<hgfhost::MemoryStream>(Bytes(data, data + size), "FUZZ.CH3");
    hgfhost::SessionOptions options;
    options.maxReadCalls = 4000;
    {
        hgfhost::ItemReader reader(sink);
        hgfhost::Session session(Filter(), std::move(stream), reader, options);
        session.readAll();
        reader.finish();
    }
    sink.finish();
}

}  // namespace hgfz
