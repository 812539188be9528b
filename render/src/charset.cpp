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

    // One byte to UTF-8; empty when the charset does not define it.  Sets
    // `partial` when the byte only begins a character: the charset is a
    // multi-byte one.
    std::string one(unsigned char byte, bool &partial) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(byte)};
        char out[16];
        char *inp = in;
        char *outp = out;
        size_t inLeft = 1, outLeft = sizeof out;
        if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) {
            if (errno == EINVAL) partial = true;
            return {};
        }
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
    bool partial = false;
    for (int b = 0; b < 256; ++b) {
        auto byte = static_cast<unsigned char>(b);
        if (byte < 0x20 || byte == 0x7F) {
            table_[byte].assign(1, ' ');
            continue;
        }
        std::string s = converter.one(byte, partial);
        if (s.empty()) {
            s = kReplacement;
        } else {
            ++defined;
        }
        // Whatever byte it comes from, a control (C0, DEL, or C1 from
        // U+0080 to U+009F, CSI and NEL among them) becomes a space, never
        // raw into text, a terminal or XML: the EBCDIC sets put C0
        // controls at bytes above 0x20 (0x37 is U+0004, 0x26 U+0017).
        const bool c0 = s.size() == 1 && (static_cast<unsigned char>(s[0]) < 0x20 || s[0] == 0x7F);
        const bool c1 = s.size() == 2 && static_cast<unsigned char>(s[0]) == 0xC2 &&
                        static_cast<unsigned char>(s[1]) < 0xA0;
        if (c0 || c1) s.assign(1, ' ');
        table_[byte].swap(s);
    }
    // A multi-byte charset has lead bytes that begin a character without
    // completing one (UTF-8, the East Asian sets), or defines few single
    // bytes at all (UTF-16): require every byte to stand alone and the
    // printable ASCII range at least.
    if (partial || defined < 95)
        throw std::invalid_argument("character set \"" + name +
                                    "\" is not a single-byte charset (chart text is one byte "
                                    "per character)");
}

std::string Charset::decode(std::string_view bytes) const {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) out += table_[static_cast<unsigned char>(c)];
    return out;
}

}  // namespace hgfrender
