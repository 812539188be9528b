/*
 * Picks SVG apart with plain string searches instead of an XML parser, so attributes must be
 * double-quoted. svgTexts() cuts out the elements, and the raw attribute string it keeps for each
 * is what attribute() searches later. An absent attribute or a file that can't be opened gives an
 * empty string, not an error.
 */
#include "text_support.h"

#include <fstream>
#include <iterator>

#include "render_support.h"

namespace rtest {

namespace {

std::string resolveEntities(const std::string &s) {
    static const struct {
        const char *entity;
        char c;
    } entities[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    // One pass that never rescans its output, so "&amp;lt;" becomes "&lt;" and not "<". An unknown
    // entity is copied unchanged.
    for (size_t i = 0; i < s.size();) {
        bool matched = false;
        if (s[i] == '&')
            for (const auto &e : entities) {
                std::string name = e.entity;
                if (s.compare(i, name.size(), name) == 0) {
                    out += e.c;
                    i += name.size();
                    matched = true;
                    break;
                }
            }
        if (!matched) out += s[i++];
    }
    return out;
}

}  // namespace

std::vector<SvgText> svgTexts(const std::string &svg) {
    std::vector<SvgText> out;
    size_t at = 0;
    while ((at = svg.find("<text", at)) != std::string::npos) {
        size_t open = svg.find('>', at);
        size_t close = svg.find("</text>", open);
        // An unclosed element ends the scan; those already found are kept.
        if (open == std::string::npos || close == std::string::npos) break;
        out.push_back({svg.substr(at + 5, open - at - 5), resolveEntities(svg.substr(open + 1, close - open - 1))});
        at = close;
    }
    return out;
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string attribute(const std::string &attributes, const std::string &name) {
    // The leading space stops "x" from matching inside "max="; svgTexts() keeps the space after
    // the tag name, so the first attribute matches too.
    std::string key = " " + name + "=\"";
    size_t at = attributes.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    return attributes.substr(at, attributes.find('"', at) - at);
}

std::string pdfText(const std::string &path) {
    if (std::string(HGF_PDFTOTEXT).empty()) return "";
    return run(quote(HGF_PDFTOTEXT) + " -raw -enc UTF-8 " + quote(path) + " - 2>/dev/null").out;
}

}  // namespace rtest
