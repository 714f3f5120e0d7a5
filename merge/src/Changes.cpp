// --changes: both sides sorted out as --latest does, then each machine's two reports read again,
// in machine order, and compared. Memory holds each side's machines and two reports.
#include "Changes.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ChangeTable.h"
#include "ExitCode.h"

namespace merge {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// A machine and its newest report on each side (kNone where the side has none).
struct Pair {
  const std::string* machine;
  std::size_t before, after;
};

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

FleetSide::FleetSide(std::vector<std::string> named, const InputList& inputs, Merger& merger, bool settle)
    : named_(std::move(named)), inputs_(inputs), merger_(merger), settle_(settle) {}

void FleetSide::SortOut(Fate older) {
  SortOutOlder(merger_, older, machines_);
  // Each machine's newest and the reports without a machine name are what is left.
  noName_ = merger_.Count(Fate::Pending) - machines_.size();
}

bool FleetSide::SomeRead(std::FILE* err) const {
  if (!machines_.empty() || noName_ > 0) return true;
  // A folder without a file has been named already.
  if (inputs_.Size() > 0) Say(err, named_.at(0) + ": no report to compare");
  return false;
}

bool FleetSide::Read(std::size_t i, ChangeSide& side) {
  bool read = false;
  only_[0] = i;
  merger_.Pass([&](std::size_t, std::int64_t) {
    ReportError error;
    if (!facts_.Read(merger_.Text(), error)) {
      merger_.NotAReport(i, error);
      return;
    }
    if (settle_) merger_.Merged(i);
    side.present = true;
    side.file = inputs_.File(i);
    side.time = merger_.Time();
    side.facts = &facts_;
    read = true;
  }, &only_);
  return read;
}

bool FleetSide::Whole() const {
  return !inputs_.SomeSkipped() && merger_.Count(Fate::Skipped) + merger_.Count(Fate::Refused) == 0;
}

FleetCopy::FleetCopy(const std::string& path, const Options& options, std::FILE* err, bool settle)
    : named_{path}, inputs_(named_, options.recursive, false, err, options.codepage),
      merger_(options, inputs_, err), side_(named_, inputs_, merger_, settle) {
  merger_.ReadMoreThanOnce();
}

bool CompareFleets(FleetSide& before, FleetSide& after, bool all, ChangeSink& sink, ChangeCounts& counts) {
  std::vector<Pair> pairs;
  pairs.reserve(before.ByMachine().size() + after.ByMachine().size());
  for (const auto& [machine, m] : before.ByMachine()) {
    const auto found = after.ByMachine().find(machine);
    pairs.push_back({&machine, m.newest, found == after.ByMachine().end() ? kNone : found->second.newest});
  }
  for (const auto& [machine, m] : after.ByMachine()) {
    if (before.ByMachine().count(machine) == 0) pairs.push_back({&machine, kNone, m.newest});
  }
  std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return *a.machine < *b.machine; });

  std::vector<FactChange> facts;
  for (const Pair& pair : pairs) {
    ChangeSide was, is;
    const bool readBefore = pair.before == kNone || before.Read(pair.before, was);
    const bool readAfter = pair.after == kNone || after.Read(pair.after, is);
    if (!readBefore || !readAfter) continue;
    facts.clear();
    Change change = Change::Changed;
    if (!was.present) {
      change = Change::New;
      ++counts.added;
    } else if (!is.present) {
      change = Change::Gone;
      ++counts.gone;
    } else {
      ++counts.compared;
      CompareFacts(*was.facts, *is.facts, all, facts);
      if (facts.empty()) continue;
      ++counts.changed;
    }
    if (!sink.AddChanges(*pair.machine, change, was, is, facts)) return false;
  }
  return true;
}

std::string ChangesLine(const ChangeCounts& counts, const FleetSide& before, const FleetSide& after) {
  std::size_t merged = 0, skipped = 0, refused = 0, older = 0, setAside = 0, noName = 0;
  for (const FleetSide* side : {&before, &after}) {
    merged += side->Merge().Count(Fate::Merged);
    skipped += side->Skipped();
    refused += side->Merge().Count(Fate::Refused);
    older += side->Merge().Count(Fate::Older);
    setAside += side->Merge().Count(Fate::SetAside);
    noName += side->NoName();
  }
  std::string line = Counted(counts.compared, "machine", "machines") + " compared, " +
                     std::to_string(counts.changed) + " changed, " + std::to_string(counts.added) + " new, " +
                     std::to_string(counts.gone) + " gone; " + Counted(merged, "report", "reports") + " merged, " +
                     std::to_string(skipped) + " skipped, " + std::to_string(refused) + " refused, " +
                     std::to_string(older) + " older left out";
  if (setAside > 0) line += ", " + std::to_string(setAside) + (setAside == 1 ? " set aside (not a report)" : " set aside (not reports)");
  if (noName > 0) line += ", " + Counted(noName, "report", "reports") + " without a machine name (not compared)";
  return line;
}

int RunChanges(const Options& options, Output& output, std::FILE* err) {
  FleetCopy beforeCopy(options.paths[0], options, err, true), afterCopy(options.paths[1], options, err, true);
  FleetSide& before = beforeCopy.Side();
  FleetSide& after = afterCopy.Side();
  ChangeCounts counts;
  bool written = true, someRead = true;
  try {
    before.SortOut(Fate::Older);
    after.SortOut(Fate::Older);
    someRead = before.SomeRead(err);
    someRead = after.SomeRead(err) && someRead;
    if (someRead) {
      ChangeTable table(output.Text(), options.json, !options.raw);
      written = CompareFleets(before, after, options.all, table, counts) && table.Finish();
    }
  } catch (const std::bad_alloc&) {
    for (const FleetSide* side : {&before, &after}) {
      if (side->Merge().Reading()) Say(err, side->Merge().ReadingNow() + ": out of memory while reading it");
    }
    output.NotWritten(err, "out of memory");
    return kExitTrouble;
  }

  int code = before.Whole() && after.Whole() ? kExitOk : kExitSkipped;
  std::string notWritten;
  if (!someRead) {
    output.NotWritten(err, "no report merged");
    code = kExitTrouble;
  } else if (!written || !output.Finish(err)) {
    if (!written) output.Finish(err);  // says why the write failed
    notWritten = "; " + output.Name() + " not written";
    code = kExitTrouble;
  }
  Say(err, ChangesLine(counts, before, after) + notWritten);
  return code;
}

}  // namespace merge
