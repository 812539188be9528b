// Charset: the single-byte characters of chart text decoded to UTF-8 through
// iconv, once per byte value when the charset is chosen.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace hgfrender {

class Charset {
public:
    // Throws std::invalid_argument when iconv does not know `name` or the
    // charset is not a single-byte one.
    explicit Charset(const std::string &name = "CP437");

    const std::string &name() const { return name_; }
    // The bytes as UTF-8: control bytes (below 0x20, and 0x7F) and bytes
    // that decode to a control in the charset (C0, DEL, or C1 from U+0080
    // to U+009F) become spaces; bytes the charset does not define become
    // U+FFFD.
    std::string decode(std::string_view bytes) const;
    const std::string &decode(unsigned char byte) const { return table_[byte]; }

private:
    std::string name_;
    std::array<std::string, 256> table_;
};

}  // namespace hgfrender
