#include "Merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <new>
#include <cstdint>

#include "Codepage.h"
#include "Files.h"
#include "Inputs.h"
#include "Json.h"
#include "Page.h"
#include "Table.h"

namespace fs = std::filesystem;

namespace merge {

namespace {

const char kUsage[] =
    "usage: corvale-merge [--codepage N] [-r] [--latest] [--raw] [--bytes] [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-r] [--latest] --long [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-r] [--latest] --json [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-r] [--latest] [--stale-days N] --html FILE PATH...\n"
    "       corvale-merge [--codepage N] [-o FILE] [--all] --diff A.txt B.txt\n"
    "       corvale-merge --help | --version\n"
    "\n"
    "Merges Corvale reports into one CSV table (UTF-8, CR LF). A PATH that is a folder stands\n"
    "for every *.txt file in it, in path order.\n"
    "The wide table, for spreadsheets: one row per report, File (the path in the folder named,\n"
    "after the folder's name when several are named), Machine and Report Time (the file's\n"
    "last-write time, UTC), then one column per fact; a drive's facts are keyed by its letter\n"
    "(Disk/C:/Bytes Free). A cell that would begin with = + - @, a tab or a CR is written with\n"
    "a leading apostrophe, so that no spreadsheet runs it as a formula.\n"
    "  --raw          no apostrophe: every cell exactly as the report has it\n"
    "  --bytes        sizes as whole numbers of bytes, in columns named \"... (bytes)\"\n"
    "  --long         the long table, for databases: one row per fact, always raw:\n"
    "                 File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes\n"
    "  --json         JSON Lines, for jq and log pipelines: one object per report, one a line,\n"
    "                 with File, Machine, Report Time and each fact by its name (an array where\n"
    "                 a report gives it more than once), sizes also in bytes (\"... (bytes)\")\n"
    "  -r             the reports in the folders' subfolders too (links to folders not followed)\n"
    "  --latest       only each machine's newest report (by Report Time, then by path)\n"
    "  --html FILE    the fleet page instead, one self-contained HTML file: counts, charts, the\n"
    "                 fixed drives under 10 % free, the stale machines, the Machine Names of\n"
    "                 more than one file, and a table of all machines, each by its newest report\n"
    "  --stale-days N a machine whose newest report is more than N days older than the run's\n"
    "                 clock is stale (default 7)\n"
    "--diff prints the facts that differ between two reports; used and free memory and disk\n"
    "space are left out unless --all is given. Control characters are shown as \\xNN.\n"
    "  -o FILE        write to FILE instead of standard output; FILE is replaced only by a\n"
    "                 whole new table, and left as it was on any failure. A symbolic link that\n"
    "                 another user put in a folder others may write to is not followed: nothing\n"
    "                 is read or written (the same for --html)\n"
    "  --codepage N   the reports' code page: 1252 (default), 28591 (latin-1), 65001 (utf-8)\n"
    "A report that holds more than one report may (32,768 facts, a name of 1,024 bytes, 2 MiB\n"
    "of names, 4 MiB in all, a Machine Name of 255 characters), dated more than a day after the\n"
    "run's clock, or (for the wide table) with a fact Corvale never writes, is refused alone. A\n"
    "file whose first line is not a report's separator line is set aside as not a report. The\n"
    "last line on standard error counts the reports merged, skipped, refused and set aside.\n"
    "Exit code: 0 every report merged; 1 some skipped or refused (each named on standard\n"
    "error); 2 nothing merged, a usage error, or no output written. --diff: 0 the same,\n"
    "1 different, 2 trouble.\n";

#ifndef CORVALE_VERSION
#error "CORVALE_VERSION is set by CMakeLists.txt from the project's version"
#endif

struct Options {
  std::string output;
  Codepage codepage = Codepage::Windows1252;
  bool diff = false;
  bool all = false;
  bool raw = false;
  bool longTable = false;
  bool bytes = false;
  bool recursive = false;
  bool latest = false;
  bool json = false;
  std::string html;
  int staleDays = -1;  // -1: not given
  std::vector<std::string> paths;
};

// The default of --stale-days, and its largest value: a century.
constexpr int kStaleDays = 7;
constexpr int kMaxStaleDays = 36500;

// A whole number of days from 0 to kMaxStaleDays; -1 for anything else.
int ParseDays(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    days = days * 10 + (c - '0');
  }
  return days <= kMaxStaleDays ? days : -1;
}

int Usage(std::FILE* err, const std::string& message) {
  Say(err, message);
  std::fprintf(err, "\n%s", kUsage);
  return kExitTrouble;
}

// Returns -1 when the options are sound, else the exit code to end with.
int ParseOptions(const std::vector<std::string>& args, Options& options, std::FILE* out,
                 std::FILE* err) {
  bool onlyPaths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPaths || a.empty() || a[0] != '-' || a == "-") {
      options.paths.push_back(a);
    } else if (a == "--") {
      onlyPaths = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return kExitOk;
    } else if (a == "--version") {
      std::fputs("corvale-merge " CORVALE_VERSION "\n", out);
      return kExitOk;
    } else if (a == "-o" || a == "--codepage" || a == "--html" || a == "--stale-days") {
      if (i + 1 == args.size()) return Usage(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "-o" || a == "--html") {
        if (value.empty()) return Usage(err, a + " needs a file name");
        (a == "-o" ? options.output : options.html) = value;
      } else if (a == "--stale-days") {
        options.staleDays = ParseDays(value);
        if (options.staleDays < 0) {
          return Usage(err, "--stale-days takes a whole number of days from 0 to " + std::to_string(kMaxStaleDays));
        }
      } else if (!ParseCodepage(value, options.codepage)) {
        return Usage(err, "code page " + value + " is not supported");
      }
    } else if (a == "--diff") {
      options.diff = true;
    } else if (a == "--all") {
      options.all = true;
    } else if (a == "--raw") {
      options.raw = true;
    } else if (a == "--long") {
      options.longTable = true;
    } else if (a == "--bytes") {
      options.bytes = true;
    } else if (a == "-r" || a == "--recursive") {
      options.recursive = true;
    } else if (a == "--latest") {
      options.latest = true;
    } else if (a == "--json") {
      options.json = true;
    } else {
      return Usage(err, "unknown option " + a);
    }
  }
  if (options.diff && options.paths.size() != 2) return Usage(err, "--diff takes two reports");
  if (options.all && !options.diff) return Usage(err, "--all goes with --diff");
  if (options.diff && (options.raw || options.longTable || options.bytes || options.recursive ||
                       options.latest)) {
    return Usage(err, "--raw, --long, --bytes, -r and --latest make tables, not a --diff");
  }
  if (options.json && (options.diff || options.raw || options.longTable || options.bytes || !options.html.empty())) {
    return Usage(err, "--json writes JSON Lines, not a table, a page or a --diff");
  }
  if (options.longTable && options.bytes) {
    return Usage(err, "--bytes is for the wide table: the long table has its Bytes column");
  }
  if (!options.html.empty() && (options.diff || options.raw || options.longTable || options.bytes)) {
    return Usage(err, "--html makes the fleet page, not a table or a --diff");
  }
  if (!options.html.empty() && !options.output.empty()) {
    return Usage(err, "--html names the page's file; -o is for the tables");
  }
  if (options.staleDays >= 0 && options.html.empty()) return Usage(err, "--stale-days goes with --html");
  if (options.paths.empty()) return Usage(err, "no report named");
  return -1;
}

