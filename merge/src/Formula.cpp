// The wide table's guard (see Formula.h).
#include "Formula.h"

#include <vector>

#include "Report.h"
#include "Shown.h"

namespace merge {

namespace {

bool IsTrigger(char c) { return c == '=' || c == '+' || c == '-' || c == '@'; }

// After these, a spreadsheet may begin another cell.
bool EndsCell(char c) { return c == ';' || c == '\t' || c == '\r' || c == '\n'; }

// What a spreadsheet may pass over before a cell's first character.
bool IsLead(char c) { return c == ' ' || c == '"' || c == '\t' || c == '\r'; }

// Whether the text needs anything of the guard: most values do not, and are passed over at once.
bool Plain(std::string_view text, bool valueStart) {
  if (valueStart && !text.empty() && (IsTrigger(text[0]) || IsLead(text[0]))) return false;
  return text.find_first_of(";\t\r\n\xE2\xEF") == std::string_view::npos;
}

// Per byte of text: whether an apostrophe goes before it. From the end back, so that a long run
// of tabs costs one step a byte.
std::vector<bool> Marks(std::string_view text, bool valueStart) {
  std::vector<bool> marks(text.size(), false);
  bool formula = false;  // whether text from i on, past its leads, begins with a trigger
  for (std::size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    if (IsTrigger(c)) {
      formula = true;
    } else if (!IsLead(c)) {
      formula = false;
    }
    const bool start = i == 0 ? valueStart : EndsCell(text[i - 1]);
    marks[i] = start && (formula || (i == 0 && (c == '\t' || c == '\r')));
  }
  return marks;
}

}  // namespace

void AppendGuarded(std::string& out, std::string_view text, bool valueStart) {
  if (Plain(text, valueStart)) {
    out.append(text.data(), text.size());
    return;
  }
  const std::vector<bool> marks = Marks(text, valueStart);
  std::size_t from = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !marks[i]) continue;
    AppendShown(out, text.substr(from, i - from), ShowAs::Cell);
    if (i < text.size()) out += '\'';
    from = i;
  }
}

std::size_t GuardedUnits(std::string_view text, bool valueStart) {
  if (Plain(text, valueStart)) return Utf16Units(text);
  std::string guarded;
  AppendGuarded(guarded, text, valueStart);
  return Utf16Units(guarded);
}

}  // namespace merge
