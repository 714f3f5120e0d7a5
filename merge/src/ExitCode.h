// ExitCode: what the command's exit code says, for every mode.
#pragma once

namespace merge {

// As diff has them: 1 is "some skipped" for a merge and "different" for --diff; 2 is trouble
// (nothing merged, a usage error, no output written).
enum ExitCode { kExitOk = 0, kExitSkipped = 1, kExitDifferent = 1, kExitTrouble = 2 };

}  // namespace merge
