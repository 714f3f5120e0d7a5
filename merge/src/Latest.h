// --latest: each machine's newest report, by its Machine Name; the others are its older ones.
//
// The fleet page finds each machine's newest the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "Merger.h"

namespace merge {

// Each machine's reports, by its Machine Name: its newest (by Report Time, of two equally new
// the later in path order), the first and last in path order, and how many.
struct MachineReports {
  std::int64_t newestTime = 0;
  std::size_t newest = 0, first = 0, last = 0, count = 0;
};
using Machines = std::unordered_map<std::string, MachineReports>;

// Reads every pending report once and finds each machine's newest; the others get the fate
// older (Older for --latest, which leaves them out; Merged for the page, which counts them
// and shows each machine by its newest). A report without a machine name is nobody's older
// report and stays pending. A report refused takes no part: onlyCorvales (the wide table)
// refuses here, as the wide table would, a report with a fact Corvale never writes, so that
// no such report can stand as a machine's newest and leave its real one out.
void SortOutOlder(Merger& merger, Fate older, Machines& machines, bool onlyCorvales = false);

}  // namespace merge