// Standard output as a place for the table.
class StreamOut : public TextOut {
 public:
  explicit StreamOut(std::FILE* file) : file_(file) {}
  bool Write(std::string_view data) override {
    if (failed_) return false;
    if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) Fail();
    return !failed_;
  }
  bool Finish(std::string& why) {
    if (!failed_ && std::fflush(file_) != 0) Fail();
    why = why_;
    return !failed_;
  }

 private:
  void Fail() {
    failed_ = true;
    why_ = std::strerror(errno);
  }
  std::FILE* file_;
  bool failed_ = false;
  std::string why_;
};

// The -o file or standard output.
class Output {
 public:
  Output(const std::string& name, std::FILE* out) : name_(name), stream_(out) {}
  bool Open(std::FILE* err) {
    if (name_.empty()) return true;
    std::string why;
    if (file_.Open(fs::path(name_), why)) return true;
    Say(err, name_ + ": not written: " + why);
    return false;
  }
  TextOut& Text() { return name_.empty() ? static_cast<TextOut&>(stream_) : file_; }
  std::string Name() const { return name_.empty() ? "standard output" : name_; }
  // Puts the output in place; false, with the reason of the first failure on err, when any write
  // failed or the output cannot be put in place.
  bool Finish(std::FILE* err) {
    std::string why;
    if (name_.empty() ? stream_.Finish(why) : file_.Commit(why)) return true;
    if (name_.empty()) {
      Say(err, "standard output: " + why);
    } else {
      Say(err, name_ + ": not written: " + why + "; the file that was there is left as it was");
    }
    return false;
  }
  // Nothing to write: an earlier file stays.
  void NotWritten(std::FILE* err, const std::string& why) {
    file_.Discard();
    Say(err, name_.empty() ? why + "; nothing written" : why + "; " + name_ + " not written");
  }

