// The changes as CSV rows or JSON lines (see ChangeTable.h).
#include "ChangeTable.h"

#include "Json.h"
#include "Table.h"

namespace merge {

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kFlushBytes = 1 << 20;

const char* NameOf(Change change) {
  switch (change) {
    case Change::Changed: return "changed";
    case Change::New: return "new";
    case Change::Gone: return "gone";
  }
  return "";
}

// A fact's values as the wide table's cell has them.
void JoinValues(std::string& cell, const NamedFact* fact) {
  cell.clear();
  if (fact == nullptr) return;
  for (std::size_t v = 0; v < fact->values.size(); ++v) {
    if (v > 0) cell.append(kJoin.data(), kJoin.size());
    cell += fact->values[v];
  }
}

// A value as --json writes it: a string, or an array of a name's values; null for none.
void AppendJsonValue(std::string& out, const NamedFact* fact) {
  if (fact == nullptr) {
    out += "null";
  } else if (fact->values.size() == 1) {
    AppendJsonString(out, fact->values[0]);
  } else {
    out += '[';
    for (std::size_t v = 0; v < fact->values.size(); ++v) {
      if (v > 0) out += ',';
      AppendJsonString(out, fact->values[v]);
    }
    out += ']';
  }
}

void AppendJsonSide(std::string& out, std::string_view name, const ChangeSide& side) {
  out += ",\"";
  out.append(name.data(), name.size());
  out += " File\":";
  if (side.present) AppendJsonString(out, side.file); else out += "null";
  out += ",\"";
  out.append(name.data(), name.size());
  out += " Report Time\":";
  if (side.present) AppendJsonString(out, side.time); else out += "null";
}

}  // namespace

void ChangeTable::AppendHeader() {
  headerWritten_ = true;
  if (json_) return;
  buffer_ += kUtf8Bom;
  buffer_ += "Machine,Change,Fact,Before,After,Before (bytes),After (bytes),"
             "Before File,Before Report Time,After File,After Report Time\r\n";
}

void ChangeTable::AppendRow(std::string_view machine, Change change, const FactChange* fact,
                            const ChangeSide& before, const ChangeSide& after) {
  AppendCsvField(buffer_, machine, guard_);
  buffer_ += ',';
  buffer_ += NameOf(fact != nullptr ? fact->change : change);
  buffer_ += ',';
  const NamedFact* was = fact != nullptr ? fact->before : nullptr;
  const NamedFact* is = fact != nullptr ? fact->after : nullptr;
  if (fact != nullptr) AppendCsvField(buffer_, (was != nullptr ? was : is)->name, guard_);
  for (const NamedFact* side : {was, is}) {
    buffer_ += ',';
    JoinValues(cell_, side);
    AppendCsvField(buffer_, cell_, guard_);
  }
  for (const NamedFact* side : {was, is}) {
    buffer_ += ',';
    // A number this program wrote: no apostrophe, even before a minus sign.
    if (side != nullptr && side->hasBytes) buffer_ += std::to_string(side->bytes);
  }
  for (const ChangeSide* side : {&before, &after}) {
    buffer_ += ',';
    if (side->present) AppendCsvField(buffer_, side->file, guard_);
    buffer_ += ',';
    if (side->present) AppendCsvField(buffer_, side->time, guard_);
  }
  buffer_ += "\r\n";
}

void ChangeTable::AppendObject(std::string_view machine, Change change, const ChangeSide& before,
                               const ChangeSide& after, const std::vector<FactChange>& facts) {
  buffer_ += "{\"Machine\":";
  AppendJsonString(buffer_, machine);
  buffer_ += ",\"Change\":\"";
  buffer_ += NameOf(change);
  buffer_ += '"';
  AppendJsonSide(buffer_, "Before", before);
  AppendJsonSide(buffer_, "After", after);
  buffer_ += ",\"Facts\":[";
  for (std::size_t f = 0; f < facts.size(); ++f) {
    const FactChange& fact = facts[f];
    if (f > 0) buffer_ += ',';
    buffer_ += "{\"Fact\":";
    AppendJsonString(buffer_, (fact.before != nullptr ? fact.before : fact.after)->name);
    buffer_ += ",\"Change\":\"";
    buffer_ += NameOf(fact.change);
    buffer_ += "\",\"Before\":";
    AppendJsonValue(buffer_, fact.before);
    buffer_ += ",\"After\":";
    AppendJsonValue(buffer_, fact.after);
    if (fact.before != nullptr && fact.before->hasBytes) {
      buffer_ += ",\"Before (bytes)\":" + std::to_string(fact.before->bytes);
    }
    if (fact.after != nullptr && fact.after->hasBytes) {
      buffer_ += ",\"After (bytes)\":" + std::to_string(fact.after->bytes);
    }
    buffer_ += '}';
  }
  buffer_ += "]}\n";
}

bool ChangeTable::AddChanges(std::string_view machine, Change change, const ChangeSide& before,
                             const ChangeSide& after, const std::vector<FactChange>& facts) {
  if (!headerWritten_) AppendHeader();
  if (json_) {
    AppendObject(machine, change, before, after, facts);
  } else if (change != Change::Changed) {
    AppendRow(machine, change, nullptr, before, after);
  } else {
    for (const FactChange& fact : facts) AppendRow(machine, change, &fact, before, after);
  }
  return Flush(false);
}

bool ChangeTable::Flush(bool always) {
  if (buffer_.empty() || (!always && buffer_.size() < kFlushBytes)) return true;
  const bool ok = out_.Write(buffer_);
  buffer_.clear();
  return ok;
}

bool ChangeTable::Finish() {
  if (!headerWritten_) AppendHeader();
  return Flush(true);
}

}  // namespace merge
