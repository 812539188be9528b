// OpenDocument drawings and call dumps, written through the drawing
// writer's module (hgfrevenge/plugin.h), loaded the first time one is
// asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "hgfrender/section.h"

namespace hgfcli {

// Writes the sections as one file of `format` (Odg, Fodg or Raw) under
// path, as the other writers do (hgfrender::writeFileAtomically), an
// ODG's entries dated `date` (hgfhost::documentDate()).  Throws
// OutputError "PATH: reason", the module's absence included.
hgfrender::WriteReport writeDrawing(hgfrender::Format format,
                                    const std::vector<const hgfrender::Section *> &sections,
                                    const std::string &path, const hgfrender::Charset &charset,
                                    int64_t date);

}  // namespace hgfcli
