// Harness: the drawing adapter and its writers (ODG, flat ODG) on what the
// filter makes of a file.  Input as for the file harness (harness.h): the
// control bytes, then the file; control byte 5 chooses the charset the
// text is decoded in (one of kCharsets, EBCDIC sets among them).  The file
// is read whole through the reference host into sections, and the first
// four are made into an ODG package and a flat ODG document in memory.
// The flat document's XML must hold no character XML 1.0 forbids (a C0
// control other than tab, newline and carriage return, U+FFFE, U+FFFF, a
// surrogate, or bytes that are not UTF-8).  A writer may refuse a document
// (OutputError); anything else (a crash, a sanitizer report, a leak, a
// hang, a forbidden character) is a finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "harness.h"
#include "read_sections.h"
#include "hgfrender/output.h"
#include "hgfrender/render_sink.h"
#include "hgfrevenge/documents.h"

namespace {

constexpr size_t kMostSections = 4;
const char *const kCharsets[] = {"CP437", "CP850", "CP1252", "ISO-8859-1", "IBM037", "CP500", "IBM1047"};

// Where xml breaks XML 1.0's Char production, or npos.
size_t forbiddenAt(std::string_view xml) {
    const auto at = [&](size_t i) { return static_cast<unsigned char>(xml[i]); };
    for (size_t i = 0; i < xml.size();) {
        const unsigned char lead = at(i);
        if (lead < 0x80) {
            if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') return i;
            ++i;
            continue;
        }
        size_t n = 0;
        uint32_t c = 0;
        if (lead >= 0xC2 && lead <= 0xDF) n = 2, c = lead & 0x1Fu;
        else if (lead >= 0xE0 && lead <= 0xEF) n = 3, c = lead & 0x0Fu;
        else if (lead >= 0xF0 && lead <= 0xF4) n = 4, c = lead & 0x07u;
        else return i;
        if (i + n > xml.size()) return i;
        for (size_t k = 1; k < n; ++k) {
            if ((at(i + k) & 0xC0u) != 0x80u) return i;
            c = (c << 6) | (at(i + k) & 0x3Fu);
        }
        const uint32_t least = n == 2 ? 0x80 : n == 3 ? 0x800 : 0x10000;
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return i;
        i += n;
    }
    return std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const hgfz::Controls controls = hgfz::TakeControls(data, size);
    hgfrender::RenderSink sink;
    hgfz::ReadSections(data, size, sink);

    std::vector<const hgfrender::Section *> pages;
    for (const hgfrender::Section &section : sink.sections) {
        if (section.noChart) continue;
        if (pages.size() == kMostSections) break;
        pages.push_back(&section);
    }
    if (pages.empty()) return 0;
    constexpr size_t kCharsetCount = sizeof kCharsets / sizeof kCharsets[0];
    const hgfrender::Charset charset(kCharsets[controls.byte[5] % kCharsetCount]);
    try {
        (void)hgfrevenge::odgBytes(pages, charset);
    } catch (const hgfrender::OutputError &) {
    }
    std::string flat;
    try {
        flat = hgfrevenge::fodgBytes(pages, charset);
    } catch (const hgfrender::OutputError &) {
        return 0;
    }
    const size_t bad = forbiddenAt(flat);
    if (bad != std::string_view::npos) {
        const size_t from = bad < 40 ? 0 : bad - 40;
        hgfz::Finding("the flat ODG (charset " + charset.name() + ") holds a character XML forbids at byte " +
                      std::to_string(bad) + ": ..." + flat.substr(from, 80) + "...");
    }
    return 0;
}
