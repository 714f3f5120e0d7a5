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

// A name as UTF-8. A Windows file name can hold an unpaired surrogate, which has no UTF-8 form
// and makes the conversion throw.
std::string NameOf(const fs::path& path) {
  try {
    return path.u8string();
  } catch (const std::exception&) {
    return "(name not valid Unicode)";
  }
}

bool HasTxtExtension(const fs::path& path) {
  std::string ext = NameOf(path.extension());
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; });
  return ext == ".txt";
}

void Skipped(std::FILE* err, const std::string& shown, const std::string& why) {
  std::fprintf(err, "corvale-merge: %s: %s; skipped\n", shown.c_str(), why.c_str());
}

// The reports to read, in order: every path named, a folder's *.txt files sorted by name. A
// fleet's folder holds many thousands: each name is kept packed, a few bytes over its length.
class InputList {
 public:
  using Char = fs::path::value_type;

  // Adds a named path: a folder as its *.txt files, anything else as itself, for the read to
  // take or refuse. Returns false, naming the folder, when a folder gives no report.
  bool Add(const std::string& named, std::FILE* err) {
    const fs::path path(named);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
      places_.push_back({path, named});
      Push(places_.size() - 1, {});
      return true;
    }
    places_.push_back({path, named});
    const std::size_t first = entries_.size();
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      // Subfolders are passed over; a FIFO or a device named *.txt is named and refused.
      if (it->is_directory(typeError) || !HasTxtExtension(it->path())) continue;
      Push(places_.size() - 1, it->path().filename().native());
    }
    if (ec) {
      entries_.resize(first);
      Skipped(err, named, "folder not readable: " + ec.message());
      return false;
    }
    if (entries_.size() == first) {
      Skipped(err, named, "no *.txt report in this folder");
      return false;
    }
    std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end(),
              [this](const Entry& a, const Entry& b) { return Name(a) < Name(b); });
    return true;
  }

  std::size_t Size() const { return entries_.size(); }
  // The native path of input i, built in path.
  void NativePath(std::size_t i, std::basic_string<Char>& path) const {
    const Entry& e = entries_[i];
    path = places_[e.place].path.native();
    if (Name(e).empty()) return;
    if (!path.empty() && path.back() != fs::path::preferred_separator) path += fs::path::preferred_separator;
    path.append(Name(e));
  }
  // Its file name, for the File cell.
  std::string FileName(std::size_t i) const {
    const Entry& e = entries_[i];
    if (Name(e).empty()) return NameOf(places_[e.place].path.filename());
#ifdef _WIN32
    return NameOf(fs::path(Name(e)));
#else
    return std::string(Name(e));
#endif
  }
  // Its name in messages: as the user named it, or the folder as named and the file in it.
  std::string Shown(std::size_t i) const {
    const Entry& e = entries_[i];
    const Place& place = places_[e.place];
    return Name(e).empty() ? place.named : NameOf(place.path / fs::path(Name(e)));
  }

 private:
  struct Place {
    fs::path path;
    std::string named;
  };
  struct Entry {
    std::uint32_t place, offset, length;  // the name in names_; empty: the place itself
  };
  void Push(std::size_t place, std::basic_string_view<Char> name) {
    entries_.push_back({static_cast<std::uint32_t>(place), static_cast<std::uint32_t>(names_.size()),
                        static_cast<std::uint32_t>(name.size())});
    names_.append(name.data(), name.size());
  }
  std::basic_string_view<Char> Name(const Entry& e) const {
    return std::basic_string_view<Char>(names_).substr(e.offset, e.length);
  }

  std::vector<Place> places_;
  std::basic_string<Char> names_;
  std::vector<Entry> entries_;
};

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
  bool Finish(std::FILE* err) {
    std::string why;
    if (name_.empty() ? stream_.Finish(why) : file_.Commit(why)) return true;
    Failed(err, why);
    return false;
  }
  // Reports a write that failed: the reason is the first failure's.
  void Failed(std::FILE* err, std::string why) {
    if (name_.empty()) {
      stream_.Finish(why);
      std::fprintf(err, "corvale-merge: standard output: %s\n", why.c_str());
    } else {
      file_.Commit(why);
      std::fprintf(err, "corvale-merge: %s: not written: %s; the file that was there is left as it was\n",
                   name_.c_str(), why.c_str());
    }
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
  if (!output.Text().Write(diff) || !output.Finish(err)) return kExitTrouble;
  return diff.empty() ? kExitOk : kExitDifferent;
}

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  const int early = ParseOptions(args, options, out, err);
  if (early >= 0) return early;

  InputList inputs;
  bool skipped = false;
  for (const std::string& named : options.paths) {
    if (options.diff) {
      std::error_code ec;
      if (fs::is_directory(fs::path(named), ec)) return Usage(err, named + " is a folder");
    } else if (!inputs.Add(named, err)) {
      skipped = true;
    }
  }

  Output output(options.output, out);
  if (!output.Open(err)) return kExitTrouble;
  if (options.diff) return RunDiff(options, output, err);

  Table table;
  LongTable longTable(output.Text());
  std::string raw, text, time, why;
  std::basic_string<fs::path::value_type> native;
  std::size_t merged = 0;
  for (std::size_t i = 0; i < inputs.Size(); ++i) {
    inputs.NativePath(i, native);
    if (!ReadInput(native.c_str(), options.codepage, raw, text, time, why)) {
      Skipped(err, inputs.Shown(i), why);
      skipped = true;
      continue;
    }
    const std::string file = inputs.FileName(i);
    ReportError error;
    if (options.longTable) {
      if (longTable.AddReport(file, time, text, error)) {
        ++merged;
      } else if (error.line == 0) {
        output.Failed(err, "");
        return kExitTrouble;
      } else {
        NotAReport(err, inputs.Shown(i), error);
        skipped = true;
      }
      continue;
    }
    switch (table.AddReport(file, time, text, error)) {
      case Table::Added::Yes: ++merged; break;
      case Table::Added::NotAReport:
        NotAReport(err, inputs.Shown(i), error);
        skipped = true;
        break;
      case Table::Added::TooWide:
        output.NotWritten(err, "with " + inputs.Shown(i) + " the table would have more than 16,384 "
                               "columns, more than a spreadsheet holds (--long writes one row "
                               "per fact instead)");
        return kExitTrouble;
    }
  }
  if (merged == 0) {
    output.NotWritten(err, "no report merged");
    return kExitTrouble;
  }
  if (!options.longTable && !table.WriteCsv(output.Text(), !options.raw)) {
    output.Failed(err, "");
    return kExitTrouble;
  }
  if (!output.Finish(err)) return kExitTrouble;
  return skipped ? kExitSkipped : kExitOk;
}

}  // namespace merge
