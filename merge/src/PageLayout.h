// The page's cells: a report's text, a count and a time as the page writes them, for its facts
// (which make a list's rows as each machine is read) and its layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Page.h"

namespace merge::pagecells {

// A count with its thousands marked: 12,345.
std::string Thousands(std::uint64_t n);

// A report's text as the page shows it, before any markup (AppendShown), at most maxChars
// characters (then "…").
std::string Shown(std::string_view text, std::size_t maxChars = kMaxShownChars);

// Appends text (already as Shown makes it) as a JSON string of the page's data block: its < >
// and & escaped as well, so that no text can end the block or begin markup in it.
void AppendData(std::string& out, std::string_view text);

// AppendHtml's text as a string.
std::string Html(std::string_view text, std::size_t maxChars = kMaxShownChars);

// A time as the tables write it, in a <time> element.
std::string Time(std::int64_t seconds);

}  // namespace merge::pagecells
