// The module's entry point (plugin.h).
#include <exception>
#include <new>

#include "hgfrevenge/documents.h"
#include "hgfrevenge/plugin.h"

// Turns the caller's sections into ODG, FODG or raw bytes, stored in the same PluginCall that
// brought the request. Returns 0 when bytes is filled, 1 with the reason in error, and 2 for a
// null or mismatched call.
extern "C" __attribute__((visibility("default"))) int hgfrevenge_document_bytes(
    hgfrevenge::PluginCall *call) noexcept {
    using hgfrevenge::PluginCall;
    // The null test must come first, as the rest read through the pointer. A mismatch returns 2
    // without writing error, since that field's place depends on the layout in doubt.
    if (call == nullptr || call->interface != hgfrevenge::kPluginInterface ||
        call->callSize != sizeof(PluginCall) || call->sectionSize != sizeof(hgfrender::Section) ||
        call->charsetSize != sizeof(hgfrender::Charset))
        return 2;
    // An exception leaving a noexcept function would end the process, so each becomes a message
    // and status 1.
    try {
        if (call->sections == nullptr || call->charset == nullptr) {
            call->error = "no sections or no charset given";
            return 1;
        }
        switch (call->format) {
        case hgfrender::Format::Odg:
            call->bytes = hgfrevenge::odgBytes(*call->sections, *call->charset, &call->report, call->date);
            return 0;
        case hgfrender::Format::Fodg:
            call->bytes = hgfrevenge::fodgBytes(*call->sections, *call->charset, &call->report);
            return 0;
        case hgfrender::Format::Raw:
            call->bytes = hgfrevenge::rawBytes(*call->sections, *call->charset, &call->report);
            return 0;
        default:
            call->error = std::string("the drawing writer does not write ") +
                          hgfrender::formatExtension(call->format);
            return 1;
        }
    } catch (const std::bad_alloc &) {
        call->error = "out of memory";
    } catch (const std::exception &error) {
        call->error = error.what();
    } catch (...) {
        call->error = "unexpected failure";
    }
    return 1;
}
