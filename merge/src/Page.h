// The fleet page (--html): one self-contained HTML file that says what a share of reports holds.
//
// It is made for a browser on a machine without internet access: its styles and script are
// inline, its charts SVG made here; a Content-Security-Policy lets nothing else load, and every
// text of a report is escaped, so a volume label named <script> shows as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ChangeSink.h"
#include "LeftOut.h"
#include "Report.h"
#include "TextOut.h"

namespace merge {

// The rows each list of the page keeps (the fullest drives, the oldest machines, ...), and the
// rows of the table of all machines: enough to act on, and a page a browser draws in seconds.
// The CSV tables hold everything.
constexpr std::size_t kMaxListRows = 1000;
constexpr std::size_t kMaxMachineRows = 10000;
// The distinct texts a chart counts; later ones are counted as other values.
constexpr std::size_t kMaxChartValues = 10000;
// The characters of a report's text shown in one cell.
constexpr std::size_t kMaxShownChars = 256;

// What the merge did, for the top of the page.
struct PageCounts {
  std::size_t merged = 0, skipped = 0, refused = 0, older = 0, setAside = 0;
  bool latest = false;
};

// A Machine Name that more than one file gives: how many, the newest by Report Time (the one
// the page shows) and up to two others. machines: the name, and beside it each name that shows
// as it does (that differs from it only by format characters, Shown.h), the plain one first.
struct SharedName {
  std::vector<std::string> machines;
  std::size_t files = 0;
  std::string newest;
  std::int64_t newestTime = 0;
  std::vector<std::string> others;
};

// The first rows of a list in its order (number, then text), and how many there were, without
// holding more than the rows it keeps.
class RowList {
 public:
  explicit RowList(std::size_t limit) : limit_(limit) {}
  void Add(double number, std::string text, std::string html);
  // The kept rows' HTML in order; the list is empty afterwards.
  std::vector<std::string> TakeSorted();
  std::size_t Total() const { return total_; }

 private:
  struct Row {
    double number;
    std::string text, html;
    bool operator<(const Row& other) const {
      return number != other.number ? number < other.number : text < other.text;
    }
  };
  std::size_t limit_;
  std::size_t total_ = 0;
  std::vector<Row> heap_;  // a max-heap: its top is the first row to give way
};

// Counts per text, for a chart.
class Tally {
 public:
  void Add(std::string_view value);
  // The values by count, the largest first (then by text); the rest as one count.
  std::vector<std::pair<std::string, std::size_t>> Largest(std::size_t n, std::size_t& rest) const;

 private:
  std::unordered_map<std::string, std::size_t> counts_;
  std::size_t other_ = 0;
};

class FleetPage : private FactSink, public ChangeSink {
 public:
  // now: the clock at the run (seconds since 1970, UTC); a machine whose newest report is more
  // than staleDays days older is listed as stale.
  FleetPage(std::int64_t now, int staleDays);

  // One machine's newest report (UTF-8 text): file is its File, time its Report Time. False,
  // with error filled and nothing added, when the text is not a whole report.
  bool AddMachine(std::string_view file, std::int64_t time, std::string_view text,
                  ReportError& error);
  void AddSharedName(const SharedName& name);

  // With --since: a section "What changed since BEFORE" near the top, its counts given here
  // and its rows by AddChanges, the biggest kinds first (the total memory, the processor, a
  // fixed drive added, gone or resized, the OS line, a machine new or gone, then the rest),
  // each the machine, the fact, before and after. since: BEFORE as the command line names it.
  void Since(std::string_view since, const ChangeCounts& counts);
  bool AddChanges(std::string_view machine, Change change, const ChangeSide& before,
                  const ChangeSide& after, const std::vector<FactChange>& facts) override;

  // Writes the page; false when out refused a write. The page's rows are given up on the way.
  bool Write(TextOut& out, const PageCounts& counts, const std::vector<LeftOut>& leftOut,
             std::size_t leftOutTotal);

 private:
  struct Drive {
    bool used = false, fixed = false, hasTotal = false, hasFree = false;
    std::int64_t total = 0, free = 0;
    std::string type, label, totalText, freeText;
  };
  void OnFact(const Fact& fact) override;
  void Clear();

  std::int64_t now_;
  int staleDays_;
  std::size_t machines_ = 0;
  std::int64_t newest_ = 0, oldest_ = 0;
  // The sum of the total physical memory given: in a double, as any whole number of bytes may
  // come from a report, and a sum of them passes the largest 64-bit number.
  double memory_ = 0;
  std::size_t memoryGiven_ = 0;
  Tally os_, processors_;
  std::size_t memoryBands_[9] = {};   // 1 GB or less, over 1 to 2 GB, ..., over 64 GB, not given
  std::size_t freeBands_[5] = {};     // under 5 %, 5 to 10 %, 10 to 25 %, 25 % or more, size not given
  RowList lowSpace_{kMaxListRows}, stale_{kMaxListRows}, shared_{kMaxListRows};
  RowList all_{kMaxMachineRows};
  // --since: BEFORE as named, the counts, the changes' rows.
  bool since_ = false;
  std::string sinceName_;
  ChangeCounts sinceCounts_;
  RowList changes_{kMaxListRows};
  // Every machine's row as a JSON array, in machine order: the table the script draws, sorts
  // and filters. [machine, OS, processor, memory text, its bytes or -1, drives, the fullest
  // fixed drive's free share (2 for none), Report Time in seconds (or its text where a
  // script's Date cannot show it), File (1: the machine's name and ".txt")]; a drive is
  // [letter, free, total, free share in tenths of a percent (-1 for none), the rest]. The
  // texts that many machines share (OS, processor, memory, a drive's total and the rest) are
  // numbers into texts_, so that a page of 100,000 machines stays small enough to open fast.
  RowList data_{static_cast<std::size_t>(-1)};
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::size_t> textNumbers_;
  std::size_t TextNumber(const std::string& text);
  ReportReader reader_;

  // The report being read.
  std::string machine_, osText_, processor_, memoryText_;
  bool hasMachine_ = false, hasOs_ = false, hasProcessor_ = false, hasMemory_ = false;
  std::int64_t memoryBytes_ = 0;
  Drive drives_[26];
};

// Appends text as HTML element content or a quoted attribute value: & < > " ' as character
// references, control and format characters as --diff shows them (AppendShown, Shown.h), at
// most maxChars characters (then "…").
void AppendHtml(std::string& out, std::string_view text, std::size_t maxChars = kMaxShownChars);

}  // namespace merge
