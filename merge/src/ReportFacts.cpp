// A report's facts kept by name, and two reports compared fact by fact.
#include "ReportFacts.h"

#include <algorithm>
#include <utility>

#include "LiveFacts.h"
#include "Sizes.h"

namespace merge {

void ReportFacts::OnFact(const Fact& fact) {
  const auto placed = at_.try_emplace(std::string(fact.name), used_);
  if (placed.second) {
    if (used_ == facts_.size()) facts_.emplace_back();
    NamedFact& entry = facts_[used_++];
    entry.name.assign(fact.name.data(), fact.name.size());
    entry.values.clear();
    entry.hasBytes = SizeInBytes(fact, entry.bytes);
  }
  NamedFact& entry = facts_[placed.first->second];
  entry.values.emplace_back(fact.value.data(), fact.value.size());
  // As --bytes: a cell of two joined values is not one size.
  if (entry.values.size() > 1) entry.hasBytes = false;
}

bool ReportFacts::Read(std::string_view text, ReportError& error) {
  used_ = 0;
  at_.clear();
  return reader_.Read(text, *this, error);
}

std::size_t ReportFacts::Find(const std::string& name) const {
  const auto found = at_.find(name);
  return found == at_.end() ? used_ : found->second;
}

void CompareFacts(const ReportFacts& before, const ReportFacts& after, bool all,
                  std::vector<FactChange>& changes) {
  changes.clear();
  // Each gone fact with the after index of the last fact before it that after has too
  // (after.Size() standing for none), in before's order.
  std::vector<std::pair<std::size_t, std::size_t>> gone;
  std::vector<bool> inBefore(after.Size(), false);
  std::size_t anchor = after.Size();
  for (std::size_t i = 0; i < before.Size(); ++i) {
    const std::size_t j = after.Find(before.At(i).name);
    if (j < after.Size()) {
      inBefore[j] = true;
      anchor = j;
    } else if (all || !IsLiveFact(before.At(i).name)) {
      gone.emplace_back(anchor, i);
    }
  }
  // None first, then by the fact they follow; stable, so before's order within each.
  std::stable_sort(gone.begin(), gone.end(), [&](const auto& a, const auto& b) {
    return (a.first == after.Size() ? 0 : a.first + 1) < (b.first == after.Size() ? 0 : b.first + 1);
  });
  std::size_t next = 0;
  const auto goneUpTo = [&](std::size_t at) {
    for (; next < gone.size() && gone[next].first == at; ++next) {
      changes.push_back({Change::Gone, &before.At(gone[next].second), nullptr});
    }
  };
  goneUpTo(after.Size());
  for (std::size_t j = 0; j < after.Size(); ++j) {
    const NamedFact& fact = after.At(j);
    if (all || !IsLiveFact(fact.name)) {
      if (!inBefore[j]) {
        changes.push_back({Change::New, nullptr, &fact});
      } else {
        const NamedFact& old = before.At(before.Find(fact.name));
        if (old.values != fact.values) changes.push_back({Change::Changed, &old, &fact});
      }
    }
    goneUpTo(j);
  }
}

}  // namespace merge
