#include "Report.h"

#include <cstring>

namespace merge {

namespace {

const char* const kCategories[] = {"General", "BIOS", "Socket", "Environment", "Disk",
                                   "Miscellaneous"};
const std::string_view kSeparator =
    "---------------------------------------------------------------------";  // 69 hyphens

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool EndsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

std::string_view TrimTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Splits report text into lines that end with CR LF, checking each one.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  enum class Result { Line, End, Bad };

  Result Next(std::string_view& line, ReportError& error) {
    if (pos_ == text_.size()) return Result::End;
    ++number_;
    const std::size_t rest = text_.size() - pos_;
    const std::size_t scan = rest < kMaxLineBytes + 2 ? rest : kMaxLineBytes + 2;
    const char* start = text_.data() + pos_;
    const char* lf = static_cast<const char*>(std::memchr(start, '\n', scan));
    if (lf == nullptr) {
      return Fail(error, scan < rest ? "line longer than 16 KiB"
                                     : "last line has no CR LF: the file is cut short");
    }
    const std::size_t length = static_cast<std::size_t>(lf - start);
    if (length == 0 || start[length - 1] != '\r') return Fail(error, "line ends in LF without CR");
    line = std::string_view(start, length - 1);
    if (line.find('\r') != std::string_view::npos) return Fail(error, "CR without LF inside a line");
    if (line.find('\0') != std::string_view::npos) return Fail(error, "NUL byte in a line");
    pos_ += length + 1;
    return Result::Line;
  }

  bool AtEnd() const { return pos_ == text_.size(); }
  std::size_t Number() const { return number_; }
  // The text that follows the last line read.
  std::string_view Rest() const { return text_.substr(pos_); }

