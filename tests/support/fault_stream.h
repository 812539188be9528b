// FaultStream: a host stream for tests and fuzzers that wraps another one,
// counts every call the filter makes on it and on every stream opened
// through it, and makes calls fail or come up short as a plan says.
//
//   auto calls = std::make_shared<hgftest::HostCalls>();
//   calls->failCallAt = 7;              // the 7th read, seek, tell or open fails
//   auto stream = std::make_unique<hgftest::FaultStream>(
//       std::make_unique<hgfhost::MemoryStream>(bytes, "chart", folder), calls);
//   hgfhost::Session session(library, std::move(stream), sink);
//
// A failed call answers 1 and does nothing; a failed open finds nothing
// ("failure injected by the test").  Needs only the host library.  The
// filter's white-box tests, whose host is their own, share the plan and its
// counting (HostCalls::call).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "hgfhost/stream.h"

namespace hgftest {

// The plan and the counts of one read, shared by a stream and its siblings.
struct HostCalls {
    enum class Kind { None, Read, Seek, Tell, Open };

    // Faults.
    int failCallAt = 0;               // > 0: the n-th call of any kind (see calls) fails
    Kind failKind = Kind::None;       // with failKindAt: the n-th call of this kind fails
    int failKindAt = 0;
    int opensBeforeFailing = -1;      // >= 0: this many opens succeed, later ones fail
    bool siblingReadsFail = false;    // every read of a stream opened by name fails
    uint32_t shortBase = 0;           // > 0: reads of the first stream deliver at most this
    uint32_t shortSibling = 0;        // > 0: reads of streams opened by name deliver at most this

    // Counts of every call, failed or not.
    int reads = 0, seeks = 0, tells = 0, opens = 0;
    int calls = 0;                    // reads + seeks + tells + opens
    int opened = 0;                   // opens that gave a stream
    int closes = 0;                   // streams opened by name and then deleted
    uint64_t bytesAsked = 0, bytesDelivered = 0;

    int count(Kind kind) const;
    // Counts one call of this kind; true when the plan makes it fail.  For
    // hosts of their own (the filter's white-box tests) as for FaultStream.
    bool call(Kind kind);
};

const char *kindName(HostCalls::Kind kind);  // "read", "seek", "tell", "open", "none"

class FaultStream final : public hgfhost::Stream {
public:
    FaultStream(std::unique_ptr<hgfhost::Stream> inner, std::shared_ptr<HostCalls> calls,
                bool sibling = false);
    ~FaultStream() override;

    int32_t read(void *destination, uint32_t count, uint32_t *delivered) override;
    int32_t seek(uint32_t offset) override;
    int32_t tell(uint32_t *position) override;
    void release() override { inner_->release(); }
    hgfhost::Resolution resolve(uint32_t code, std::string_view name) override;

    const HostCalls &calls() const { return *calls_; }

private:
    using Kind = HostCalls::Kind;
    bool fails(Kind kind) { return calls_->call(kind); }

    std::unique_ptr<hgfhost::Stream> inner_;
    std::shared_ptr<HostCalls> calls_;
    bool sibling_;
};

}  // namespace hgftest