 private:
  std::string name_;
  StreamOut stream_;
  OutputFile file_;
};

// Reads one input as UTF-8 text, with its last-write time; false with why when it cannot
// (tooLarge: only because it is larger than a report may be).
bool ReadInput(const fs::path::value_type* path, Codepage codepage, std::string& raw,
               std::string& text, std::int64_t& mtime, std::string& why, bool& tooLarge) {
  if (!ReadRegularFile(path, kMaxReportBytes, raw, mtime, why, tooLarge)) return false;
  ConvertToUtf8(raw, codepage, text);
  return true;
}

const char* Outcome(const ReportError& error) { return error.bound ? "refused" : "skipped"; }

void NotAReport(std::FILE* err, const std::string& shown, const ReportError& error) {
  Skipped(err, shown, "line " + std::to_string(error.line) + ": " + error.message, Outcome(error));
}

bool IsLiveFact(std::string_view name) {
  static const std::string_view kMemory[] = {"General/Memory Information/Used Memory",
                                             "General/Memory Information/Free Memory"};
  static const std::string_view kDrive[] = {"/Bytes Used", "/Bytes Free", "/Bytes Quota"};
  if (std::find(std::begin(kMemory), std::end(kMemory), name) != std::end(kMemory)) return true;
  // "Disk/C:/Bytes Free"
  if (name.size() < 8 || name.substr(0, 5) != "Disk/" || name[6] != ':') return false;
  return std::find(std::begin(kDrive), std::end(kDrive), name.substr(7)) != std::end(kDrive);
}

void AppendQuoted(std::string& out, bool present, std::string_view value) {
  if (!present) {
    out += "(none)";
    return;
  }
  std::string quoted;
  AppendQuotedText(quoted, value);
  AppendShown(out, quoted);
}

// One line per fact that differs: name: "value in A" -> "value in B". Each report's cells are
// laid out once by column, so the comparison takes one step per column.
void WriteDiff(const Table& table, bool all, std::string& out) {
  const std::vector<std::string_view> columns = table.ColumnNames();
  std::vector<std::string_view> a, b;
  std::vector<bool> inA, inB;
  table.RowCells(0, a, inA);
  table.RowCells(1, b, inB);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!all && IsLiveFact(columns[i])) continue;
    if (inA[i] == inB[i] && a[i] == b[i]) continue;
    AppendShown(out, columns[i]);
    out += ": ";
    AppendQuoted(out, inA[i], a[i]);
    out += " -> ";
    AppendQuoted(out, inB[i], b[i]);
    out += "\r\n";
  }
}

int RunDiff(const Options& options, Output& output, std::FILE* err) {
  // Two reports: no spreadsheet's column limit.
  Table table(static_cast<std::size_t>(-1));
  std::string raw, text;
  for (const std::string& named : options.paths) {
    const fs::path path(named);
    std::string why;
    std::int64_t mtime = 0;
    bool tooLarge = false;
    if (!ReadInput(path.c_str(), options.codepage, raw, text, mtime, why, tooLarge)) {
      Skipped(err, named, why);
      return kExitTrouble;
    }
    const std::string notAReport = NotAReportBecause(raw);
    if (!notAReport.empty()) {
      Skipped(err, named, "not a report (" + notAReport + ")");
      return kExitTrouble;
    }
    ReportError error;
    if (table.AddReport(NameOf(path.filename(), options.codepage), FormatUtc(mtime), text, error) != Table::Added::Yes) {
      NotAReport(err, named, error);
      return kExitTrouble;
    }
  }
  std::string diff;
  WriteDiff(table, options.all, diff);
  // A failed write is reported by Finish, with its reason.
  output.Text().Write(diff);
  if (!output.Finish(err)) return kExitTrouble;
  return diff.empty() ? kExitOk : kExitDifferent;
}

// What became of each report; every report ends as one of them. SetAside: a file that does
// not begin as a report (a note beside the reports), which changes no exit code.
enum class Fate : std::uint8_t { Pending, Merged, Skipped, Refused, Older, SetAside };

