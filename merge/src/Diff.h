// --diff: the facts that differ between two reports, one line each.
#pragma once

#include <cstdio>

#include "Options.h"
#include "Output.h"

namespace merge {

// Compares the two reports of options.paths and writes a line per fact that differs to the
// output. Returns kExitOk when none differs, kExitDifferent when some do, kExitTrouble when a
// report cannot be read or the output cannot be written.
int RunDiff(const Options& options, Output& output, std::FILE* err);

}  // namespace merge
