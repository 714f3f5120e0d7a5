// The CSV tables: columns kept in report order, cells and rows written as RFC 4180 fields.
#include "Table.h"

#include <algorithm>
#include "Formula.h"
#include "Shown.h"
#include "Sizes.h"

namespace merge {

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kFlushBytes = 1 << 20;

// Writes the buffer once it reaches kFlushBytes (1 << 20, or 1,048,576 bytes), or at any size
// above zero when always is set. True can also mean that nothing was due yet. The buffer is
// emptied even when the write fails, so a caller that gets false cannot try again with it.
bool Flush(TextOut& out, std::string& buffer, bool always) {
  if (buffer.empty() || (!always && buffer.size() < kFlushBytes)) return true;
  const bool ok = out.Write(buffer);
  buffer.clear();
  return ok;
}

// A text field of the long table: an empty one is quoted, so that a database loads it as an
// empty text and not as NULL (which only the empty Bytes field stands for). No apostrophe, but
// a format character escaped, as everywhere a text is shown (a name that shows as another).
void AppendLongField(std::string& out, std::string_view field) {
  if (field.empty()) {
    out += "\"\"";
  } else if (HasFormatChars(field)) {
    std::string shown;
    AppendShown(shown, field, ShowAs::Cell);
    AppendCsvField(out, shown);
  } else {
    AppendCsvField(out, field);
  }
}

}  // namespace

std::string NotCorvalesWhy(std::string_view fact) {
  return std::string(fact) + " is no fact a Corvale report writes: the wide table has no column for it "
                             "(--long writes every fact)";
}

void AppendCsvField(std::string& out, std::string_view field, bool guard) {
  // Declared outside the if because field becomes a view into it and is read until the function
  // ends.
  std::string guarded;
  if (guard && !GuardKeeps(field)) {
    AppendGuarded(guarded, field);
    field = guarded;
  }
  // The test for quotes runs on the guarded text, since that is what gets written.
  bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos;
  // front() and back() need at least one character; an empty field appends nothing at all.
  if (!field.empty()) {
    const char a = field.front(), z = field.back();
    quote = quote || a == ' ' || a == '\t' || z == ' ' || z == '\t';
  }
  if (!quote) {
    out.append(field.data(), field.size());
    return;
  }
  AppendQuotedText(out, field);
}

