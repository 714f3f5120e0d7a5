// --changes BEFORE AFTER and the page's --since: what changed in the fleet, each machine's
// newest report of BEFORE against its newest of AFTER.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "ChangeSink.h"
#include "Inputs.h"
#include "Latest.h"
#include "Merger.h"
#include "Options.h"
#include "Output.h"
#include "ReportFacts.h"

namespace merge {

// One side of a comparison: the reports of a copy of the share, read by a merge that reads
// them more than once, each machine by its newest report as --latest finds it. A machine is
// known by its Machine Name; a report without one takes no part and is counted.
class FleetSide {
 public:
  // named: the folders as the command line gives them. settle: a report read again for the
  // comparison is merged (--changes); the page leaves it pending, for its own pass to show.
  FleetSide(std::vector<std::string> named, const InputList& inputs, Merger& merger, bool settle);

  // The first pass: each machine's newest found; the others get the fate older (SortOutOlder).
  void SortOut(Fate older);
  // Whether the first pass left a report to compare (a machine's newest, or one without a
  // name); else the side is named on err ("no report to compare") where it held a file.
  bool SomeRead(std::FILE* err) const;
  // Reads report i again into its facts (it must read as it did when it was chosen); false,
  // the report named and left out, when it no longer does.
  bool Read(std::size_t i, ChangeSide& side);

  // The reports skipped (and the folders named that gave none), as the closing line counts them.
  std::size_t Skipped() const { return merger_.Skips(); }
  // Whether every report was read whole: none skipped or refused.
  bool Whole() const;

  const Machines& ByMachine() const { return machines_; }
  Merger& Merge() { return merger_; }
  const Merger& Merge() const { return merger_; }
  std::size_t NoName() const { return noName_; }
  // Gives up the machines' memory once they are compared.
  void Forget() { Machines().swap(machines_); }

 private:
  std::vector<std::string> named_;
  const InputList& inputs_;
  Merger& merger_;
  bool settle_;
  Machines machines_;
  std::size_t noName_ = 0;
  ReportFacts facts_;
  std::vector<std::size_t> only_ = std::vector<std::size_t>(1);
};

// A copy of the share named by one folder (or a tree with -r), with the merge that reads it:
// --changes' two sides, the page's BEFORE.
class FleetCopy {
 public:
  FleetCopy(const std::string& path, const Options& options, std::FILE* err, bool settle);
  FleetSide& Side() { return side_; }

 private:
  std::vector<std::string> named_;
  InputList inputs_;
  Merger merger_;
  FleetSide side_;
};

// Compares each machine of before with the same machine of after, in machine order, and hands
// each that is new, gone or changed (CompareFacts; the live figures only with all) to sink.
// A report that no longer reads as it did stands for nothing: its machine is not compared.
// False when sink refused a write.
bool CompareFleets(FleetSide& before, FleetSide& after, bool all, ChangeSink& sink, ChangeCounts& counts);

// The closing line of a comparison: the machines, then the reports of both sides together.
std::string ChangesLine(const ChangeCounts& counts, const FleetSide& before, const FleetSide& after);

// Reads the two folders of options.paths as --latest reads each (every refusal and bound as
// there) and writes the changes to the output (ChangeTable.h). Ends with the closing line.
// Returns kExitOk when both sides were read whole, kExitSkipped when a report was skipped or
// refused, kExitTrouble when a side gave no report or the output could not be written.
int RunChanges(const Options& options, Output& output, std::FILE* err);

}  // namespace merge
