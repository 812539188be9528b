/*
 * Turns stored file names into relative paths that can be looked up below a folder, and makes
 * untidy text printable. makeRelativeName splits a whole path and refuses one that is absolute or
 * climbs upwards, while bareNameRefusal judges a single name. The printable functions escape
 * control characters and broken UTF-8 as \x and two hex digits, so that messages cannot carry them
 * raw.
 */
#include "hgfhost/names.h"

#include <cstdio>

namespace hgfhost {

namespace {

bool isDriveLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

char foldCase(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

// On success refusal is left unset and components holds the path; on refusal components is empty.
// "D:\ART\.\X.PAL" gives ART and X.PAL, "C:" is an empty name, and "./" has no file name.
RelativeName makeRelativeName(std::string_view stored) {
    RelativeName result;
    std::string name(stored);
    for (char &c : name) {
        if (c == '\\') c = '/';
    }
    // This view points into name, so the parts are copied into components.
    std::string_view rest(name);
    // A name on a drive ("C:\\HG\\PALS\\X.PAL") is how the original program
    // stored every name: the drive and its root go, and the rest is looked
    // for below the allowed folder.  Only a rooted name without a drive
    // (a path of this machine) counts as absolute.
    if (rest.size() >= 2 && isDriveLetter(rest[0]) && rest[1] == ':') {
        rest.remove_prefix(2);
        while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
    }
    if (rest.empty()) {
        result.refusal = "empty name";
        return result;
    }
    if (rest.front() == '/') {
        result.refusal = "absolute path";
        return result;
    }
    size_t start = 0;
    // start may equal the size after a trailing slash; that last part is empty and is skipped.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view part = rest.substr(start, end - start);
        // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
        if (part == "..") {
            result.components.clear();
            result.refusal = "'..' leads out of the folder";
            return result;
        }
        if (!part.empty() && part != ".") result.components.emplace_back(part);
        start = end + 1;
    }
    if (result.components.empty()) result.refusal = "no file name";
    return result;
}

// Null means the name is acceptable. The texts are literals, so the caller frees nothing.
const char *bareNameRefusal(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return "not a bare file name";
    return nullptr;
}

// Only A to Z are folded, whatever the locale; other bytes must match exactly.
bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    }
    return true;
}

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4 bytes,
// no overlong forms, no surrogates, at most U+10FFFF), or 0.
size_t utf8Sequence(std::string_view text, size_t i) {
    const auto at = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = at(i);
    size_t n = 0;
    // The second byte's range carries the finer rules: after E0 it starts at A0 and after F0 at
    // 90, which bars overlong forms; after ED it stops at 9F, which bars surrogates; after F4 it
    // stops at 8F, which bars values past U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (i + n > text.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

void appendEscaped(std::string &out, unsigned char byte) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
    out += buffer;
}

}  // namespace

// Well-formed UTF-8 passes through, and so do quotes and backslashes, unlike in printableName.
std::string printableText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
            continue;
        }
        const size_t n = byte >= 0x80 ? utf8Sequence(text, i) : 0;
        // C1 controls are U+0080 to U+009F: 0xC2 0x80 to 0xC2 0x9F.
        const bool c1 = n == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (n == 0 || c1) {
            // Only one byte is escaped at a time. For C2 85 the next round finds 85 alone, which
            // starts no sequence, so the output is \xc2\x85.
            appendEscaped(out, byte);
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

// Line feeds survive as line breaks, and each line goes through printableText, so a carriage
// return becomes \x0d. Text ending in a line feed keeps it.
std::string printableLines(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0;;) {
        const size_t end = text.find('\n', at);
        out += printableText(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return out;
        out += '\n';
        at = end + 1;
    }
}

// Meant for names shown between quotes: escaping the quote and the backslash keeps the end of the
// name and the \x escapes unambiguous. The result is pure ASCII, as even valid UTF-8 is escaped
// byte by byte.
std::string printableName(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02x", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace hgfhost
