// ChangeSink: where a comparison of two copies of the share hands each machine that changed,
// the changes' table (ChangeTable) or the fleet page's section (FleetPage).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "ReportFacts.h"

namespace merge {

// One side's report of a machine: its File and Report Time, and its facts while the sink is
// called; present false (facts nullptr) where the side has no report of the machine.
struct ChangeSide {
  bool present = false;
  std::string file, time;
  const ReportFacts* facts = nullptr;
};

// What a comparison counted: the machines on both sides compared, those of them that changed,
// and those on one side only.
struct ChangeCounts {
  std::size_t compared = 0, changed = 0, added = 0, gone = 0;
};

class ChangeSink {
 public:
  virtual ~ChangeSink() = default;
  // One machine's changes, in machine order: change is New or Gone for a machine on one side
  // only (facts empty), Changed for one on both (facts as CompareFacts gives them, not empty).
  // False when the output refused a write.
  virtual bool AddChanges(std::string_view machine, Change change, const ChangeSide& before,
                          const ChangeSide& after, const std::vector<FactChange>& facts) = 0;
};

}  // namespace merge
