// Merger: a merge's passes over the reports, and what became of each one.
//
// Each pending report is read (and checked to read the same in every pass); its fate is kept
// down to the closing line that counts them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Inputs.h"
#include "Options.h"
#include "LeftOut.h"
#include "Report.h"
#include "UtcTime.h"

namespace merge {

// What became of each report; every report ends as one of them. SetAside: a file that does
// not begin as a report (a note beside the reports), or a link another user put in the share
// (not followed), which changes no exit code.
enum class Fate : std::uint8_t { Pending, Merged, Skipped, Refused, Older, SetAside };

// A report dated more than this after the run's clock is refused: a copy of another
// machine's report, dated 2100, would otherwise stand for that machine for ever.
constexpr std::int64_t kFutureSeconds = 86400;
// The last-write times a report may carry: from 1601-01-01T00:00:00Z, the earliest a Windows
// file can carry, to 9999-12-31T23:59:59Z, so that every Report Time has a four-digit year
// that a database takes.
constexpr std::int64_t kEarliestTime = -11644473600LL;
constexpr std::int64_t kLatestTime = 253402300799LL;

// A merge: the inputs listed once, then one or more passes over the reports still pending.
class Merger {
 public:
  // The run's clock is read here.
  Merger(const Options& options, const InputList& inputs, std::FILE* err);

  // The run's clock, seconds since 1970 (UTC).
  std::int64_t Now() const { return now_; }

  // Calls use(i, mtime) for each pending report that can be read, its text and time in Text()
  // and Time(); a report that cannot be read is named and left out. A report read in an
  // earlier pass must read the same again: one that a machine rewrote meanwhile is left out,
  // as the facts the table already holds are not its own. only: these reports alone, in this
  // order (--changes reads each machine's newest by its name), instead of every one in turn.
  template <typename Use>
  void Pass(Use use, const std::vector<std::size_t>* only = nullptr) {
    std::int64_t mtime = 0;
    Unread unread = Unread::Failed;
    for (std::size_t k = 0; k < (only ? only->size() : inputs_.Size()); ++k) {
      const std::size_t i = only ? (*only)[k] : k;
      if (fates_[i] != Fate::Pending) continue;
      current_ = i;
      std::string why;
      if (!inputs_.Read(i, options_.codepage, raw_, text_, mtime, why, unread)) {
        // A link another user put in the share is set aside, as a file that is not a report is.
        Leave(i, why, unread == Unread::TooLarge ? Fate::Refused
                      : unread == Unread::LinkNotFollowed ? Fate::SetAside : Fate::Skipped);
        continue;
      }
      const std::string notAReport = NotAReportBecause(raw_);
      if (!notAReport.empty()) {
        Leave(i, "not a report (" + notAReport + ")", Fate::SetAside);
        continue;
      }
      if ((mtime > now_ && mtime - now_ > kFutureSeconds) || mtime > kLatestTime) {
        Leave(i, "dated in the future: its last-write time is more than a day after this run's clock",
              Fate::Refused);
        continue;
      }
      if (mtime < kEarliestTime) {
        Leave(i, "dated before 1601: its last-write time is earlier than any a Windows file carries",
              Fate::Refused);
        continue;
      }
      const std::size_t stamp = std::hash<std::string_view>()(raw_) ^ static_cast<std::size_t>(mtime);
      if (passes_ > 0 && !stamps_.empty() && stamps_[i] != stamp) {
        Leave(i, "changed while the table was made", Fate::Skipped);
        continue;
      }
      if (stamps_.size() == inputs_.Size()) stamps_[i] = stamp;
      time_ = FormatUtc(mtime);
      use(i, mtime);
    }
    current_ = kNone;
    ++passes_;
  }

  // Reports are read more than once: each one's content is kept as a hash to see it change.
  void ReadMoreThanOnce() { stamps_.assign(inputs_.Size(), 0); }

  // Names the report on err with why, and gives it the fate (Refused, SetAside or Skipped).
  void Leave(std::size_t i, const std::string& why, Fate fate);
  // The files left out, the first kLeftOutKept of them, for the page.
  void KeepLeftOut() { keepLeftOut_ = true; }
  const std::vector<LeftOut>& LeftOutFiles() const { return leftOut_; }
  // Leaves the report out for what the reader found: skipped, or refused for a bound.
  void NotAReport(std::size_t i, const ReportError& error);
  void Merged(std::size_t i) { fates_[i] = Fate::Merged; }
  // For a step that decides a report's fate by itself (--latest: Older).
  void Settle(std::size_t i, Fate fate) { fates_[i] = fate; }

  const std::string& Text() const { return text_; }
  const std::string& Time() const { return time_; }
  bool Reading() const { return current_ != kNone; }
  std::string ReadingNow() const { return inputs_.Shown(current_); }

  std::size_t Count(Fate fate) const;
  // The reports skipped and the folders skipped (InputList::FoldersSkipped), as the closing
  // line counts them.
  std::size_t Skips() const { return Count(Fate::Skipped) + inputs_.FoldersSkipped(); }

  // The closing line, for a scheduled task's log: a folder named that could not be read, or
  // gave no report, counts as skipped; files set aside are counted where there are any; notWritten: the output that
  // could not be written, named at the end.
  void Close(const std::string& notWritten = "") const;

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  const Options& options_;
  const InputList& inputs_;
  std::FILE* err_;
  std::vector<Fate> fates_;
  std::vector<std::size_t> stamps_;
  bool keepLeftOut_ = false;
  std::vector<LeftOut> leftOut_;
  int passes_ = 0;
  std::size_t current_ = kNone;
  std::int64_t now_;
  std::string raw_, text_, time_;
};

}  // namespace merge
