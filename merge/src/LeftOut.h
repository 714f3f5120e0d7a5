// LeftOut: a file the merge left out, and why, as Merger keeps them for the page's list.
#pragma once

#include <cstddef>
#include <string>

namespace merge {

struct LeftOut {
  std::string file, why, outcome;
};

// The files left out that are kept: the first ones, as many as the page's other lists keep
// (kMaxListRows, Page.h); the rest are named on standard error only.
constexpr std::size_t kLeftOutKept = 1000;

}  // namespace merge
