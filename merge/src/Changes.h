// --changes BEFORE AFTER: what changed in the fleet, each machine's newest report of BEFORE
// against its newest of AFTER.
#pragma once

#include <cstdio>

#include "Options.h"
#include "Output.h"

namespace merge {

// Reads the two folders of options.paths as --latest reads each (every refusal and bound as
// there) and writes the changes to the output (ChangeTable.h). A machine is known by its
// Machine Name; a report without one takes no part and is counted. Ends with the closing line.
// Returns kExitOk when both sides were read whole, kExitSkipped when a report was skipped or
// refused, kExitTrouble when a side gave no report or the output could not be written.
int RunChanges(const Options& options, Output& output, std::FILE* err);

}  // namespace merge
