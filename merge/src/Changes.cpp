// --changes: both sides sorted out as --latest does, then each machine's two reports read again,
// in machine order, and compared. Memory holds each side's machines and two reports.
#include "Changes.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "ChangeTable.h"
#include "ExitCode.h"
#include "Inputs.h"
#include "Latest.h"
#include "Merger.h"
#include "ReportFacts.h"
#include "UtcTime.h"

namespace merge {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// One side of the comparison: its folder, the reports in it, each machine's newest.
struct Side {
  Side(const std::string& path, const Options& options, std::FILE* err)
      : named{path}, inputs(named, options.recursive, false, err, options.codepage), merger(options, inputs, err) {}
  std::vector<std::string> named;
  InputList inputs;
  Merger merger;
  Machines machines;
  ReportFacts facts;
  std::vector<std::size_t> only = std::vector<std::size_t>(1);
  std::size_t noName = 0;  // reports without a machine name: never chosen, never compared

  // Reads report i again into facts (it must read as it did when it was chosen); false, the
  // report named and left out, when it no longer does.
  bool Read(std::size_t i, ChangeSide& side) {
    bool read = false;
    only[0] = i;
    merger.Pass([&](std::size_t, std::int64_t) {
      ReportError error;
      if (!facts.Read(merger.Text(), error)) {
        merger.NotAReport(i, error);
        return;
      }
      merger.Merged(i);
      side.present = true;
      side.file = inputs.File(i);
      side.time = merger.Time();
      read = true;
    }, &only);
    return read;
  }

  std::size_t Skipped() const { return merger.Count(Fate::Skipped) + inputs.FoldersSkipped(); }
  bool Whole() const { return !inputs.SomeSkipped() && merger.Count(Fate::Skipped) + merger.Count(Fate::Refused) == 0; }
};

// A machine and its newest report on each side (kNone where the side has none).
struct Pair {
  const std::string* machine;
  std::size_t before, after;
};

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

int RunChanges(const Options& options, Output& output, std::FILE* err) {
  Side before(options.paths[0], options, err), after(options.paths[1], options, err);
  std::size_t compared = 0, changed = 0, added = 0, gone = 0;
  bool written = true, someRead = true;
  try {
    for (Side* side : {&before, &after}) {
      side->merger.ReadMoreThanOnce();
      SortOutOlder(side->merger, Fate::Older, side->machines);
      // Each machine's newest and the reports without a machine name are what is left.
      const std::size_t left = side->merger.Count(Fate::Pending);
      side->noName = left - side->machines.size();
      if (left == 0) someRead = false;
    }
    if (someRead) {
      std::vector<Pair> pairs;
      pairs.reserve(before.machines.size() + after.machines.size());
      for (const auto& [machine, m] : before.machines) {
        const auto found = after.machines.find(machine);
        pairs.push_back({&machine, m.newest, found == after.machines.end() ? kNone : found->second.newest});
      }
      for (const auto& [machine, m] : after.machines) {
        if (before.machines.count(machine) == 0) pairs.push_back({&machine, kNone, m.newest});
      }
      std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return *a.machine < *b.machine; });

      ChangeTable table(output.Text(), options.json, !options.raw);
      std::vector<FactChange> facts;
      for (const Pair& pair : pairs) {
        ChangeSide was, is;
        // A report that no longer reads as it did stands for nothing: its machine is not
        // compared, rather than shown as new or gone.
        const bool readBefore = pair.before == kNone || before.Read(pair.before, was);
        const bool readAfter = pair.after == kNone || after.Read(pair.after, is);
        if (!readBefore || !readAfter) continue;
        facts.clear();
        Change change = Change::Changed;
        if (!was.present) {
          change = Change::New;
          ++added;
        } else if (!is.present) {
          change = Change::Gone;
          ++gone;
        } else {
          ++compared;
          CompareFacts(before.facts, after.facts, options.all, facts);
          if (facts.empty()) continue;
          ++changed;
        }
        if (!table.Add(*pair.machine, change, was, is, facts)) {
          written = false;
          break;
        }
      }
      written = written && table.Finish();
    }
  } catch (const std::bad_alloc&) {
    for (const Side* side : {&before, &after}) {
      if (side->merger.Reading()) Say(err, side->merger.ReadingNow() + ": out of memory while reading it");
    }
    output.NotWritten(err, "out of memory");
    return kExitTrouble;
  }

  int code = before.Whole() && after.Whole() ? kExitOk : kExitSkipped;
  std::string notWritten;
  if (!someRead) {
    for (const Side* side : {&before, &after}) {
      // A folder without a file has been named already.
      if (side->merger.Count(Fate::Pending) == 0 && side->inputs.Size() > 0) {
        Say(err, side->named[0] + ": no report to compare");
      }
    }
    output.NotWritten(err, "no report merged");
    code = kExitTrouble;
  } else if (!written || !output.Finish(err)) {
    if (!written) output.Finish(err);  // says why the write failed
    notWritten = "; " + output.Name() + " not written";
    code = kExitTrouble;
  }

  // The closing line: the machines, then the reports of both sides together.
  std::size_t merged = 0, skipped = 0, refused = 0, older = 0, setAside = 0, noName = 0;
  for (const Side* side : {&before, &after}) {
    merged += side->merger.Count(Fate::Merged);
    skipped += side->Skipped();
    refused += side->merger.Count(Fate::Refused);
    older += side->merger.Count(Fate::Older);
    setAside += side->merger.Count(Fate::SetAside);
    noName += side->noName;
  }
  std::string line = Counted(compared, "machine", "machines") + " compared, " + std::to_string(changed) +
                     " changed, " + std::to_string(added) + " new, " + std::to_string(gone) + " gone; " +
                     Counted(merged, "report", "reports") + " merged, " + std::to_string(skipped) + " skipped, " +
                     std::to_string(refused) + " refused, " + std::to_string(older) + " older left out";
  if (setAside > 0) line += ", " + std::to_string(setAside) + (setAside == 1 ? " set aside (not a report)" : " set aside (not reports)");
  if (noName > 0) line += ", " + Counted(noName, "report", "reports") + " without a machine name (not compared)";
  Say(err, line + notWritten);
  return code;
}

}  // namespace merge
