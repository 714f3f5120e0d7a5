// Text made safe to show: in the messages, on the page, in JSON and in the wide table.
//
// A report's text and a file's name may hold what a terminal acts on (the C0 and C1 control
// characters, DEL, bytes that are not UTF-8) and what fools the eye: the bidirectional and
// invisible format characters (U+200B to U+200F, U+202A to U+202E, U+2060 to U+2064, U+2066
// to U+2069, U+FEFF), with which one name shows as another. Each of them is written escaped,
// never as it is, by the one function below.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merge {

enum class ShowAs {
  // For a terminal: control characters (but the tab) and bytes that are not UTF-8 as \xNN,
  // format characters as \u202E; a backslash stays as it is.
  Text,
  // As Text, and & < > " ' as character references: HTML element content or a quoted
  // attribute value.
  Html,
  // The inside of a JSON string: the quote and the backslash after a backslash, control
  // characters below 0x20 and DEL as \u00NN, format characters as \u202e.
  Json,
  // A wide table's cell: only the format characters escaped (\u202E); the rest as it is.
  Cell,
};

constexpr std::size_t kWholeText = static_cast<std::size_t>(-1);

// Appends text as `as` shows it, at most maxChars of its characters (then "…").
void AppendShown(std::string& out, std::string_view text, ShowAs as = ShowAs::Text,
                 std::size_t maxChars = kWholeText);

// The bytes of the format character that begins at text[at]; 0 where none does.
std::size_t FormatCharAt(std::string_view text, std::size_t at);

// Whether the text holds a format character.
bool HasFormatChars(std::string_view text);

// A name as a reader sees it: format characters left out, and the run after a right-to-left
// override (U+202E, up to U+202C or the end) reversed, which is how "\u202E240-CP" shows as
// "PC-042". The name itself where it holds no format character.
std::string AsItLooks(std::string_view name);

}  // namespace merge
