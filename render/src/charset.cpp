#include "hgfrender/charset.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace hgfrender {

namespace {

class Converter {
public:
    explicit Converter(const std::string &from) : cd_(iconv_open("UTF-8", from.c_str())) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // One byte to UTF-8; empty when the charset does not define it or needs
    // more than one byte for a character.
    std::string one(unsigned char byte) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char out[16];
        char *inp = in;
        char *outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return {};
        if (iconv(cd_, nullptr, nullptr, &outp, &outLeft) == static_cast<size_t>(-1)) return {};
        return std::string(out, static_cast<size_t>(outp - out));
    }

private:
    iconv_t cd_;
};

}  // namespace

namespace {
// U+FFFD, for bytes the charset does not define.
const std::string kReplacement = "\xEF\xBF\xBD";
}  // namespace

Charset::Charset(const std::string &name) : name_(name) {
    Converter converter(name);
    if (!converter.ok())
        throw std::invalid_argument("unknown character set \"" + name + "\" (iconv does not know it)");
    int defined = 0;
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        if (byte < 0x20 || byte == 0x7F) {
            table_[byte].assign(1, ' ');
            continue;
        }
        std::string s = converter.one(byte);
        if (s.empty()) {
            s = kReplacement;
        } else {
            ++defined;
        }
        table_[byte].swap(s);
    }
    // A multi-byte charset defines few single bytes above 0x7F and none of
    // its lead bytes: require the printable ASCII range at least.
    if (defined < 95)
        throw std::invalid_argument("character set \"" + name + "\" is not a single-byte charset");
}

std::string Charset::decode(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) out += table_[static_cast<unsigned char>(c)];
    return out;
}

}  // namespace hgfrender
