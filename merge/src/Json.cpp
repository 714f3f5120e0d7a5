// JSON Lines: a report's facts as one JSON object on one line (see Json.h).
#include "Json.h"

#include "Shown.h"
#include "Sizes.h"

namespace merge {

namespace {

// Output is handed on in pieces of about this size.
constexpr std::size_t kFlushBytes = 1 << 20;

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  AppendShown(out, text, ShowAs::Json);
  out += '"';
}

void JsonLines::OnFact(const Fact& fact) {
  if (fact.seq == 1 && IsMachineName(fact)) machine_.assign(fact.value.data(), fact.value.size());
  const auto placed = at_.try_emplace(std::string(fact.name), used_);
  if (placed.second) {
    if (used_ == entries_.size()) entries_.emplace_back();
    Entry& entry = entries_[used_++];
    entry.name.assign(fact.name.data(), fact.name.size());
    entry.values.clear();
    entry.hasBytes = SizeInBytes(fact, entry.bytes);
  }
  Entry& entry = entries_[placed.first->second];
  entry.values.emplace_back(fact.value.data(), fact.value.size());
}

bool JsonLines::AddReport(std::string_view file, std::string_view time, std::string_view text,
                          ReportError& error) {
  used_ = 0;
  at_.clear();
  machine_.clear();
  if (!reader_.Read(text, *this, error)) return false;
  buffer_ += "{\"File\":";
  AppendJsonString(buffer_, file);
  buffer_ += ",\"Machine\":";
  AppendJsonString(buffer_, machine_);
  buffer_ += ",\"Report Time\":";
  AppendJsonString(buffer_, time);
  for (std::size_t i = 0; i < used_; ++i) {
    const Entry& entry = entries_[i];
    buffer_ += ',';
    AppendJsonString(buffer_, entry.name);
    buffer_ += ':';
    if (entry.values.size() == 1) {
      AppendJsonString(buffer_, entry.values[0]);
    } else {
      buffer_ += '[';
      for (std::size_t v = 0; v < entry.values.size(); ++v) {
        if (v > 0) buffer_ += ',';
        AppendJsonString(buffer_, entry.values[v]);
      }
      buffer_ += ']';
    }
    // As --bytes: only a cell of one size has its bytes; and never a second key of one name
    // (a report may name a fact "... (bytes)" itself).
    const std::string bytesName = entry.name + " (bytes)";
    if (entry.hasBytes && entry.values.size() == 1 && at_.count(bytesName) == 0) {
      buffer_ += ',';
      AppendJsonString(buffer_, bytesName);
      buffer_ += ':';
      buffer_ += std::to_string(entry.bytes);
    }
  }
  buffer_ += "}\n";
  if (buffer_.size() < kFlushBytes) return true;
  if (!Finish()) {
    error = {};
    return false;
  }
  return true;
}

bool JsonLines::Finish() {
  if (buffer_.empty()) return true;
  const bool ok = out_.Write(buffer_);
  buffer_.clear();
  return ok;
}

}  // namespace merge
