// FormatUtc: a time as every output of the program writes it.
#pragma once

#include <cstdint>
#include <string>

namespace merge {

// "2026-12-17T10:22:00Z" for seconds since 1970 (UTC), for any 64-bit number of seconds.
std::string FormatUtc(std::int64_t seconds);

}  // namespace merge