// A report dated more than this after the run's clock is refused: a copy of another
// machine's report, dated 2100, would otherwise stand for that machine for ever.
constexpr std::int64_t kFutureSeconds = 86400;

// The machine a report names, for --latest.
class MachineOf : public FactSink {
 public:
  std::string machine;
  void OnFact(const Fact& fact) override {
    if (fact.seq == 1 && fact.name == kMachineFact) machine.assign(fact.value.data(), fact.value.size());
  }
};

// Each machine's reports, by its Machine Name: its newest (by Report Time, of two equally new
// the later in path order), the first and last in path order, and how many.
struct MachineReports {
  std::int64_t newestTime = 0;
  std::size_t newest = 0, first = 0, last = 0, count = 0;
};
using Machines = std::unordered_map<std::string, MachineReports>;

// A merge: the inputs listed once, then one or more passes over the reports still pending.
class Merger {
 public:
  Merger(const Options& options, const InputList& inputs, std::FILE* err)
      : options_(options), inputs_(inputs), err_(err), fates_(inputs.Size(), Fate::Pending),
        now_(static_cast<std::int64_t>(std::time(nullptr))) {}

  // The run's clock, seconds since 1970 (UTC).
  std::int64_t Now() const { return now_; }

  // Calls use(i, mtime) for each pending report that can be read, its text and time in Text()
  // and Time(); a report that cannot be read is named and left out. A report read in an earlier pass must read the same again: one that a
  // machine rewrote meanwhile is left out, as the facts the table already holds are not its own.
  template <typename Use>
  void Pass(Use use) {
    std::int64_t mtime = 0;
    bool tooLarge = false;
    for (std::size_t i = 0; i < inputs_.Size(); ++i) {
      if (fates_[i] != Fate::Pending) continue;
      current_ = i;
      std::string why;
      if (!ReadInput(inputs_.NativePath(i).c_str(), options_.codepage, raw_, text_, mtime, why, tooLarge)) {
        Leave(i, why, tooLarge ? Fate::Refused : Fate::Skipped);
        continue;
      }
      const std::string notAReport = NotAReportBecause(raw_);
      if (!notAReport.empty()) {
        Leave(i, "not a report (" + notAReport + ")", Fate::SetAside);
        continue;
      }
      if (mtime > now_ && mtime - now_ > kFutureSeconds) {
        Leave(i, "dated in the future: its last-write time is more than a day after this run's clock",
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

  void Leave(std::size_t i, const std::string& why, Fate fate) {
    const char* outcome = fate == Fate::Refused ? "refused" : fate == Fate::SetAside ? "set aside" : "skipped";
    Skipped(err_, inputs_.Shown(i), why, outcome);
    fates_[i] = fate;
    if (keepLeftOut_ && leftOut_.size() < kMaxListRows) leftOut_.push_back({inputs_.Shown(i), why, outcome});
  }
  // The files left out, the first kMaxListRows of them, for the page.
  void KeepLeftOut() { keepLeftOut_ = true; }
  const std::vector<LeftOut>& LeftOutFiles() const { return leftOut_; }
  void NotAReport(std::size_t i, const ReportError& error) {
    Leave(i, "line " + std::to_string(error.line) + ": " + error.message,
          error.bound ? Fate::Refused : Fate::Skipped);
  }
  void Merged(std::size_t i) { fates_[i] = Fate::Merged; }

  // Reads every pending report once and finds each machine's newest; the others get the fate
  // older (Older for --latest, which leaves them out; Merged for the page, which counts them
  // and shows each machine by its newest). A report without a machine name is nobody's older
  // report and stays pending.
  void SortOutOlder(Fate older, Machines& machines) {
    ReportReader reader;
    MachineOf sink;
    Pass([&](std::size_t i, std::int64_t mtime) {
      ReportError error;
      sink.machine.clear();
      if (!reader.Read(text_, sink, error)) {
        NotAReport(i, error);
        return;
      }
      if (IsNoName(sink.machine)) return;
      MachineReports& m = machines[sink.machine];
      m.last = i;
      if (m.count++ == 0) {
        m.newestTime = mtime;
        m.newest = m.first = i;
      } else if (mtime >= m.newestTime) {
        fates_[m.newest] = older;
        m.newest = i;
        m.newestTime = mtime;
      } else {
        fates_[i] = older;
      }
    });
  }

  const std::string& Text() const { return text_; }
  const std::string& Time() const { return time_; }
  bool Reading() const { return current_ != kNone; }
  std::string ReadingNow() const { return inputs_.Shown(current_); }

  std::size_t Count(Fate fate) const {
    return static_cast<std::size_t>(std::count(fates_.begin(), fates_.end(), fate));
  }

  // The closing line, for a scheduled task's log: a folder that could not be read counts as
  // skipped; files set aside are counted where there are any; notWritten: the output that
  // could not be written, named at the end.
  void Close(const std::string& notWritten = "") const {
    const std::size_t merged = Count(Fate::Merged);
    std::string line = std::to_string(merged) + (merged == 1 ? " report" : " reports") + " merged, " +
                       std::to_string(Count(Fate::Skipped) + inputs_.FoldersSkipped()) + " skipped, " +
                       std::to_string(Count(Fate::Refused)) + " refused";
    if (options_.latest) line += ", " + std::to_string(Count(Fate::Older)) + " older left out";
    const std::size_t setAside = Count(Fate::SetAside);
    if (setAside > 0) line += ", " + std::to_string(setAside) + (setAside == 1 ? " set aside (not a report)" : " set aside (not reports)");
    if (!notWritten.empty()) line += "; " + notWritten + " not written";
    Say(err_, line);
  }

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

// The long table: written as each report is read. False when the output failed.
bool WriteLong(Merger& merger, const InputList& inputs, Output& output) {
  LongTable table(output.Text());
  bool written = true;
  merger.Pass([&](std::size_t i, std::int64_t) {
    if (!written) return;
    ReportError error;
    if (table.AddReport(inputs.File(i), merger.Time(), merger.Text(), error)) {
      merger.Merged(i);
    } else if (error.line == 0) {
      written = false;
    } else {
      merger.NotAReport(i, error);
    }
  });
  return written;
}

// JSON Lines: written as each report is read, as the long table is. False when the output
// failed.
bool WriteJson(Merger& merger, const InputList& inputs, Output& output) {
  JsonLines lines(output.Text());
  bool written = true;
  merger.Pass([&](std::size_t i, std::int64_t) {
    if (!written) return;
    ReportError error;
    if (lines.AddReport(inputs.File(i), merger.Time(), merger.Text(), error)) {
      merger.Merged(i);
    } else if (error.line == 0) {
      written = false;
    } else {
      merger.NotAReport(i, error);
    }
  });
  return written && lines.Finish();
}

// The wide table in two passes, so that its memory holds the columns and one row, whatever
// the number of reports: the first finds the columns, in the reports' order; the second reads
// each report again and writes its row. False when the output failed.
bool WriteWide(Merger& merger, const InputList& inputs, Output& output, const Table::Style& style) {
  // Columns only for what Corvale writes: a report cannot spend the columns the others need.
  Table table(kMaxColumns, true);
  std::string machine;
  merger.Pass([&](std::size_t i, std::int64_t) {
    ReportError error;
    switch (table.AddColumns(merger.Text(), error, machine)) {
      case Table::Added::Yes: break;
      case Table::Added::NotAReport: merger.NotAReport(i, error); break;
      case Table::Added::NotCorvales:
        merger.Leave(i, table.NotCorvalesFact() + " is no fact a Corvale report writes: the wide table has "
                        "no column for it (--long writes every fact)",
                     Fate::Refused);
        break;
      case Table::Added::TooWide:
        merger.Leave(i, "its new columns would take the table past 16,384 columns, more than a "
                        "spreadsheet holds (--long writes one row per fact instead)",
                     Fate::Refused);
        break;
    }
  });
  if (merger.Count(Fate::Pending) == 0) return true;
  std::string buffer;
  table.AppendHeader(buffer, style);
  bool written = true;
  merger.Pass([&](std::size_t i, std::int64_t) {
    if (!written) return;
    ReportError error;
    switch (table.AppendRow(buffer, inputs.File(i), merger.Time(), merger.Text(), style, error)) {
      case Table::Row::Written: merger.Merged(i); break;
      case Table::Row::NotAReport:
      case Table::Row::NewColumn: merger.Leave(i, "changed while the table was made", Fate::Skipped); break;
    }
    if (buffer.size() >= (1 << 20)) {
      written = output.Text().Write(buffer);
      buffer.clear();
    }
  });
  return written && output.Text().Write(buffer);
}

// The fleet page: a first pass finds each machine's newest report (and the Machine Names that
// more than one file gives), the second reads only those and makes the page, whose lists keep
// their first rows only. False when the output failed.
bool WritePage(Merger& merger, const InputList& inputs, Output& output, const Options& options) {
  merger.KeepLeftOut();
  Machines machines;
  merger.SortOutOlder(options.latest ? Fate::Older : Fate::Merged, machines);
  FleetPage page(merger.Now(), options.staleDays >= 0 ? options.staleDays : kStaleDays);
  for (const auto& [machine, m] : machines) {
    if (m.count < 2) continue;
    SharedName shared;
    shared.machine = machine;
    shared.files = m.count;
    shared.newest = inputs.File(m.newest);
    shared.newestTime = m.newestTime;
    // The first and the last in path order are two files, one of them perhaps the newest.
    for (std::size_t other : {m.first, m.last}) {
      if (other != m.newest) shared.others.push_back(inputs.File(other));
    }
    page.AddSharedName(shared);
  }
  Machines().swap(machines);
  merger.Pass([&](std::size_t i, std::int64_t mtime) {
    ReportError error;
    if (page.AddMachine(inputs.File(i), mtime, merger.Text(), error)) {
      merger.Merged(i);
    } else {
      merger.NotAReport(i, error);
    }
  });
  if (merger.Count(Fate::Merged) == 0) return true;
  PageCounts counts;
  counts.merged = merger.Count(Fate::Merged);
  counts.skipped = merger.Count(Fate::Skipped);
  counts.refused = merger.Count(Fate::Refused);
  counts.older = merger.Count(Fate::Older);
  counts.setAside = merger.Count(Fate::SetAside);
  counts.latest = options.latest;
  return page.Write(output.Text(), counts, merger.LeftOutFiles(), counts.skipped + counts.refused + counts.setAside);
}

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  const int early = ParseOptions(args, options, out, err);
  if (early >= 0) return early;

  // File keys the rows: two folders of one name, or two reports named on their own with one
  // file name, would give two reports one key.
  std::vector<std::string> labels, files;
  for (const std::string& named : options.paths) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(named), ec)) {
      files.push_back(NameOf(fs::path(named).filename()));
      continue;
    }
    if (options.diff) return Usage(err, named + " is a folder");
    labels.push_back(FolderLabel(named));
  }
  for (auto* names : {&labels, &files}) {
    if (options.diff) break;
    std::sort(names->begin(), names->end());
    const auto twice = std::adjacent_find(names->begin(), names->end());
    if (twice == names->end()) continue;
    return Usage(err, std::string(names == &labels ? "two folders" : "two reports") + " named " + *twice +
                          ": File would not tell their rows apart");
  }

  Output output(options.html.empty() ? options.output : options.html, out);
  if (!output.Open(err)) return kExitTrouble;
  if (options.diff) return RunDiff(options, output, err);

  const InputList inputs(options.paths, options.recursive, labels.size() > 1, err, options.codepage);
  Merger merger(options, inputs, err);
  bool written = true;
  try {
    if (options.latest || !(options.longTable || options.json)) merger.ReadMoreThanOnce();
    if (options.latest && options.html.empty()) {
      Machines machines;
      merger.SortOutOlder(Fate::Older, machines);
    }
    if (!options.html.empty()) {
      written = WritePage(merger, inputs, output, options);
    } else if (options.longTable) {
      written = WriteLong(merger, inputs, output);
    } else if (options.json) {
      written = WriteJson(merger, inputs, output);
    } else {
      Table::Style style;
      style.guard = !options.raw;
      style.bytes = options.bytes;
      written = WriteWide(merger, inputs, output, style);
    }
  } catch (const std::bad_alloc&) {
    // The bounds keep a report's memory small; should the system still refuse, say where.
    if (merger.Reading()) {
      Say(err, merger.ReadingNow() + ": out of memory while reading it");
    }
    output.NotWritten(err, "out of memory");
    return kExitTrouble;
  }
  const std::size_t merged = merger.Count(Fate::Merged);
  int code = kExitOk;
  if (merged == 0) {
    output.NotWritten(err, "no report merged");
    code = kExitTrouble;
  } else if (!written || !output.Finish(err)) {
    if (!written) output.Finish(err);  // says why the write failed
    merger.Close(output.Name());
    return kExitTrouble;
  } else if (merged + merger.Count(Fate::Older) + merger.Count(Fate::SetAside) < inputs.Size() ||
             inputs.SomeSkipped()) {
    code = kExitSkipped;
  }
  merger.Close();
  return code;
}

}  // namespace merge
