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

// Whether the byte asks for a closer look: a cell's end, or the first byte of a format
// character (Shown.h). By a table: every byte of every value is looked at.
struct CloserLookBytes {
  bool is[256] = {};
  CloserLookBytes() {
    for (unsigned char b : {';', '\t', '\r', '\n'}) is[b] = true;
    is[0xE2] = is[0xEF] = true;
  }
};
const CloserLookBytes kCloserLook;
bool AsksCloserLook(char c) { return kCloserLook.is[static_cast<unsigned char>(c)]; }

bool StartsCloserLook(std::string_view text, bool valueStart) {
  return valueStart && !text.empty() && (IsTrigger(text[0]) || IsLead(text[0]));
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

bool GuardKeeps(std::string_view text, bool valueStart) {
  if (StartsCloserLook(text, valueStart)) return false;
  for (char c : text) {
    if (AsksCloserLook(c)) return false;
  }
  return true;
}

void AppendGuarded(std::string& out, std::string_view text, bool valueStart) {
  if (GuardKeeps(text, valueStart)) {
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
  // Most values: counted in the same look at each byte that finds nothing to guard.
  bool keeps = !StartsCloserLook(text, valueStart);
  std::size_t units = 0;
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;  // a character's first byte
    if (b >= 0xF0) ++units;           // beyond U+FFFF: a surrogate pair
    if (AsksCloserLook(c)) keeps = false;
  }
  if (keeps) return units;
  std::string guarded;
  AppendGuarded(guarded, text, valueStart);
  return Utf16Units(guarded);
}

}  // namespace merge
