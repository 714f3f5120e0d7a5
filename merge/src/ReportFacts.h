// ReportFacts: one report's facts by name, and the facts that differ between two reports.
//
// --changes compares each machine's report of before with its report of after: a fact is
// named as the long table and --json name it ("Disk/C:/Bytes Total"), and holds its values in
// report order (more than one where the report gives the name more than once, as a drive's
// Volume Flags). Only two reports are held at a time, whatever the size of the fleet.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Report.h"

namespace merge {

struct NamedFact {
  std::string name;
  std::vector<std::string> values;
  // The size in bytes, as --bytes gives it: only for a size fact of one value.
  bool hasBytes = false;
  std::int64_t bytes = 0;
};

class ReportFacts : private FactSink {
 public:
  // Reads one report, forgetting the one before; false, error filled, when it is not whole.
  bool Read(std::string_view text, ReportError& error);

  std::size_t Size() const { return used_; }
  const NamedFact& At(std::size_t i) const { return facts_[i]; }
  // The index of the fact of this name, or Size() when the report has none.
  std::size_t Find(const std::string& name) const;

 private:
  void OnFact(const Fact& fact) override;

  ReportReader reader_;
  std::vector<NamedFact> facts_;  // in report order; the first used_ are this report's
  std::size_t used_ = 0;
  std::unordered_map<std::string, std::size_t> at_;
};

// What became of one fact, or of a machine, from before to after.
enum class Change { Changed, New, Gone };

struct FactChange {
  Change change;
  const NamedFact* before;  // nullptr for a new fact
  const NamedFact* after;   // nullptr for a gone one
};

// The facts that differ between two reports (a value, or the number of values, not the same),
// that are new in after or gone from it. The live figures (LiveFacts.h) are left out unless
// all. In after's order, each gone fact right after the fact that came before it in before
// (first when none did), so that a drive taken out is listed where it stood.
void CompareFacts(const ReportFacts& before, const ReportFacts& after, bool all,
                  std::vector<FactChange>& changes);

}  // namespace merge
