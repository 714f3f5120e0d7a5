// The wide table's guard: a cell written so that a spreadsheet takes it as text.
//
// A spreadsheet reads a CSV file at its list separator, which is the comma or (in much of
// Europe) the semicolon, and a table pasted into one splits at tabs; where quotes stop being
// read as quotes, a CR or LF ends the row. So a cell of the spreadsheet may begin at a value's
// start or after any ';', tab, CR or LF inside it, and there it must not begin a formula.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merge {

// Appends the value as the guarded wide table has it: an apostrophe before each place where a
// spreadsheet's cell could begin a formula (its first character other than blanks, double
// quotes, tabs and CRs is = + - or @; at the value's start, a tab or a CR as well), and each
// format character escaped as \u202E (Shown.h). valueStart: the text is a whole value (its
// first character begins a cell); false for a text that follows other text in the same cell.
void AppendGuarded(std::string& out, std::string_view text, bool valueStart = true);

// Whether AppendGuarded writes the text as it is (most values).
bool GuardKeeps(std::string_view text, bool valueStart = true);

// The UTF-16 units (as a spreadsheet counts a cell) of the text as AppendGuarded writes it.
std::size_t GuardedUnits(std::string_view text, bool valueStart = true);

}  // namespace merge
