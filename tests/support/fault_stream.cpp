/*
 * Passes reads, seeks, tells and opens to a wrapped stream, after counting them and failing those
 * a shared plan picks. A call goes through HostCalls::call first and reaches the inner stream only
 * if the plan lets it. A stream opened by resolve is wrapped again over the same HostCalls, so one
 * plan and one set of counts cover them all.
 */
#include "support/fault_stream.h"

namespace hgftest {

int HostCalls::count(Kind kind) const {
    switch (kind) {
    case Kind::Read: return reads;
    case Kind::Seek: return seeks;
    case Kind::Tell: return tells;
    case Kind::Open: return opens;
    case Kind::None: return 0;
    }
    return 0;
}

const char *kindName(HostCalls::Kind kind) {
    switch (kind) {
    case HostCalls::Kind::Read: return "read";
    case HostCalls::Kind::Seek: return "seek";
    case HostCalls::Kind::Tell: return "tell";
    case HostCalls::Kind::Open: return "open";
    case HostCalls::Kind::None: return "none";
    }
    return "none";
}

FaultStream::FaultStream(std::unique_ptr<hgfhost::Stream> inner, std::shared_ptr<HostCalls> calls,
                         bool sibling)
    : inner_(std::move(inner)), calls_(std::move(calls)), sibling_(sibling) {
    // Must read inner_, since the parameter has already been moved from.
    setName(inner_->name());
}

FaultStream::~FaultStream() {
    if (sibling_) ++calls_->closes;
}

bool HostCalls::call(Kind kind) {
    HostCalls &c = *this;
    int n = 0;
    switch (kind) {
    case Kind::Read: n = ++c.reads; break;
    case Kind::Seek: n = ++c.seeks; break;
    case Kind::Tell: n = ++c.tells; break;
    case Kind::Open: n = ++c.opens; break;
    case Kind::None: break;
    }
    ++c.calls;
    // The counters have already gone up, so positions start at 1 and a failCallAt of 0 never
    // matches. With failKind Read and failKindAt 3, the third read fails.
    return c.calls == c.failCallAt || (c.failKind == kind && c.failKindAt == n);
}

int32_t FaultStream::read(void *destination, uint32_t count, uint32_t *delivered) {
    *delivered = 0;
    calls_->bytesAsked += count;
    if (fails(Kind::Read)) return 1;
    if (sibling_ && calls_->siblingReadsFail) return 1;
    uint32_t most = sibling_ ? calls_->shortSibling : calls_->shortBase;
    // With shortBase 10, a read of 100 adds 100 to bytesAsked but at most 10 reach the inner
    // stream's request.
    if (most > 0 && count > most) count = most;
    int32_t result = inner_->read(destination, count, delivered);
    calls_->bytesDelivered += *delivered;
    return result;
}

int32_t FaultStream::seek(uint32_t offset) {
    if (fails(Kind::Seek)) return 1;
    return inner_->seek(offset);
}

int32_t FaultStream::tell(uint32_t *position) {
    if (fails(Kind::Tell)) return 1;
    return inner_->tell(position);
}

hgfhost::Resolution FaultStream::resolve(uint32_t code, std::string_view name) {
    // fails() has already counted this open: with opensBeforeFailing 2, the third makes opens 3,
    // and 3 > 2 fails it.
    bool injected = fails(Kind::Open) ||
                    (calls_->opensBeforeFailing >= 0 && calls_->opens > calls_->opensBeforeFailing);
    if (injected) {
        hgfhost::Resolution r;
        r.outcome = hgfhost::SiblingOutcome::NotFound;
        r.reason = "failure injected by the test";
        return r;
    }
    hgfhost::Resolution r = inner_->resolve(code, name);
    if (r.outcome == hgfhost::SiblingOutcome::Opened && r.stream) {
        ++calls_->opened;
        r.stream = std::make_unique<FaultStream>(std::move(r.stream), calls_, true);
    }
    return r;
}

}  // namespace hgftest