// The text a"b comes out as "a""b". Quotes are added whether or not the text needs them;
// AppendCsvField decides that.
void AppendQuotedText(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// Gives the column's id, which is its index in columns_, or a negative code: -1 when the header
// has fixed the columns, -2 when the fact is refused as not Corvale's. An existing column is found
// before either check, so the codes arise only for names the table lacks.
int Table::FindOrAddColumn(const Fact& fact) {
  lookup_.assign(fact.name.data(), fact.name.size());
  const auto found = byName_.find(lookup_);
  if (found != byName_.end()) return found->second;
  if (sealed_) return -1;
  if (onlyCorvales_ && !IsCorvaleFact(fact)) {
    // Only the first such fact is kept; a non-empty notCorvales_ is also what makes ReadReport
    // refuse the report.
    if (notCorvales_.empty()) notCorvales_ = lookup_;
    return -2;
  }
  const int id = static_cast<int>(columns_.size());
  Column column;
  column.name = lookup_;
  // A key that begins with D gives 3, the index of the list in which Order gathers that drive's
  // columns.
  column.drive = fact.key.empty() ? -1 : fact.key[0] - 'A';
  column.size = IsSizeFact(fact);
  // A new name goes right after the fact that came before it in this report.
  column.prev = previous_;
  // Columns form a doubly linked list by id, so one can be put in the middle without renumbering
  // the ids that stored rows hold. With A linked to C and previous_ at A, a new B takes C as its
  // next, and the two lines below turn A and C towards B. Without a previous fact, the new column
  // goes to the front.
  column.next = previous_ < 0 ? first_ : columns_[previous_].next;
  columns_.push_back(std::move(column));
  if (columns_[id].prev < 0) first_ = id; else columns_[columns_[id].prev].next = id;
  if (columns_[id].next < 0) last_ = id; else columns_[columns_[id].next].prev = id;
  byName_.emplace(columns_[id].name, id);
  // slotOf_ runs parallel to columns_: both grow here and shrink together in ReadReport.
  slotOf_.push_back(-1);
  return id;
}

// Takes the column out of the list only; its entries in columns_, byName_ and slotOf_ are left to
// the caller. The column's own links are not changed.
void Table::Unlink(int id) {
  const Column& c = columns_[id];
  if (c.prev < 0) first_ = c.next; else columns_[c.prev].next = c.next;
  if (c.next < 0) last_ = c.prev; else columns_[c.next].prev = c.prev;
}

// Called by the reader for each fact while Read runs. It settles the fact's column, then collects
// the value in fileValues_, from where AddReport or AppendRow takes it once the whole report has
// been read.
void Table::OnFact(const Fact& fact) {
  // The Machine column is the first value, as the long table has it, whatever the cell joins.
  if (fact.seq == 1 && IsMachineName(fact)) machine_.assign(fact.value.data(), fact.value.size());
  // The note carries a column id from one fact to a later one, which saves the lookup by name when
  // it still fits.
  int id = *fact.note;
  // The note may name a column that a refused report brought and took away again.
  if (id < 0 || static_cast<std::size_t>(id) >= columns_.size() || columns_[id].name != fact.name) {
    id = FindOrAddColumn(fact);
    if (id == -2) return;  // not Corvale's: the report is refused once read
    *fact.note = id;
    // Only -1 gets here: the columns are sealed. The flag makes AppendRow drop the whole report.
    if (id < 0) {
      newColumn_ = true;
      return;
    }
  }
  if (columnsOnly_) {
    // The position is still tracked in this pass, so that new columns land in the same places as
    // with AddReport.
    previous_ = id;
    return;
  }
  int& slot = slotOf_[id];
  if (slot < 0) {
    slot = static_cast<int>(fileColumns_.size());
    fileColumns_.push_back(id);
    // fileValues_ is not cleared between reports, so its strings keep their capacity for reuse.
    // Slots are handed out one at a time, hence one more string is enough here.
    if (fileValues_.size() <= static_cast<std::size_t>(slot)) fileValues_.emplace_back();
    fileValues_[slot].assign(fact.value.data(), fact.value.size());
  } else {
    // The reader sends a name again only within its block, so a join never spans two blocks.
    fileValues_[slot].append(kJoin.data(), kJoin.size());
    fileValues_[slot].append(fact.value.data(), fact.value.size());
  }
  previous_ = id;
}

// Must run after every report, kept or not, and only once its cells have been used. It resets just
// the slots this report filled, which is why fileColumns_ is cleared after the loop.
void Table::ResetFile() {
  for (int id : fileColumns_) slotOf_[id] = -1;
  fileColumns_.clear();
  previous_ = -1;
  newColumn_ = false;
}

// Reads the report and, if it is refused, undoes its columns. On success the collected cells stay
// in place, and the caller has to call ResetFile after using them. The width is checked after the
// read, with the fixed columns counted: a limit of 16384 leaves room for 16381 fact columns.
bool Table::ReadReport(std::string_view text, ReportError& error, Added& why) {
  const std::size_t columnsBefore = columns_.size();
  machine_.clear();
  notCorvales_.clear();
  const bool ok = reader_.Read(text, *this, error);
  why = !ok                                                             ? Added::NotAReport
        : !notCorvales_.empty()                                         ? Added::NotCorvales
        : columns_.size() + std::size(kFixedColumns) > maxColumns_     ? Added::TooWide
                                                                        : Added::Yes;
  if (why == Added::Yes) return true;
  // Forget the columns that only this report brought, newest first, so the links unwind.
  ResetFile();
  // ResetFile has to come before this loop, because it indexes slotOf_ with ids that are about to
  // be removed.
  while (columns_.size() > columnsBefore) {
    const int id = static_cast<int>(columns_.size()) - 1;
    Unlink(id);
    // The name is read from the column, so the map entry goes before the column does.
    byName_.erase(columns_[id].name);
    columns_.pop_back();
    slotOf_.pop_back();
  }
  return false;
}

Table::Added Table::AddColumns(std::string_view text, ReportError& error, std::string& machine) {
  Added why = Added::Yes;
  columnsOnly_ = true;
  const bool ok = ReadReport(text, error, why);
  columnsOnly_ = false;
  // On failure ReadReport has already reset the state of the report.
  if (!ok) return why;
  machine = machine_;
  ResetFile();
  return Added::Yes;
}

Table::Added Table::AddReport(std::string_view file, std::string_view time,
                              std::string_view text, ReportError& error) {
  Added why = Added::Yes;
  if (!ReadReport(text, error, why)) return why;
  // The exact length of the packed row: three NULs for the fixed cells here, then four id bytes
  // and a NUL around each value.
  std::size_t total = file.size() + time.size() + machine_.size() + 3;
  for (std::size_t s = 0; s < fileColumns_.size(); ++s) total += 5 + fileValues_[s].size();
  std::string row;
  row.reserve(total);
  for (std::string_view fixed : {file, std::string_view(machine_), time}) {
    row.append(fixed.data(), fixed.size());
    row += '\0';
  }
  for (std::size_t s = 0; s < fileColumns_.size(); ++s) {
    const unsigned id = static_cast<unsigned>(fileColumns_[s]);
    // Lowest byte first, as Cells reads it back: id 300 is stored as 2C 01 00 00.
    for (int b = 0; b < 4; ++b) row += static_cast<char>(id >> (8 * b) & 0xFF);
    row += fileValues_[s];
    row += '\0';
  }
  rows_.push_back(std::move(row));
  ResetFile();
  return Added::Yes;
}

template <typename Visit>
void Table::Cells(const std::string& row, std::string_view fixed[3], Visit visit) const {
  // The views handed out point into row, so they hold only as long as that string is neither
  // changed nor moved.
  const std::string_view data(row);
  std::size_t at = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = data.find('\0', at);
    fixed[i] = data.substr(at, end - at);
    at = end + 1;
  }
  while (at < data.size()) {
    // The id's bytes may themselves be zero, so they are taken by count; the search for NUL starts
    // only after them.
    unsigned id = 0;
    for (int b = 0; b < 4; ++b) id |= static_cast<unsigned>(static_cast<unsigned char>(data[at + b])) << (8 * b);
    at += 4;
    const std::size_t end = data.find('\0', at);
    visit(static_cast<int>(id), data.substr(at, end - at));
    at = end + 1;
  }
}

