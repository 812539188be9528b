// Errors of the reference host.  Every message names the file (or library)
// concerned and the reason, so that a caller can print it as it stands.
#pragma once

#include <stdexcept>
#include <string>

namespace hgfhost {

class HostError : public std::runtime_error {
public:
    explicit HostError(const std::string &message) : std::runtime_error(message) {}
};

}  // namespace hgfhost
