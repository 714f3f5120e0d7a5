// The merged table: one row per report, one column per fact name, columns in report order over
// the union of all reports.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Report.h"

namespace merge {

// Joins the values of a name that comes more than once in one report.
constexpr std::string_view kJoin = " | ";

class Table : public FactSink {
 public:
  // Parses one report (UTF-8 text) into a new row named rowName. On failure the table is left
  // exactly as it was (no row, no new columns) and error says where reading stopped.
  bool AddReport(std::string_view rowName, std::string_view text, ReportError& error);

  std::size_t RowCount() const { return rows_.size(); }
  // Column names in output order.
  std::vector<std::string_view> ColumnNames() const;
  // The cell of a row under a column name; false when the row has no such fact.
  bool Cell(std::size_t row, std::string_view column, std::string_view& value) const;

  // Writes the table as CSV: a header row ("File" and the column names), then one line per row.
  void WriteCsv(std::string& out, std::FILE* file) const;

  void OnFact(const std::string& name, std::string_view value) override;

 private:
  struct Column {
    std::string name;
    int prev = -1, next = -1;  // neighbours in output order
  };
  struct CellRef {
    std::uint32_t column, offset, length;
  };
  struct Row {
    std::string name;
    std::string text;  // every cell's value, one after the other
    std::vector<CellRef> cells;
  };

  int FindOrAddColumn(const std::string& name);
  void Unlink(int column);
  std::vector<int> Order() const;
  void ResetFile();

  std::vector<Column> columns_;
  std::unordered_map<std::string, int> byName_;
  int first_ = -1, last_ = -1;
  std::vector<Row> rows_;

  // State of the report being read.
  std::vector<int> slotOf_;           // column -> index into fileValues_, or -1
  std::vector<int> fileColumns_;      // columns met, in order of their first fact
  std::vector<std::string> fileValues_;
  int previous_ = -1;                 // column of the previous fact
  std::size_t columnsBefore_ = 0;     // columns that existed before this report
};

// Appends one CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF, or begins
// or ends with a blank or tab (so that no tool trims it).
void AppendCsvField(std::string& out, std::string_view field);

// Appends the text in double quotes, each quote inside doubled.
void AppendQuotedText(std::string& out, std::string_view text);

}  // namespace merge