std::vector<int> Table::Order() const {
  // Report order, but a drive's columns all come together, the drives in letter order, where
  // the first drive column stands: a report that has only D: must not put it before C:.
  std::vector<int> order, drives[26];
  order.reserve(columns_.size());
  bool drivesPlaced = false;
  for (int id = first_; id >= 0; id = columns_[id].next) {
    const int drive = columns_[id].drive;
    if (drive < 0) {
      order.push_back(id);
      continue;
    }
    drives[drive].push_back(id);
    if (!drivesPlaced) {
      // No column has the id -1, so it can mark the place. The list X, D:, C:, Y first gives X,
      // -1, Y, and then X, C:, D:, Y.
      order.push_back(-1);  // the place of the drives
      drivesPlaced = true;
    }
  }
  const auto place = std::find(order.begin(), order.end(), -1);
  if (place == order.end()) return order;
  std::vector<int> all;
  for (const std::vector<int>& d : drives) all.insert(all.end(), d.begin(), d.end());
  const std::size_t at = static_cast<std::size_t>(place - order.begin());
  order.erase(order.begin() + static_cast<std::ptrdiff_t>(at));
  order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), all.begin(), all.end());
  return order;
}

std::vector<std::string_view> Table::ColumnNames() const {
  std::vector<std::string_view> names;
  for (int id : Order()) names.push_back(columns_[id].name);
  return names;
}

// When the result is false, value is left as it was.
bool Table::Cell(std::size_t row, std::string_view column, std::string_view& value) const {
  const auto found = byName_.find(std::string(column));
  if (row >= rows_.size() || found == byName_.end()) return false;
  bool present = false;
  std::string_view fixed[3];
  Cells(rows_[row], fixed, [&](int id, std::string_view cell) {
    if (id == found->second) {
      value = cell;
      present = true;
    }
  });
  return present;
}

void Table::RowCells(std::size_t row, std::vector<std::string_view>& cells,
                     std::vector<bool>& present) const {
  const std::vector<int> order = Order();
  // Maps a column id to its place in the output order, since the cells of a row are stored in the
  // order the report named them.
  std::vector<int> position(columns_.size(), -1);
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i]] = static_cast<int>(i);
  cells.assign(order.size(), {});
  present.assign(order.size(), false);
  std::string_view fixed[3];
  // at() throws std::out_of_range for a row that does not exist, whereas Cell returns false.
  Cells(rows_.at(row), fixed, [&](int id, std::string_view cell) {
    cells[position[id]] = cell;
    present[position[id]] = true;
  });
}

void Table::AppendHeaderTo(std::string& out, const std::vector<int>& order, Style style) const {
  out.append(kUtf8Bom.data(), kUtf8Bom.size());
  bool first = true;
  for (std::string_view fixed : kFixedColumns) {
    if (!first) out += ',';
    first = false;
    out.append(fixed.data(), fixed.size());
  }
  std::string name;
  for (int id : order) {
    out += ',';
    // The suffix goes on a copy, because the column's own name must keep matching byName_ and the
    // facts.
    name = columns_[id].name;
    if (style.bytes && columns_[id].size) name += " (bytes)";
    AppendCsvField(out, name, style.guard);
  }
  out += "\r\n";
}

