#include "Merge.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "Codepage.h"
#include "Files.h"
#include "Inputs.h"
#include "Table.h"

namespace fs = std::filesystem;

namespace merge {

namespace {

const char kUsage[] =
    "usage: corvale-merge [--codepage N] [--raw] [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] --long [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-o FILE] [--all] --diff A.txt B.txt\n"
    "       corvale-merge --help | --version\n"
    "\n"
    "Merges Corvale reports into one CSV table (UTF-8, CR LF). A PATH that is a folder stands\n"
    "for every *.txt file in it, sorted by name.\n"
    "The wide table, for spreadsheets: one row per report, File, Machine and Report Time (the\n"
    "file's last-write time, UTC), then one column per fact; a drive's facts are keyed by its\n"
    "letter (Disk/C:/Bytes Free). A cell that would begin with = + - @, a tab or a CR is written\n"
    "with a leading apostrophe, so that no spreadsheet runs it as a formula.\n"
    "  --raw          no apostrophe: every cell exactly as the report has it\n"
    "  --long         the long table, for databases: one row per fact, always raw:\n"
    "                 File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes\n"
    "--diff prints the facts that differ between two reports; used and free memory and disk\n"
    "space are left out unless --all is given.\n"
    "  -o FILE        write to FILE instead of standard output; FILE is replaced only by a\n"
    "                 whole new table, and left as it was on any failure\n"
    "  --codepage N   the reports' code page: 1252 (default), 28591 (latin-1), 65001 (utf-8)\n"
    "Exit code: 0 every report merged; 1 some skipped (each named on standard error); 2 nothing\n"
    "merged, a usage error, or no output written. --diff: 0 the same, 1 different, 2 trouble.\n";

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
  std::vector<std::string> paths;
};

int Usage(std::FILE* err, const std::string& message) {
  std::fprintf(err, "corvale-merge: %s\n\n%s", message.c_str(), kUsage);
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
    } else if (a == "-o" || a == "--codepage") {
      if (i + 1 == args.size()) return Usage(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "-o") {
        if (value.empty()) return Usage(err, "-o needs a file name");
        options.output = value;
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
    } else {
      return Usage(err, "unknown option " + a);
    }
  }
  if (options.diff && options.paths.size() != 2) return Usage(err, "--diff takes two reports");
  if (options.all && !options.diff) return Usage(err, "--all goes with --diff");
  if (options.diff && (options.raw || options.longTable)) {
    return Usage(err, "--raw and --long make tables, not a --diff");
  }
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
    std::fprintf(err, "corvale-merge: %s: not written: %s\n", name_.c_str(), why.c_str());
    return false;
  }
  TextOut& Text() { return name_.empty() ? static_cast<TextOut&>(stream_) : file_; }
  // Puts the output in place; false, with the reason of the first failure on err, when any write
  // failed or the output cannot be put in place.
  bool Finish(std::FILE* err) {
    std::string why;
    if (name_.empty() ? stream_.Finish(why) : file_.Commit(why)) return true;
    if (name_.empty()) {
      std::fprintf(err, "corvale-merge: standard output: %s\n", why.c_str());
    } else {
      std::fprintf(err, "corvale-merge: %s: not written: %s; the file that was there is left as it was\n",
                   name_.c_str(), why.c_str());
    }
    return false;
  }
  // Nothing to write: an earlier file stays.
  void NotWritten(std::FILE* err, const std::string& why) {
    file_.Discard();
    if (name_.empty()) {
      std::fprintf(err, "corvale-merge: %s; nothing written\n", why.c_str());
    } else {
      std::fprintf(err, "corvale-merge: %s; %s not written\n", why.c_str(), name_.c_str());
    }
  }

 private:
  std::string name_;
  StreamOut stream_;
  OutputFile file_;
};

