// Text made safe to show (see Shown.h).
#include "Shown.h"

namespace merge {

namespace {

const char kHex[] = "0123456789abcdef";
const char kUpperHex[] = "0123456789ABCDEF";

unsigned char At(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
}

// The bytes of the UTF-8 character that begins at text[i]; 0 where the bytes there are not one
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate).
std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const unsigned char b = At(text, i);
  const auto tail = [&](std::size_t n) {
    for (std::size_t k = 1; k <= n; ++k) {
      if ((At(text, i + k) & 0xC0) != 0x80) return false;
    }
    return true;
  };
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return tail(1) ? 2 : 0;
  if (b >= 0xE0 && b <= 0xEF) {
    const unsigned char c = At(text, i + 1);
    if ((b == 0xE0 && c < 0xA0) || (b == 0xED && c >= 0xA0)) return 0;
    return tail(2) ? 3 : 0;
  }
  if (b >= 0xF0 && b <= 0xF4) {
    const unsigned char c = At(text, i + 1);
    if ((b == 0xF0 && c < 0x90) || (b == 0xF4 && c >= 0x90)) return 0;
    return tail(3) ? 4 : 0;
  }
  return 0;
}

// The code point of the three-byte character at text[at].
unsigned CodeOf3(std::string_view text, std::size_t at) {
  return (At(text, at) & 0x0Fu) << 12 | (At(text, at + 1) & 0x3Fu) << 6 | (At(text, at + 2) & 0x3Fu);
}

void AppendByte(std::string& out, unsigned char b, ShowAs as) {
  if (as == ShowAs::Json) {
    out += "\\u00";
  } else {
    out += "\\x";
  }
  out += kHex[b >> 4];
  out += kHex[b & 15];
}

void AppendCode(std::string& out, unsigned code, ShowAs as) {
  const char* hex = as == ShowAs::Json ? kHex : kUpperHex;
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += hex[code >> shift & 15];
}

// Whether the byte is shown as it is whatever comes next: for Cell, every byte that cannot
// begin a format character; else the ASCII characters that need no escape.
bool Ordinary(unsigned char b, ShowAs as) {
  if (as == ShowAs::Cell) return b != 0xE2 && b != 0xEF;
  if (b >= 0x7F) return false;
  if (b < 0x20) return b == '\t' && as != ShowAs::Json;
  if (as == ShowAs::Json) return b != '"' && b != '\\';
  if (as == ShowAs::Html) return b != '&' && b != '<' && b != '>' && b != '"' && b != '\'';
  return true;
}

}  // namespace

std::size_t FormatCharAt(std::string_view text, std::size_t at) {
  const unsigned char b = At(text, at);
  if (b != 0xE2 && b != 0xEF) return 0;
  if (Utf8Length(text, at) != 3) return 0;
  const unsigned code = CodeOf3(text, at);
  const bool format = (code >= 0x200B && code <= 0x200F) || (code >= 0x202A && code <= 0x202E) ||
                      (code >= 0x2060 && code <= 0x2064) || (code >= 0x2066 && code <= 0x2069) ||
                      code == 0xFEFF;
  return format ? 3 : 0;
}

bool HasFormatChars(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Every format character begins with 0xE2 or 0xEF: most bytes are passed in one compare.
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b >= 0xE2 && (b == 0xE2 || b == 0xEF) && FormatCharAt(text, i) > 0) return true;
  }
  return false;
}

void AppendShown(std::string& out, std::string_view text, ShowAs as, std::size_t maxChars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    // A run of bytes shown as they are goes out at once (where nothing is cut).
    if (maxChars == kWholeText) {
      std::size_t end = i;
      while (end < text.size() && Ordinary(static_cast<unsigned char>(text[end]), as)) ++end;
      out.append(text.data() + i, end - i);
      i = end;
      if (i == text.size()) break;
    }
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // A character begins at each byte that is not a UTF-8 continuation byte.
    if ((b & 0xC0) != 0x80 && chars++ == maxChars) {
      out += "\xE2\x80\xA6";  // …
      return;
    }
    if (const std::size_t n = FormatCharAt(text, i)) {
      AppendCode(out, CodeOf3(text, i), as);
      i += n;
      continue;
    }
    if (as == ShowAs::Cell) {
      out += text[i++];
      continue;
    }
    if (as == ShowAs::Json) {
      // DEL needs no escape in JSON; escaped all the same, so no line shows a terminal one.
      if (b == '"' || b == '\\') {
        out += '\\';
        out += text[i];
      } else if (b < 0x20 || b == 0x7F) {
        AppendByte(out, b, as);
      } else {
        out += text[i];
      }
      ++i;
      continue;
    }
    if (as == ShowAs::Html) {
      const char* reference = b == '&' ? "&amp;" : b == '<' ? "&lt;" : b == '>' ? "&gt;"
                              : b == '"' ? "&quot;" : b == '\'' ? "&#39;" : nullptr;
      if (reference != nullptr) {
        out += reference;
        ++i;
        continue;
      }
    }
    const std::size_t n = Utf8Length(text, i);
    if (n == 0 || (b < 0x20 && b != '\t') || b == 0x7F) {
      AppendByte(out, b, as);
      ++i;
    } else if (b == 0xC2 && At(text, i + 1) <= 0x9F) {
      AppendByte(out, At(text, i + 1), as);  // U+0080 to U+009F
      i += 2;
    } else {
      out.append(text.data() + i, n);
      i += n;
    }
  }
}

std::string AsItLooks(std::string_view name) {
  if (!HasFormatChars(name)) return std::string(name);
  std::string looks, run;
  bool reversed = false;
  const auto endRun = [&] {
    looks += run;
    run.clear();
    reversed = false;
  };
  for (std::size_t i = 0; i < name.size();) {
    if (const std::size_t n = FormatCharAt(name, i)) {
      const unsigned code = CodeOf3(name, i);
      if (code == 0x202E) {
        endRun();
        reversed = true;
      } else if (code == 0x202C && reversed) {
        endRun();
      }
      i += n;
      continue;
    }
    const std::size_t n = Utf8Length(name, i) > 0 ? Utf8Length(name, i) : 1;
    if (reversed) {
      run.insert(0, name.substr(i, n));
    } else {
      looks.append(name.data() + i, n);
    }
    i += n;
  }
  endRun();
  return looks;
}

}  // namespace merge