  Result Fail(ReportError& error, const std::string& message) const {
    error.line = number_;
    error.message = message;
    return Result::Bad;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

// Names the facts of one category and sends them on.
class CategoryState {
 public:
  CategoryState(const char* category, FactSink& sink) : category_(category), sink_(sink) {}

  bool InBlock() const { return inBlock_; }

  void StartBlock(std::string_view block) {
    prefix_.assign(category_);
    prefix_ += '/';
    prefix_.append(block.data(), block.size());
    inBlock_ = true;
    inSubHeading_ = false;
  }

  void EndSubHeading() { inSubHeading_ = false; }
  void StartSubHeading(std::string_view name) {
    subHeading_.assign(name.data(), name.size());
    inSubHeading_ = true;
  }
  bool InSubHeading() const { return inSubHeading_; }

  void BlockFact(std::string_view value) { sink_.OnFact(prefix_, value); }

  void Fact(std::string_view label, std::string_view value) {
    name_.assign(prefix_);
    name_ += '/';
    name_.append(label.data(), label.size());
    sink_.OnFact(name_, value);
  }

  void SubHeadingFact(std::string_view value) { Fact(subHeading_, value); }

 private:
  const char* category_;
  FactSink& sink_;
  std::string prefix_;  // "Category/Block"
  std::string name_;
  std::string subHeading_;
  bool inBlock_ = false;
  bool inSubHeading_ = false;
};

// Splits a fact text into label and value; false when the text has no label.
bool SplitLabel(std::string_view text, std::string_view& label, std::string_view& value) {
  const std::size_t colon = text.find(": ");
  if (colon != std::string_view::npos) {
    label = text.substr(0, colon);
    if (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    value = text.substr(colon + 2);
    return !label.empty();
  }
  // The disk size lines carry their label without a colon.
  static const std::string_view kSizeLabels[] = {"Bytes Total", "Bytes Used", "Bytes Free",
                                                 "Bytes Quota"};
  for (std::string_view size : kSizeLabels) {
    if (StartsWith(text, size) && text.size() > size.size() && text[size.size()] == ' ') {
      label = size;
      value = text.substr(size.size() + 1);
      return true;
    }
  }
  return false;
}

// A header line that starts a block: "- Name :", "-Drive: X", "-Local Host X Info :". Returns
// false when the line names no block (a failure message written with a leading "- ").
bool StartBlock(std::string_view line, CategoryState& state, std::string_view& varying) {
  std::string_view text = line.substr(1);
  if (StartsWith(text, " ")) text.remove_prefix(1);
  varying = {};
  struct Varying { std::string_view block, before, after; };
  static const Varying kVarying[] = {
      {"Drive", "Drive: ", ""},
      {"Local Host", "Local Host ", " Info :"},
      {"Local Machine", "Local Machine ", " Info :"},
  };
  for (const Varying& v : kVarying) {
    if (StartsWith(text, v.before) && text.size() >= v.before.size() + v.after.size() &&
        EndsWith(text, v.after)) {
      varying = text.substr(v.before.size(), text.size() - v.before.size() - v.after.size());
      state.StartBlock(v.block);
      return true;
    }
  }
  std::string_view name = TrimTrailingBlanks(text);
  if (name.empty() || name.back() != ':') return false;
  name.remove_suffix(1);
  state.StartBlock(TrimTrailingBlanks(name));
  return true;
}

// A line that begins with one or two tabs.
void FactLine(std::string_view line, CategoryState& state) {
  const bool second = line.size() > 1 && line[1] == '\t';
  std::string_view body = line.substr(second ? 2 : 1);
  if (StartsWith(body, " ")) body.remove_prefix(1);
  std::string_view label, value;
  if (SplitLabel(body, label, value)) {
    if (!second) state.EndSubHeading();
    state.Fact(label, value);
    return;
  }
  if (second) {
    if (state.InSubHeading()) {
      state.SubHeadingFact(body);
    } else {
      state.BlockFact(body);
    }
    return;
  }
  const std::string_view trimmed = TrimTrailingBlanks(body);
  if (!trimmed.empty() && trimmed.back() == ':') {
    state.StartSubHeading(TrimTrailingBlanks(trimmed.substr(0, trimmed.size() - 1)));
  } else if (trimmed == "Address List") {
    state.StartSubHeading(trimmed);
  } else {
    state.EndSubHeading();
    state.BlockFact(body);
  }
}

}  // namespace

bool ParseReport(std::string_view text, FactSink& sink, ReportError& error) {
  LineReader reader(text);
  std::string_view line;
  using Result = LineReader::Result;

  const auto cutShort = [&](const std::string& where) {
    error.line = reader.Number() + 1;
    error.message = "the file ends " + where + ": it is cut short";
    return false;
  };

  switch (reader.Next(line, error)) {
    case Result::Bad: return false;
    case Result::End:
      error.line = 1;
      error.message = "empty file: not a Corvale report";
      return false;
    case Result::Line: break;
  }
  if (line != kSeparator) {
    error.line = 1;
    error.message = "no separator line: not a Corvale report";
    return false;
  }

  for (const char* category : kCategories) {
    const std::string header = std::string("[") + category + " Information]";
    Result r = reader.Next(line, error);
    if (r == Result::Bad) return false;
    if (r == Result::End) return cutShort("before " + header);
    if (line != header) {
      error.line = reader.Number();
      error.message = "expected " + header;
      return false;
    }
    r = reader.Next(line, error);
    if (r == Result::Bad) return false;
    if (r == Result::End) return cutShort("inside " + header);
    if (!line.empty()) {
      error.line = reader.Number();
      error.message = "expected an empty line after " + header;
      return false;
    }

    CategoryState state(category, sink);
    for (;;) {
      r = reader.Next(line, error);
      if (r == Result::Bad) return false;
      if (r == Result::End) return cutShort("inside " + header);
      if (line == kSeparator) break;
      if (line.empty()) {
        state.EndSubHeading();
        continue;
      }
      if (line[0] == '-') {
        std::string_view varying;
        if (StartBlock(line, state, varying)) {
          if (!varying.empty()) state.BlockFact(varying);
          continue;
        }
      }
      if (!state.InBlock()) {
        error.line = reader.Number();
        error.message = "line outside any block of " + header;
        return false;
      }
      if (line[0] == '\t') {
        FactLine(line, state);
      } else {
        state.Fact("(message)", line);
      }
    }
  }

  if (!reader.AtEnd()) {
    error.line = reader.Number() + 1;
    error.message = "text after the last separator";
    return false;
  }
  return true;
}

}  // namespace merge
