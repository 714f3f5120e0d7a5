// The sizes a report writes ("23.54 GB"): which facts carry one, and the bytes it stands for.
//
// The wide table's --bytes, the long table's Bytes column, JSON, --changes and the page read
// sizes here.
#pragma once

#include <cstdint>
#include <string_view>

#include "Report.h"

namespace merge {

// Whether the fact carries a size: total, used and free memory; a drive's total, used, free and
// quota bytes.
bool IsSizeFact(const Fact& fact);

// The number of bytes a size text of the report stands for ("23.54 GB": round(23.54 * 1024^3));
// false for a text not in that form.
bool ParseSize(std::string_view text, std::int64_t& bytes);

// ParseSize of the value of a fact that carries a size; false for every other fact.
bool SizeInBytes(const Fact& fact, std::int64_t& bytes);

}  // namespace merge
