// Writing sections as OpenDocument drawings and as librevenge call dumps.
//
// Each writer reports the text runs it left out (too large to lay out), as
// the renderer's writers do.  It builds the whole file in memory and writes it to a
// temporary name beside the final one, renamed into place only once it is
// complete (hgfrender::writeFileAtomically), so that a failure never
// leaves a partial file under the final name.  Failures throw
// hgfrender::OutputError naming the file and the reason.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "hgfhost/document_date.h"
#include "hgfrender/charset.h"
#include "hgfrender/output.h"
#include "hgfrender/section.h"

namespace hgfrevenge {

// One zipped OpenDocument drawing (.odg) with a page per section: the
// "mimetype" entry first and stored, then content, styles, settings, meta
// and the manifest, compressed, every entry dated `date` (seconds since
// 1970, UTC: hgfhost::documentDate() of the input).
hgfrender::WriteReport writeOdg(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
              const hgfrender::Charset &charset, int64_t date = hgfhost::kEarliestDocumentDate);
// The same document as one flat XML file (.fodg).
hgfrender::WriteReport writeFodg(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
               const hgfrender::Charset &charset);
// librevenge's raw dump of every drawing call, one a line, indented by
// nesting: what a bug report about a drawing needs.
hgfrender::WriteReport writeRaw(const std::vector<const hgfrender::Section *> &sections, const std::string &path,
              const hgfrender::Charset &charset);

// The bytes of the documents above, for tests and for writing elsewhere;
// what was left out is added to `report` when one is given.
std::string odgBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report = nullptr,
                     int64_t date = hgfhost::kEarliestDocumentDate);
std::string fodgBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report = nullptr);
std::string rawBytes(const std::vector<const hgfrender::Section *> &sections,
                     const hgfrender::Charset &charset, hgfrender::WriteReport *report = nullptr);

}  // namespace hgfrevenge
