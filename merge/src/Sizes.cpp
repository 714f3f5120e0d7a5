// Sizes read as the report prints them: a number grouped by commas, a unit of 1024s.
#include "Sizes.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "Labels.h"

namespace merge {

bool IsSizeFact(const Fact& fact) {
  const auto in = [&](const auto& labels) {
    return std::find(std::begin(labels), std::end(labels), fact.label) != std::end(labels);
  };
  return (fact.category == kGeneral && fact.block == kMemoryInformation && in(kMemorySizeLabels)) ||
         (fact.category == kDisk && !fact.key.empty() && in(kDriveSizeLabels));
}

bool SizeInBytes(const Fact& fact, std::int64_t& bytes) {
  return IsSizeFact(fact) && ParseSize(fact.value, bytes);
}

bool ParseSize(std::string_view size, std::int64_t& bytes) {
  // "[-]1,234.56 UNIT" as the report's byte sizes print: digits grouped by commas, up to six
  // decimals (it prints two), B, KB, MB, GB, TB or PB, each unit 1024 of the one before.
  std::string_view text = size;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  std::uint64_t mantissa = 0;
  int digits = 0, decimals = 0;
  bool point = false;
  std::size_t i = 0;
  for (; i < text.size() && text[i] != ' '; ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 18) return false;
      mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
      if (point) ++decimals;
    } else if (c == ',' && !point && digits > 0) {
    } else if (c == '.' && !point && digits > 0) {
      point = true;
    } else {
      return false;
    }
  }
  if (digits == 0 || (point && decimals == 0) || decimals > 6 || i == text.size()) return false;
  static const std::string_view kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  const std::string_view unit = text.substr(i + 1);
  const auto found = std::find(std::begin(kUnits), std::end(kUnits), unit);
  if (found == std::end(kUnits)) return false;
  const int shift = 10 * static_cast<int>(found - std::begin(kUnits));

  // mantissa * 2^shift / 10^decimals, rounded, in integers: 10^d = 2^d * 5^d.
  std::uint64_t five = 1, ten = 1;
  for (int d = 0; d < decimals; ++d) {
    five *= 5;
    ten *= 10;
  }
  std::uint64_t value;
  const std::uint64_t max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (shift >= decimals) {
    const int s = shift - decimals;
    const std::uint64_t whole = mantissa / five, rest = mantissa % five;
    if (whole > (max >> s)) return false;
    const std::uint64_t part = rest << s;  // rest < 5^6 < 2^14, s <= 50
    value = (whole << s) + part / five + ((part % five) * 2 >= five ? 1 : 0);
  } else {
    value = mantissa / ten + ((mantissa % ten) * 2 >= ten ? 1 : 0);
  }
  if (value > max) return false;
  bytes = negative ? -static_cast<std::int64_t>(value) : static_cast<std::int64_t>(value);
  return true;
}

}  // namespace merge
