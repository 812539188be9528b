// The drawing adapter as a module the command loads (dlopen) only when it
// writes odg, fodg or raw, so that every other run neither maps librevenge,
// libodfgen and libzip nor pays for loading them.
//
// The module exports one C entry point, kPluginEntry, of type PluginEntry.
// It makes a document's bytes (documents.h); the caller writes them.  The
// module is built with the command from the same sources: the interface
// number and the sizes at the head of PluginCall are checked before any
// other field is touched, so a module of another build refuses the call
// instead of misreading it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hgfhost/document_date.h"
#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "hgfrender/section.h"

namespace hgfrevenge {

inline constexpr unsigned kPluginInterface = 2;
inline constexpr const char *kPluginEntry = "hgfrevenge_document_bytes";
inline constexpr const char *kPluginFileName = "hgfilter-odg.so";

struct PluginCall {
    // Checked first: what the caller was built with.
    unsigned interface = kPluginInterface;
    size_t callSize = sizeof(PluginCall);
    size_t sectionSize = sizeof(hgfrender::Section);
    size_t charsetSize = sizeof(hgfrender::Charset);
    // In.
    hgfrender::Format format = hgfrender::Format::Odg;  // Odg, Fodg or Raw
    const std::vector<const hgfrender::Section *> *sections = nullptr;
    const hgfrender::Charset *charset = nullptr;
    int64_t date = hgfhost::kEarliestDocumentDate;  // an ODG's entries' (hgfhost::documentDate)
    // Out.
    std::string bytes;
    hgfrender::WriteReport report;
    std::string error;  // why the call failed
};

// 0 when call->bytes holds the document; else non-zero, with call->error
// saying why when the interface matched.  Never throws.
using PluginEntry = int (*)(PluginCall *call);

}  // namespace hgfrevenge
