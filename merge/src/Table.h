// The two CSV tables: the wide one (a row per report) and the long one (a row per fact).
//
// The wide table: one row per report, one column per fact name, columns in report order over
// the union of all reports, drive columns in letter order. The long table: one row per fact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Report.h"
#include "TextOut.h"

namespace merge {

// The columns a spreadsheet holds.
constexpr std::size_t kMaxColumns = 16384;
// The wide table's first bytes, the UTF-8 byte-order mark: without it Excel reads a CSV file
// in the system's ANSI code page and garbles every name outside it. The long table (for
// databases) and JSON Lines have none.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The columns before the facts.
constexpr std::string_view kFixedColumns[] = {"File", "Machine", "Report Time"};

class Table : private FactSink {
 public:
  enum class Added { Yes, NotAReport, TooWide, NotCorvales };

  // maxColumns: the fact columns a table may have (the fixed ones counted in). onlyCorvales:
  // a report with a fact that Corvale never writes (IsCorvaleFact) opens no column and is
  // refused (NotCorvales), so that no report can spend the columns the others need.
  explicit Table(std::size_t maxColumns = kMaxColumns, bool onlyCorvales = false)
      : maxColumns_(maxColumns), onlyCorvales_(onlyCorvales) {}

  // After NotCorvales: the first fact of the report that Corvale never writes.
  const std::string& NotCorvalesFact() const { return notCorvales_; }

  // Parses one report (UTF-8 text) into a new row kept in memory: file is the row's File cell,
  // time its Report Time. Unless Yes, the table is left exactly as it was (no row, no new
  // columns); NotAReport fills error, TooWide means the table would exceed its columns.
  Added AddReport(std::string_view file, std::string_view time, std::string_view text,
                  ReportError& error);

  // The first of two passes over a fleet: the report's new columns join the table as with
  // AddReport, but no row is kept; machine receives its Machine cell.
  Added AddColumns(std::string_view text, ReportError& error, std::string& machine);

  // How the cells are written. guard: as AppendGuarded (Formula.h) writes them, an apostrophe
  // wherever a spreadsheet's cell could begin a formula, format characters escaped. bytes: a
  // size column holds the size in bytes (empty where its text is not one size) and its name
  // says so.
  struct Style {
    bool guard = true;
    bool bytes = false;
  };

  // The second pass: the header (after kUtf8Bom), then each report's row as it is read again.
  // Columns are fixed from the header on. A report that now names a fact no column has (it
  // changed since the first pass) gives NewColumn and appends nothing; NotAReport fills error.
  void AppendHeader(std::string& out, Style style);
  enum class Row { Written, NotAReport, NewColumn };
  Row AppendRow(std::string& out, std::string_view file, std::string_view time,
                std::string_view text, Style style, ReportError& error);

  std::size_t RowCount() const { return rows_.size(); }
  // Fact column names in output order (the fixed columns not included).
  std::vector<std::string_view> ColumnNames() const;
  // The cell of a row under a fact name; false when the row has no such fact.
  bool Cell(std::size_t row, std::string_view column, std::string_view& value) const;
  // A kept row's cells in the order of ColumnNames(); present[i] is false where the row lacks
  // the fact.
  void RowCells(std::size_t row, std::vector<std::string_view>& cells, std::vector<bool>& present) const;

  // Writes the kept rows as CSV: kUtf8Bom and the header row, then one line per row. Returns
  // false when out refused a write.
  bool WriteCsv(TextOut& out, bool guard) const;

 private:
  void OnFact(const Fact& fact) override;

  struct Column {
    std::string name;
    int prev = -1, next = -1;  // neighbours in report order
    int drive = -1;            // 0 for A: to 25 for Z: in a drive's columns
    bool size = false;         // holds a size that SizeInBytes reads
  };

  bool ReadReport(std::string_view text, ReportError& error, Added& why);
  int FindOrAddColumn(const Fact& fact);
  void Unlink(int column);
  std::vector<int> Order() const;
  void ResetFile();
  void AppendHeaderTo(std::string& out, const std::vector<int>& order, Style style) const;
  // One record: the fixed cells, then cellOf[id] for each column of order.
  void AppendRecord(std::string& out, const std::string_view fixed[3],
                    const std::vector<std::string_view>& cellOf, const std::vector<int>& order,
                    Style style) const;
  // Calls visit(column, value) for every cell of the row; returns the fixed cells.
  template <typename Visit>
  void Cells(const std::string& row, std::string_view fixed[3], Visit visit) const;

  std::size_t maxColumns_;
  bool onlyCorvales_;
  std::string notCorvales_;  // of the report being read: its first fact not Corvale's
  std::vector<Column> columns_;
  std::unordered_map<std::string, int> byName_;
  int first_ = -1, last_ = -1;
  // A row: its File, Machine and Report Time cells each ended by NUL (which no report line
  // holds), then each fact cell as its column number in four bytes and its value ended by NUL.
  std::vector<std::string> rows_;
  ReportReader reader_;
  // Once the header is written: the column order, and no column is added.
  bool sealed_ = false;
  std::vector<int> order_;
  std::vector<std::string_view> cellOf_;

  // State of the report being read.
  std::vector<int> slotOf_;           // column -> index into fileValues_, or -1
  std::vector<int> fileColumns_;      // columns met, in order of their first fact
  std::vector<std::string> fileValues_;
  std::string machine_;               // the first Machine Name value
  int previous_ = -1;                 // column of the previous fact
  bool newColumn_ = false;            // a fact without a column after the header
  bool columnsOnly_ = false;          // the first pass: no cell is kept
  std::string lookup_;                // a fact's name, to find its column without allocating
};

// Why a report with a fact Corvale never writes (the fact named) is refused from the wide table.
std::string NotCorvalesWhy(std::string_view fact);

// Appends one CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF, or begins
// or ends with a blank or tab (so that no tool trims it). guard: the field as AppendGuarded
// (Formula.h) writes it, so that no spreadsheet finds a formula in it.
void AppendCsvField(std::string& out, std::string_view field, bool guard = false);

// Appends the text in double quotes, each quote inside doubled.
void AppendQuotedText(std::string& out, std::string_view text);

// The long table: one row per fact, written as each report is read; one report in memory.
class LongTable : private FactSink {
 public:
  explicit LongTable(TextOut& out) : out_(out) {}

  // Reads one report and writes its rows. Returns false, writing nothing, when the text is not
  // a whole report (error filled) or when out refused a write (error.line 0).
  bool AddReport(std::string_view file, std::string_view time, std::string_view text,
                 ReportError& error);

 private:
  void OnFact(const Fact& fact) override;

  TextOut& out_;
  ReportReader reader_;
  bool headerWritten_ = false;
  std::string rows_;                // this report's rows, without their first three fields
  std::vector<std::size_t> ends_;   // where each of them ends in rows_
  std::string machine_;
  std::string buffer_;
};

}  // namespace merge
