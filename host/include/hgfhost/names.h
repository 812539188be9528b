// Stored file names: turning the name a chart file holds into a path the
// host may look for, and matching names without regard to case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace hgfhost {

// A stored name made relative: backslashes become slashes, a leading drive
// letter with its root ("C:\") is dropped, empty and "." components are
// dropped.  A name that is empty, rooted without a drive ("/etc/x"), or
// holds a ".." component is refused, with the reason in `refusal`.
struct RelativeName {
    std::vector<std::string> components;  // empty when refused
    std::string refusal;                  // empty when accepted
    bool accepted() const { return refusal.empty(); }
};
RelativeName makeRelativeName(std::string_view stored);

// Why a name given as a bare file name (open code 9) is not one: empty, "."
// or "..", or holding a separator.  Null when it is a bare file name.
const char *bareNameRefusal(std::string_view name);

// ASCII case-insensitive equality: the files come from systems whose names
// had no case; bytes outside A-Z / a-z must match exactly.
bool sameNameIgnoringCase(std::string_view a, std::string_view b);

// Text as it may reach a terminal: well-formed UTF-8 is kept, control
// characters (C0, DEL and C1) and bytes that are not well-formed UTF-8 are
// written as \xNN.  Every message and listing line the command prints goes
// through it, so no name from a file or a folder reaches the terminal raw.
std::string printableText(std::string_view text);
// printableText of each line of a text of several, the line breaks kept.
std::string printableLines(std::string_view text);
// The name with bytes outside printable ASCII written as \xNN, and quotes
// and backslashes escaped: safe to print inside double quotes.
std::string printableName(std::string_view name);

}  // namespace hgfhost
