#include "Merge.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

#include "Codepage.h"
#include "Table.h"

namespace fs = std::filesystem;

namespace merge {

namespace {

const char kUsage[] =
    "usage: corvale-merge [--codepage N] [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-o FILE] [--all] --diff A.txt B.txt\n"
    "\n"
    "Merges Corvale reports into one CSV table (UTF-8, CR LF): one row per report, one column\n"
    "per fact. A PATH that is a folder stands for every *.txt file in it, sorted by name.\n"
    "--diff prints the facts that differ between two reports; used and free memory and disk\n"
    "space are left out unless --all is given.\n"
    "  -o FILE        write to FILE instead of standard output\n"
    "  --codepage N   the reports' code page: 1252 (default), 28591 (latin-1), 65001 (utf-8)\n"
    "Exit code: 0 done, 1 a report was skipped (named on standard error), 2 usage or output\n"
    "error.\n";

// Facts that change from one minute to the next on the same machine.
const std::string_view kLiveFacts[] = {
    "General/Memory Information/Used Memory", "General/Memory Information/Free Memory",
    "Disk/Drive/Bytes Used", "Disk/Drive/Bytes Free", "Disk/Drive/Bytes Quota",
};

struct Options {
  std::string output;
  Codepage codepage = Codepage::Windows1252;
  bool diff = false;
  bool all = false;
  std::vector<std::string> paths;
};

int Usage(std::FILE* err, const std::string& message) {
  std::fprintf(err, "corvale-merge: %s\n\n%s", message.c_str(), kUsage);
  return kExitUsage;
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
    } else {
      return Usage(err, "unknown option " + a);
    }
  }
  if (options.diff && options.paths.size() != 2) return Usage(err, "--diff takes two reports");
  if (options.all && !options.diff) return Usage(err, "--all goes with --diff");
  if (options.paths.empty()) return Usage(err, "no report named");
  return -1;
}

// Reads a whole file of at most kMaxReportBytes into data.
bool ReadFile(const fs::path& path, std::string& data, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot open";
    return false;
  }
  data.clear();
  char chunk[64 * 1024];
  for (;;) {
    const std::streamsize n = in.rdbuf()->sgetn(chunk, sizeof chunk);
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
    if (data.size() > kMaxReportBytes) break;
  }
  if (data.size() > kMaxReportBytes) {
    why = "larger than 4 MiB: not a Corvale report";
    return false;
  }
  return true;
}

struct Input {
  fs::path path;
  std::string shown;  // as the user named it, for messages
};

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

// Expands a folder into its *.txt files, sorted by name; a file stays itself.
void ListInputs(const std::string& named, std::vector<Input>& inputs) {
  const fs::path path(named);
  std::error_code ec;
  if (!fs::is_directory(path, ec)) {
    inputs.push_back({path, named});
    return;
  }
  std::vector<Input> found;
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError) || !HasTxtExtension(it->path())) continue;
    found.push_back({it->path(), NameOf(it->path())});
  }
  if (ec) {
    // Let the read report the folder itself as unreadable.
    inputs.push_back({path, named});
    return;
  }
  std::sort(found.begin(), found.end(), [](const Input& a, const Input& b) {
    return NameOf(a.path.filename()) < NameOf(b.path.filename());
  });
  inputs.insert(inputs.end(), found.begin(), found.end());
}

// Reads and parses one report into the table; names it on err when it is skipped.
bool AddInput(Table& table, const Input& input, Codepage codepage, std::string& raw,
              std::string& text, std::FILE* err) {
  std::string why;
  if (!ReadFile(input.path, raw, why)) {
    std::fprintf(err, "corvale-merge: %s: %s; skipped\n", input.shown.c_str(), why.c_str());
    return false;
  }
  ConvertToUtf8(raw, codepage, text);
  ReportError error;
  if (!table.AddReport(NameOf(input.path.filename()), text, error)) {
    std::fprintf(err, "corvale-merge: %s: line %zu: %s; skipped\n", input.shown.c_str(),
                 error.line, error.message.c_str());
    return false;
  }
  return true;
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
    if (!all && std::find(std::begin(kLiveFacts), std::end(kLiveFacts), column) !=
                    std::end(kLiveFacts)) {
      continue;
    }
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

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  const int early = ParseOptions(args, options, out, err);
  if (early >= 0) return early;

  std::vector<Input> inputs;
  for (const std::string& named : options.paths) {
    if (options.diff) {
      std::error_code ec;
      if (fs::is_directory(fs::path(named), ec)) return Usage(err, named + " is a folder");
      inputs.push_back({fs::path(named), named});
    } else {
      ListInputs(named, inputs);
    }
  }

  Table table;
  std::string raw, text;
  bool skipped = false;
  for (const Input& input : inputs) {
    if (!AddInput(table, input, options.codepage, raw, text, err)) skipped = true;
  }
  if (options.diff && skipped) return kExitSkipped;

  std::FILE* target = out;
  if (!options.output.empty()) {
    target = std::fopen(options.output.c_str(), "wb");
    if (target == nullptr) {
      std::fprintf(err, "corvale-merge: %s: cannot open for writing\n", options.output.c_str());
      return kExitUsage;
    }
  }
  std::string buffer;
  if (options.diff) {
    WriteDiff(table, options.all, buffer);
    std::fwrite(buffer.data(), 1, buffer.size(), target);
  } else {
    table.WriteCsv(buffer, target);
  }
  bool written = std::fflush(target) == 0 && !std::ferror(target);
  if (target != out) written = std::fclose(target) == 0 && written;
  if (!written) {
    std::fprintf(err, "corvale-merge: %s: write failed\n",
                 options.output.empty() ? "standard output" : options.output.c_str());
    return kExitUsage;
  }
  return skipped ? kExitSkipped : kExitOk;
}

}  // namespace merge