// Reads one input as UTF-8 text, with its last-write time; false with why when it cannot.
bool ReadInput(const fs::path::value_type* path, Codepage codepage, std::string& raw,
               std::string& text, std::string& time, std::string& why) {
  std::int64_t mtime = 0;
  if (!ReadRegularFile(path, kMaxReportBytes, raw, mtime, why)) return false;
  ConvertToUtf8(raw, codepage, text);
  time = FormatUtc(mtime);
  return true;
}

void NotAReport(std::FILE* err, const std::string& shown, const ReportError& error) {
  Skipped(err, shown, "line " + std::to_string(error.line) + ": " + error.message);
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

void AppendQuoted(std::string& out, const Table& table, std::size_t row, std::string_view column) {
  std::string_view value;
  if (!table.Cell(row, column, value)) {
    out += "(none)";
    return;
  }
  AppendQuotedText(out, value);
}

// One line per fact that differs: name: "value in A" -> "value in B".
void WriteDiff(const Table& table, bool all, std::string& out) {
  for (std::string_view column : table.ColumnNames()) {
    if (!all && IsLiveFact(column)) continue;
    std::string_view a, b;
    const bool inA = table.Cell(0, column, a), inB = table.Cell(1, column, b);
    if (inA == inB && a == b) continue;
    out.append(column.data(), column.size());
    out += ": ";
    AppendQuoted(out, table, 0, column);
    out += " -> ";
    AppendQuoted(out, table, 1, column);
    out += "\r\n";
  }
}

int RunDiff(const Options& options, Output& output, std::FILE* err) {
  Table table;
  std::string raw, text, time;
  for (const std::string& named : options.paths) {
    const fs::path path(named);
    std::string why;
    if (!ReadInput(path.c_str(), options.codepage, raw, text, time, why)) {
      Skipped(err, named, why);
      return kExitTrouble;
    }
    ReportError error;
    if (table.AddReport(NameOf(path.filename()), time, text, error) != Table::Added::Yes) {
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

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  const int early = ParseOptions(args, options, out, err);
  if (early >= 0) return early;

  bool skipped = false;
  if (options.diff) {
    for (const std::string& named : options.paths) {
      std::error_code ec;
      if (fs::is_directory(fs::path(named), ec)) return Usage(err, named + " is a folder");
    }
  }

  Output output(options.output, out);
  if (!output.Open(err)) return kExitTrouble;
  if (options.diff) return RunDiff(options, output, err);

  Table table;
  LongTable longTable(output.Text());
  std::string raw, text, time, why;
  std::size_t merged = 0;
  InputWalker inputs(options.paths, err);
  while (inputs.Next()) {
    if (!ReadInput(inputs.NativePath().c_str(), options.codepage, raw, text, time, why)) {
      Skipped(err, inputs.Shown(), why);
      skipped = true;
      continue;
    }
    const std::string file = inputs.FileName();
    ReportError error;
    if (options.longTable) {
      if (longTable.AddReport(file, time, text, error)) {
        ++merged;
      } else if (error.line == 0) {
        output.Finish(err);  // says why the write failed
        return kExitTrouble;
      } else {
        NotAReport(err, inputs.Shown(), error);
        skipped = true;
      }
      continue;
    }
    switch (table.AddReport(file, time, text, error)) {
      case Table::Added::Yes: ++merged; break;
      case Table::Added::NotAReport:
        NotAReport(err, inputs.Shown(), error);
        skipped = true;
        break;
      case Table::Added::TooWide:
        output.NotWritten(err, "with " + inputs.Shown() + " the table would have more than 16,384 "
                               "columns, more than a spreadsheet holds (--long writes one row "
                               "per fact instead)");
        return kExitTrouble;
    }
  }
  skipped = skipped || inputs.SomeSkipped();
  if (merged == 0) {
    output.NotWritten(err, "no report merged");
    return kExitTrouble;
  }
  // A failed write makes Finish fail, with its reason.
  if (!options.longTable) table.WriteCsv(output.Text(), !options.raw);
  if (!output.Finish(err)) return kExitTrouble;
  return skipped ? kExitSkipped : kExitOk;
}

}  // namespace merge
