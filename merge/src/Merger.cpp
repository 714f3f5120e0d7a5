// Merger's bookkeeping: each report's fate, the messages that name it, the closing line.
#include "Merger.h"

#include <algorithm>
#include <ctime>

namespace merge {

Merger::Merger(const Options& options, const InputList& inputs, std::FILE* err)
    : options_(options), inputs_(inputs), err_(err), fates_(inputs.Size(), Fate::Pending),
      now_(static_cast<std::int64_t>(std::time(nullptr))) {}

void Merger::Leave(std::size_t i, const std::string& why, Fate fate) {
  const char* outcome = fate == Fate::Refused ? "refused" : fate == Fate::SetAside ? "set aside" : "skipped";
  Skipped(err_, inputs_.Shown(i), why, outcome);
  fates_[i] = fate;
  if (keepLeftOut_ && leftOut_.size() < kLeftOutKept) leftOut_.push_back({inputs_.Shown(i), why, outcome});
}

void Merger::NotAReport(std::size_t i, const ReportError& error) {
  Leave(i, "line " + std::to_string(error.line) + ": " + error.message,
        error.bound ? Fate::Refused : Fate::Skipped);
}

std::size_t Merger::Count(Fate fate) const {
  return static_cast<std::size_t>(std::count(fates_.begin(), fates_.end(), fate));
}

void Merger::Close(const std::string& notWritten) const {
  const std::size_t merged = Count(Fate::Merged);
  std::string line = std::to_string(merged) + (merged == 1 ? " report" : " reports") + " merged, " +
                     std::to_string(Skips()) + " skipped, " +
                     std::to_string(Count(Fate::Refused)) + " refused";
  if (options_.latest) line += ", " + std::to_string(Count(Fate::Older)) + " older left out";
  const std::size_t setAside = Count(Fate::SetAside);
  if (setAside > 0) line += ", " + std::to_string(setAside) + (setAside == 1 ? " set aside (not a report)" : " set aside (not reports)");
  if (!notWritten.empty()) line += "; " + notWritten + " not written";
  Say(err_, line);
}

}  // namespace merge