void Table::AppendRecord(std::string& out, const std::string_view fixed[3],
                         const std::vector<std::string_view>& cellOf, const std::vector<int>& order,
                         Style style) const {
  for (int i = 0; i < 3; ++i) {
    if (i > 0) out += ',';
    AppendCsvField(out, fixed[i], style.guard);
  }
  for (int id : order) {
    out += ',';
    if (style.bytes && columns_[id].size) {
      // A number this program wrote: no apostrophe, even before a minus sign.
      std::int64_t bytes;
      // "1.50 KB" is written as 1536. An absent cell is an empty view, which ParseSize rejects, so
      // nothing stands between the commas.
      if (ParseSize(cellOf[id], bytes)) out += std::to_string(bytes);
    } else {
      AppendCsvField(out, cellOf[id], style.guard);
    }
  }
  out += "\r\n";
}

// Has to come before the first AppendRow, which relies on order_ and on cellOf_ having an entry
// for each column.
void Table::AppendHeader(std::string& out, Style style) {
  sealed_ = true;
  order_ = Order();
  cellOf_.assign(columns_.size(), {});
  AppendHeaderTo(out, order_, style);
}

Table::Row Table::AppendRow(std::string& out, std::string_view file, std::string_view time,
                            std::string_view text, Style style, ReportError& error) {
  machine_.clear();
  // Calls the reader directly: with the columns sealed, no column can be added and there is none
  // to take back.
  const bool ok = reader_.Read(text, *this, error);
  if (!ok || newColumn_) {
    ResetFile();
    return ok ? Row::NewColumn : Row::NotAReport;
  }
  for (int id : fileColumns_) cellOf_[id] = fileValues_[slotOf_[id]];
  const std::string_view fixed[3] = {file, machine_, time};
  AppendRecord(out, fixed, cellOf_, order_, style);
  // The views point into fileValues_, which the next report overwrites. Left in place, they would
  // also fill columns that the next report lacks.
  for (int id : fileColumns_) cellOf_[id] = {};
  ResetFile();
  return Row::Written;
}

bool Table::WriteCsv(TextOut& out, bool guard) const {
  Style style;
  style.guard = guard;
  std::string buffer;
  const std::vector<int> order = Order();
  AppendHeaderTo(buffer, order, style);
  std::vector<std::string_view> cellOf(columns_.size());
  // Remembers which cells this row set, so that only those are emptied before the next row.
  std::vector<int> filled;
  for (const std::string& row : rows_) {
    std::string_view fixed[3];
    Cells(row, fixed, [&](int id, std::string_view cell) {
      cellOf[id] = cell;
      filled.push_back(id);
    });
    AppendRecord(buffer, fixed, cellOf, order, style);
    for (int id : filled) cellOf[id] = {};
    filled.clear();
    if (!Flush(out, buffer, false)) return false;
  }
  return Flush(out, buffer, true);
}

bool LongTable::AddReport(std::string_view file, std::string_view time, std::string_view text,
                          ReportError& error) {
  // OnFact gathers the rows here during the read, and nothing goes to buffer_ until the report has
  // proved whole. The prefix has to wait as well, as it contains the machine name, which is itself
  // one of the facts.
  rows_.clear();
  ends_.clear();
  machine_.clear();
  if (!reader_.Read(text, *this, error)) return false;
  if (!headerWritten_) {
    buffer_ += "File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes\r\n";
    headerWritten_ = true;
  }
  std::string prefix;
  AppendLongField(prefix, file);
  prefix += ',';
  AppendLongField(prefix, machine_);
  prefix += ',';
  AppendLongField(prefix, time);
  prefix += ',';
  std::size_t start = 0;
  // Each end is also the start of the next row, so rows_ is cut without searching for line breaks,
  // which a quoted value could contain.
  for (std::size_t end : ends_) {
    buffer_ += prefix;
    buffer_.append(rows_, start, end - start);
    start = end;
    if (!Flush(out_, buffer_, false)) {
      // An empty error tells the caller that the output failed and not the report.
      error = {};
      return false;
    }
  }
  // Whatever remains is forced out, so no rows wait in buffer_ for the next report.
  if (!Flush(out_, buffer_, true)) {
    error = {};
    return false;
  }
  return true;
}

// Appends the fields from Category to Bytes, in the order of the header that AddReport writes.
void LongTable::OnFact(const Fact& fact) {
  if (fact.seq == 1 && IsMachineName(fact)) machine_.assign(fact.value.data(), fact.value.size());
  for (std::string_view field : {fact.category, fact.block, fact.key, fact.label}) {
    AppendLongField(rows_, field);
    rows_ += ',';
  }
  rows_ += std::to_string(fact.seq);
  rows_ += ',';
  AppendLongField(rows_, fact.value);
  rows_ += ',';
  std::int64_t bytes;
  // For a fact without a readable size the field stays empty and unquoted, unlike an empty text.
  if (SizeInBytes(fact, bytes)) rows_ += std::to_string(bytes);
  rows_ += "\r\n";
  ends_.push_back(rows_.size());
}

}  // namespace merge
