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

RelativeName makeRelativeName(std::string_view stored) {
    RelativeName result;
    std::string name(stored);
    for (char &c : name) {
        if (c == '\\') c = '/';
    }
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
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view part = rest.substr(start, end - start);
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

const char *bareNameRefusal(std::string_view name) {
    if (name.empty()) return "empty name";
    if (name == "." || name == ".." || name.find_first_of("/\\") != std::string_view::npos)
        return "not a bare file name";
    return nullptr;
}

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldCase(a[i]) != foldCase(b[i])) return false;
    }
    return true;
}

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
