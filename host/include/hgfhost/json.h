// The one JSON writer of the project's tools: nlohmann::ordered_json (keys
// stay in the order they are set), written one compact object per line.
//
// Two kinds of text go into JSON, each by one rule:
//   - Host text (paths, file names, messages) is UTF-8.  A string that is
//     not valid UTF-8 is written with U+FFFD for every byte that does not
//     belong to a well-formed sequence, and its exact bytes go beside it in
//     lower-case hex under the key with "Bytes" added ("path" and
//     "pathBytes"), so that nothing is lost: putHostText().
//   - Bytes as a chart stores them (section names, item text in the dump)
//     are written one code point per byte, the code point of the byte's
//     value (0x82 is "\u0082"), so that any bytes are shown and can be had
//     back exactly: storedBytes().
#pragma once

#include <string>
#include <string_view>

#include <vector>

#include <nlohmann/json.hpp>

namespace hgfhost {

using Json = nlohmann::ordered_json;

// True when s is well-formed UTF-8.
bool isUtf8(std::string_view s);
// s with every byte outside a well-formed UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view s);
// Sets object[key] to host text, and object[key + "Bytes"] to its bytes in
// hex when it is not UTF-8.
void putHostText(Json &object, const std::string &key, std::string_view text);
// A JSON string of stored bytes, one code point per byte.
Json storedBytes(std::string_view bytes);

// One line of JSON Lines, without the newline.  ascii: every character
// outside ASCII written as a \u escape.
std::string jsonLine(const Json &value, bool ascii = false);

struct Verdict;
struct NamedFile;
// A verdict's "outcome" and "reasons" ([{"kind", "detail"}]) into a JSON
// object (verdict.h).
void putVerdict(Json &object, const Verdict &verdict);
// Named files as JSON: [{"name", "fate", "role", "path" | "reason"}].
Json namedFilesJson(const std::vector<NamedFile> &files);

}  // namespace hgfhost
