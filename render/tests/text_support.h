// Reading text back out of the files the renderer writes: the strings of an
// SVG's <text> elements, and what pdftotext finds in a PDF.
#pragma once

#include <string>
#include <vector>

namespace rtest {

struct SvgText {
    std::string attributes;  // everything between "<text" and ">"
    std::string text;        // the character data, entities resolved
};

// The <text> elements of an SVG document in document order.
std::vector<SvgText> svgTexts(const std::string &svg);
std::string readFile(const std::string &path);
// The value of attribute `name` in an element's attributes, or "" when it
// has none.
std::string attribute(const std::string &attributes, const std::string &name);
// pdftotext -raw of the file (its text in content order), or "" when
// pdftotext is not installed.
std::string pdfText(const std::string &path);

}  // namespace rtest
