// Turns a report's 8-bit text into UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace merge {

// The code pages this program reads; anything else is refused on the command line.
enum class Codepage { Windows1252 = 1252, Latin1 = 28591, Utf8 = 65001 };

// Accepts the number (1252, 28591, 65001) or a common name (cp1252, windows-1252, latin1,
// latin-1, iso-8859-1, utf-8, utf8), in any letter case. Returns false for anything else and
// leaves codepage alone.
bool ParseCodepage(std::string_view text, Codepage& codepage);

// Replaces out with text converted to UTF-8. Windows-1252's five unassigned bytes (81, 8D, 8F,
// 90, 9D) become the C1 controls of the same number, as Windows itself maps them. For UTF-8
// input every malformed sequence becomes U+FFFD, so the output is always valid UTF-8.
void ConvertToUtf8(std::string_view text, Codepage codepage, std::string& out);

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

}  // namespace merge
