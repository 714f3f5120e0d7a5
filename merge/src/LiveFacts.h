// The live figures: the facts of a report that change from one minute to the next.
//
// --diff and --changes leave them out unless --all is given.
#pragma once

#include <string_view>

namespace merge {

// Whether the fact of this name ("Disk/C:/Bytes Free") is a live figure: used and free memory,
// a drive's used, free and quota bytes. A drive's total, the total memory and every other fact
// are not.
bool IsLiveFact(std::string_view name);

}  // namespace merge
