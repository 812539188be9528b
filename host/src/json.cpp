/*
 * Builds the JSON values for verdicts and named files and prints a value as one line. JSON strings
 * must be UTF-8 while host text may hold any bytes, so putHostText checks text with isUtf8 and
 * repairs it with validUtf8 where needed; both rest on sequenceAt.
 */
#include "hgfhost/json.h"

#include "hgfhost/describe.h"
#include "hgfhost/verdict.h"

namespace hgfhost {

namespace {

// The length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
size_t sequenceAt(std::string_view s, size_t i) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF. These, and
    // a continuation byte in first place, give 0.
    size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    // Keeps the payload bits of the lead byte; each later byte adds six. E2 82 AC gives 2, then
    // 0x82, then 0x20AC.
    uint32_t cp = n == 2 ? c & 0x1Fu : n == 3 ? c & 0x0Fu : c & 0x07u;
    for (size_t k = 1; k < n; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

bool isUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        size_t n = sequenceAt(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string validUtf8(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        size_t n = sequenceAt(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so valid text after it is not lost: E2 82 41 becomes two
            // replacement characters and "A".
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

void putHostText(Json &object, const std::string &key, std::string_view text) {
    if (isUtf8(text)) {
        object[key] = std::string(text);
        return;
    }
    object[key] = validUtf8(text);
    // The repaired text has lost the original bytes, so they are added in hex under a second key.
    // That key is present only when the text was not UTF-8.
    object[key + "Bytes"] =
        hexBytes(reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

Json storedBytes(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Each byte becomes the code point of the same value, so no byte is lost: E9 is
            // written as C3 A9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string jsonLine(const Json &value, bool ascii) {
    // An indent of -1 keeps the output on one line, and the replace handler substitutes bad UTF-8
    // where the default would throw.
    return value.dump(-1, ' ', ascii, Json::error_handler_t::replace);
}

void putVerdict(Json &object, const Verdict &verdict) {
    object["outcome"] = outcomeWord(verdict.outcome);
    Json reasons = Json::array();
    for (const Reason &reason : verdict.reasons) {
        Json one = Json::object();
        one["kind"] = reasonWord(reason.kind);
        putHostText(one, "detail", reason.detail);
        reasons.push_back(std::move(one));
    }
    object["reasons"] = std::move(reasons);
}

Json namedFilesJson(const std::vector<NamedFile> &files) {
    Json out = Json::array();
    for (const NamedFile &f : files) {
        Json file = Json::object();
        putHostText(file, "name", f.name);
        file["fate"] = fateWord(f.fate);
        file["role"] = f.role == NamedRole::Chart ? "chart" : "palette";
        // An empty path or reason leaves its key out altogether.
        if (!f.path.empty()) putHostText(file, "path", f.path);
        if (!f.reason.empty()) putHostText(file, "reason", f.reason);
        out.push_back(std::move(file));
    }
    return out;
}

}  // namespace hgfhost
