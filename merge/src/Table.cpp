#include "Table.h"

#include <algorithm>

namespace merge {

void AppendCsvField(std::string& out, std::string_view field) {
  bool quote = field.find_first_of(",\"\r\n") != std::string_view::npos;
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

void AppendQuotedText(std::string& out, std::string_view text) {
  out += '"';
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

int Table::FindOrAddColumn(const std::string& name) {
  const auto found = byName_.find(name);
  if (found != byName_.end()) return found->second;
  const int id = static_cast<int>(columns_.size());
  Column column;
  column.name = name;
  // A new name goes right after the fact that came before it in this report.
  column.prev = previous_;
  column.next = previous_ < 0 ? first_ : columns_[previous_].next;
  columns_.push_back(std::move(column));
  if (columns_[id].prev < 0) first_ = id; else columns_[columns_[id].prev].next = id;
  if (columns_[id].next < 0) last_ = id; else columns_[columns_[id].next].prev = id;
  byName_.emplace(name, id);
  slotOf_.push_back(-1);
  return id;
}

void Table::Unlink(int id) {
  const Column& c = columns_[id];
  if (c.prev < 0) first_ = c.next; else columns_[c.prev].next = c.next;
  if (c.next < 0) last_ = c.prev; else columns_[c.next].prev = c.prev;
}

void Table::OnFact(const std::string& name, std::string_view value) {
  const int id = FindOrAddColumn(name);
  int& slot = slotOf_[id];
  if (slot < 0) {
    slot = static_cast<int>(fileColumns_.size());
    fileColumns_.push_back(id);
    if (fileValues_.size() <= static_cast<std::size_t>(slot)) fileValues_.emplace_back();
    fileValues_[slot].assign(value.data(), value.size());
  } else {
    fileValues_[slot].append(kJoin.data(), kJoin.size());
    fileValues_[slot].append(value.data(), value.size());
  }
  previous_ = id;
}

void Table::ResetFile() {
  for (int id : fileColumns_) slotOf_[id] = -1;
  fileColumns_.clear();
  previous_ = -1;
}

bool Table::AddReport(std::string_view rowName, std::string_view text, ReportError& error) {
  columnsBefore_ = columns_.size();
  const bool ok = ParseReport(text, *this, error);
  if (!ok) {
    // Forget the columns that only this report brought, newest first, so the links unwind.
    ResetFile();
    while (columns_.size() > columnsBefore_) {
      const int id = static_cast<int>(columns_.size()) - 1;
      Unlink(id);
      byName_.erase(columns_[id].name);
      columns_.pop_back();
      slotOf_.pop_back();
    }
    return false;
  }
  Row row;
  row.name.assign(rowName.data(), rowName.size());
  std::size_t total = 0;
  for (std::size_t s = 0; s < fileColumns_.size(); ++s) total += fileValues_[s].size();
  row.text.reserve(total);
  row.cells.reserve(fileColumns_.size());
  for (std::size_t s = 0; s < fileColumns_.size(); ++s) {
    const std::string& value = fileValues_[s];
    row.cells.push_back({static_cast<std::uint32_t>(fileColumns_[s]),
                         static_cast<std::uint32_t>(row.text.size()),
                         static_cast<std::uint32_t>(value.size())});
    row.text += value;
  }
  rows_.push_back(std::move(row));
  ResetFile();
  return true;
}

std::vector<int> Table::Order() const {
  std::vector<int> order;
  order.reserve(columns_.size());
  for (int id = first_; id >= 0; id = columns_[id].next) order.push_back(id);
  return order;
}

std::vector<std::string_view> Table::ColumnNames() const {
  std::vector<std::string_view> names;
  for (int id : Order()) names.push_back(columns_[id].name);
  return names;
}

bool Table::Cell(std::size_t row, std::string_view column, std::string_view& value) const {
  const auto found = byName_.find(std::string(column));
  if (row >= rows_.size() || found == byName_.end()) return false;
  const Row& r = rows_[row];
  for (const CellRef& c : r.cells) {
    if (static_cast<int>(c.column) == found->second) {
      value = std::string_view(r.text).substr(c.offset, c.length);
      return true;
    }
  }
  return false;
}

void Table::WriteCsv(std::string& out, std::FILE* file) const {
  const auto flush = [&](bool always) {
    if (file != nullptr && (always || out.size() >= (1u << 20))) {
      std::fwrite(out.data(), 1, out.size(), file);
      out.clear();
    }
  };
  const std::vector<int> order = Order();
  out += "File";
  for (int id : order) {
    out += ',';
    AppendCsvField(out, columns_[id].name);
  }
  out += "\r\n";
  std::vector<const CellRef*> cellOf(columns_.size(), nullptr);
  for (const Row& row : rows_) {
    for (const CellRef& c : row.cells) cellOf[c.column] = &c;
    AppendCsvField(out, row.name);
    for (int id : order) {
      out += ',';
      if (cellOf[id] != nullptr) {
        AppendCsvField(out, std::string_view(row.text).substr(cellOf[id]->offset,
                                                               cellOf[id]->length));
      }
    }
    out += "\r\n";
    for (const CellRef& c : row.cells) cellOf[c.column] = nullptr;
    flush(false);
  }
  flush(true);
}

}  // namespace merge
