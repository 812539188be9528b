// EventSink: what the reference host does with the filter's routine calls.
//
// The typed host routines (routines.h) turn each call of the filter into one
// virtual call on an EventSink.  Every method has a default that does
// nothing (onBreak answers 0), so a sink overrides only what it needs.
// Pointers and spans passed to a sink are valid only during the call.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "hgfilter/hgfilter.h"

namespace hgfhost {

// What became of one request of the filter to open a file by name
// (HostStream.open, code 1 or 9).
enum class SiblingOutcome {
    Opened,    // path holds the file opened
    NotFound,  // reason says why (no such file, not a regular file...)
    Refused,   // the name would lead out of the allowed folders; reason says how
};

struct SiblingEvent {
    uint32_t code = 0;     // 1 (name as stored) or 9 (bare name beside the base)
    std::string name;      // the name exactly as the filter passed it
    SiblingOutcome outcome = SiblingOutcome::NotFound;
    std::string path;      // Opened: the file opened (host path or memory name)
    std::string reason;    // NotFound, Refused: why
    // In a report (FileReport::namedFiles): how many requests were alike
    // (same code, name, outcome, path and reason, and for code 9 the same
    // request before it).  Each request the filter makes is reported once.
    uint32_t count = 1;
};

const char *outcomeName(SiblingOutcome outcome);

class EventSink {
public:
    virtual ~EventSink() = default;

    // Routine 13.  Only the low 16 bits of the answer count; non-zero makes
    // the filter return from VwStreamRead.
    virtual int32_t onBreak(int32_t code) { (void)code; return 0; }
    // Routine 26.
    virtual void onSectionStart(int32_t sectionType) { (void)sectionType; }
    // Routine 27.  The name as the filter sent it, up to its zero byte.
    virtual void onSectionName(std::string_view name) { (void)name; }
    // Routine 29.
    virtual void onNoChart(int32_t zero) { (void)zero; }
    // Routines 37, 38, 39.
    virtual void onPaletteStart() {}
    virtual void onPaletteEntry(int32_t red, int32_t green, int32_t blue) {
        (void)red; (void)green; (void)blue;
    }
    virtual void onPaletteEnd() {}
    // Routine 51.
    virtual void onSectionHeader(const SectionHeader &header) { (void)header; }
    // Routines 52 and 53.  size is the low 16 bits of the size argument;
    // payload is what the filter passed (null when size is 0; a null
    // payload with a non-zero size is passed on as it came).
    virtual void onObjectItem(int32_t id, uint16_t size, const uint8_t *payload) {
        (void)id; (void)size; (void)payload;
    }
    virtual void onAttributeItem(int32_t id, uint16_t size, const uint8_t *payload) {
        (void)id; (void)size; (void)payload;
    }
    // A request to open a file by name, and its outcome (HostStream.open).
    virtual void onSiblingRequest(const SiblingEvent &event) { (void)event; }
    // The filter closed a file it had opened by name.
    virtual void onSiblingClose(std::string_view path) { (void)path; }
    // The filter asked a stream for bytes at the end of its file and got
    // none (path: the stream's file).  The filter reads every byte past the
    // end as 0xFF and ends the chart there, so this is how a host learns
    // that the data ran out.
    virtual void onReadPastEnd(std::string_view path) { (void)path; }

    // A method of this sink threw while the filter was calling it.  The
    // exception was caught before it could reach the filter; the routine
    // then answered as if nothing had happened (a break answers 1 so that
    // the read returns soon).  Session overrides this to rethrow the
    // exception once the filter has returned.
    virtual void onRoutineError(std::exception_ptr error) noexcept { (void)error; }
};

}  // namespace hgfhost
