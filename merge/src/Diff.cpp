// --diff: two reports read into a wide table of two rows, then compared column by column.
#include "Diff.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ExitCode.h"
#include "Inputs.h"
#include "LiveFacts.h"
#include "Report.h"
#include "Shown.h"
#include "Table.h"
#include "UtcTime.h"

namespace merge {

namespace fs = std::filesystem;

namespace {

const char* Outcome(const ReportError& error) { return error.bound ? "refused" : "skipped"; }

void NotAReport(std::FILE* err, const std::string& shown, const ReportError& error) {
  Skipped(err, shown, "line " + std::to_string(error.line) + ": " + error.message, Outcome(error));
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

}  // namespace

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

}  // namespace merge
