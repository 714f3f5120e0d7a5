// The report reader: lines, category and block headers, facts, their names, and the bounds.
#include "Report.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "Formula.h"

namespace merge {

namespace {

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

// Appends a block or a label to a name: a "/" in it is written "\/" and a backslash "\\", so
// neither is taken for the "/" that joins the name's parts.
void AppendPart(std::string& name, std::string_view part) {
  for (char c : part) {
    if (c == '/' || c == '\\') name += '\\';
    name += c;
  }
}

bool IsDriveKey(std::string_view text) {
  return text.size() == 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] == ':';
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
      if (scan < rest) return Fail(error, "line longer than 16 KiB", true);
      return Fail(error, "last line has no CR LF: the file is cut short");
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

  Result Fail(ReportError& error, const std::string& message, bool bound = false) const {
    error.line = number_;
    error.message = message;
    error.bound = bound;
    return Result::Bad;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t number_ = 0;
};

// Names the facts of one category, checks what the report may hold, and sends them on.
class CategoryState {
 public:
  CategoryState(std::string_view category, FactSink& sink, ReportReader::Uses& uses)
      : category_(category), sink_(sink), uses_(uses), prefix_(uses.text[0]), block_(uses.text[1]),
        key_(uses.text[2]), name_(uses.text[3]), subHeading_(uses.text[4]), why_(uses.text[5]) {}

  bool InBlock() const { return inBlock_; }
  const std::string& Why() const { return why_; }
  bool Bound() const { return bound_; }

  // key: the drive letter and colon of a drive block, else empty.
  bool StartBlock(std::string_view block, std::string_view key) {
    prefix_.assign(category_);
    prefix_ += '/';
    if (key.empty()) {
      // Only a drive block is named by its key.
      if (IsDriveKey(block)) prefix_ += '\\';
      AppendPart(prefix_, block);
    } else {
      prefix_.append(key.data(), key.size());
    }
    if (prefix_.size() > kMaxNameBytes) return TooMuch("a block name longer than 1,024 bytes");
    block_.assign(block.data(), block.size());
    key_.assign(key.data(), key.size());
    inBlock_ = true;
    inSubHeading_ = false;
    ReportReader::Uses::Name& use = uses_.Find(prefix_);
    if (use.blockReport == uses_.report) {
      why_ = key.empty() ? "block " + prefix_ + " comes twice: not a Corvale report"
                         : "drive " + key_ + " comes twice: not a Corvale report";
      return false;
    }
    use.blockReport = uses_.report;
    return true;
  }

  void EndSubHeading() { inSubHeading_ = false; }
  void StartSubHeading(std::string_view name) {
    subHeading_.assign(name.data(), name.size());
    inSubHeading_ = true;
  }
  bool InSubHeading() const { return inSubHeading_; }

  bool BlockFact(std::string_view value) { return Fact({}, value); }
  bool SubHeadingFact(std::string_view value) { return Fact(subHeading_, value); }

  bool Fact(std::string_view label, std::string_view value) {
    name_.assign(prefix_);
    if (!label.empty()) {
      name_ += '/';
      AppendPart(name_, label);
    }
    if (name_.size() > kMaxNameBytes) return TooMuch("a fact name longer than 1,024 bytes");
    if (++uses_.facts > kMaxFacts) return TooMuch("more than 32,768 facts");
    if (label == kMachineName && block_ == kWindowsNetwork && category_ == kGeneral &&
        Utf16Units(value) > kMaxMachineNameChars) {
      return TooMuch("a Machine Name longer than 255 characters");
    }
    uses_.namesBytes += name_.size();
    if (uses_.namesBytes > kMaxNamesBytes) return TooMuch("names of more than 2 MiB in all");
    ReportReader::Uses::Name& use = uses_.Find(name_);
    if (use.report != uses_.report) {
      use.report = uses_.report;
      use.seq = 0;
      use.units = 0;
      // The cell as the guarded wide table writes it (its apostrophes and escapes) counts.
      use.units += GuardedUnits(value);
    } else {
      use.units += kJoin.size() + GuardedUnits(value, false);
    }
    if (use.units > kMaxCellUnits) {
      return TooMuch("the cell " + name_ + " would hold more than 32,767 characters");
    }
    ++use.seq;
    sink_.OnFact({category_, block_, key_, label, value, name_, use.seq, &use.column});
    return true;
  }

 private:
  bool TooMuch(const std::string& what) {
    why_ = what + ": more than a report may hold";
    bound_ = true;
    return false;
  }

  std::string_view category_;
  FactSink& sink_;
  ReportReader::Uses& uses_;
  // The reader's own strings, which keep their room from one category and report to the next.
  std::string& prefix_;  // "Category/Block", "Disk/C:"
  std::string& block_;
  std::string& key_;
  std::string& name_;
  std::string& subHeading_;
  std::string& why_;
  bool inBlock_ = false;
  bool inSubHeading_ = false;
  bool bound_ = false;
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
  for (std::string_view size : kDriveSizeLabels) {
    if (StartsWith(text, size) && text.size() > size.size() && text[size.size()] == ' ') {
      label = size;
      value = text.substr(size.size() + 1);
      return true;
    }
  }
  return false;
}

// The header lines whose block carries a varying part.
enum class HeaderKind { None, Plain, Drive, Host };

// Reads a header line that starts a block: "- Name :", "-Drive: X", "-Local Host X Info :".
// Returns None when the line names no block (a failure message written with a leading "- ").
HeaderKind ReadHeader(std::string_view line, std::string_view& block, std::string_view& varying) {
  std::string_view text = line.substr(1);
  if (StartsWith(text, " ")) text.remove_prefix(1);
  varying = {};
  struct Varying { std::string_view block, before, after; HeaderKind kind; };
  static const Varying kVarying[] = {
      {kDrive, "Drive: ", "", HeaderKind::Drive},
      {kLocalHost, "Local Host ", " Info :", HeaderKind::Host},
      {kLocalMachine, "Local Machine ", " Info :", HeaderKind::Host},
  };
  for (const Varying& v : kVarying) {
    if (StartsWith(text, v.before) && text.size() >= v.before.size() + v.after.size() &&
        EndsWith(text, v.after)) {
      varying = text.substr(v.before.size(), text.size() - v.before.size() - v.after.size());
      block = v.block;
      return v.kind;
    }
  }
  std::string_view name = TrimTrailingBlanks(text);
  if (name.empty() || name.back() != ':') return HeaderKind::None;
  name.remove_suffix(1);
  block = TrimTrailingBlanks(name);
  return HeaderKind::Plain;
}

// Splits a drive line's varying part, "C:\ (Fixed Disk)" or "M:\", into its key "C:" and its
// type; false when it is not a drive letter from A to Z in Corvale's form.
bool SplitDrive(std::string_view varying, std::string_view& key, std::string_view& type,
                std::string& why) {
  if (varying.size() < 3 || varying[1] != ':' || varying[2] != '\\') {
    why = "drive line without a drive letter: not a Corvale report";
    return false;
  }
  if (varying[0] < 'A' || varying[0] > 'Z') {
    why = "drive letter outside A to Z: not a Corvale report";
    return false;
  }
  key = varying.substr(0, 2);
  type = varying.substr(3);
  if (type.empty()) return true;
  if (StartsWith(type, " (") && EndsWith(type, ")")) {
    type = type.substr(2, type.size() - 3);
    return true;
  }
  why = "drive line with text after the letter that is not a drive type: not a Corvale report";
  return false;
}

// A line that begins with one or two tabs.
bool FactLine(std::string_view line, CategoryState& state) {
  const bool second = line.size() > 1 && line[1] == '\t';
  std::string_view body = line.substr(second ? 2 : 1);
  if (StartsWith(body, " ")) body.remove_prefix(1);
  std::string_view label, value;
  if (SplitLabel(body, label, value)) {
    if (!second) state.EndSubHeading();
    return state.Fact(label, value);
  }
  if (second) {
    return state.InSubHeading() ? state.SubHeadingFact(body) : state.BlockFact(body);
  }
  const std::string_view trimmed = TrimTrailingBlanks(body);
  if (!trimmed.empty() && trimmed.back() == ':') {
    state.StartSubHeading(TrimTrailingBlanks(trimmed.substr(0, trimmed.size() - 1)));
  } else if (trimmed == kAddressList) {
    state.StartSubHeading(trimmed);
  } else {
    state.EndSubHeading();
    return state.BlockFact(body);
  }
  return true;
}

// A block's header line; false with why when the report may not hold it.
bool HeaderLine(HeaderKind kind, std::string_view block, std::string_view varying,
                CategoryState& state, ReportReader::Uses& uses, std::string& why, bool& bound) {
  std::string_view key, own = varying;
  if (kind == HeaderKind::Drive) {
    if (++uses.drives > kMaxDriveBlocks) {
      why = "more than 26 drive blocks: more than a report may hold";
      bound = true;
      return false;
    }
    if (!SplitDrive(varying, key, own, why)) return false;
  }
  if (!state.StartBlock(block, key)) {
    why = state.Why();
    bound = state.Bound();
    return false;
  }
  // A drive's own fact is its type, empty when the type did not come in time; a host block's
  // is the host name, left out when the name is empty.
  if (kind == HeaderKind::Drive || (kind == HeaderKind::Host && !own.empty())) {
    if (!state.BlockFact(own)) {
      why = state.Why();
      bound = state.Bound();
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsCorvaleFact(const Fact& fact) {
  // Only a drive block has a key, and a plain block named "Drive" is not one.
  if ((fact.block == kDrive) != !fact.key.empty()) return false;
  for (const KnownBlock& b : kKnownBlocks) {
    if (b.category != fact.category || b.block != fact.block) continue;
    if (fact.label == kMessage) return true;
    return std::find(b.labels.begin(), b.labels.end(), fact.label) != b.labels.end();
  }
  return false;
}

std::string NotAReportBecause(std::string_view raw) {
  const std::string_view first = raw.substr(0, kSeparator.size() + 2);
  if (std::string(kSeparator).append("\r\n").compare(0, first.size(), first) == 0) return "";
  const auto byte = [&](std::size_t i) { return i < raw.size() ? static_cast<unsigned char>(raw[i]) : 0x100u; };
  if (raw.size() == 1) return "a file of one byte";
  if ((byte(0) == 0xFF && byte(1) == 0xFE) || (byte(0) == 0xFE && byte(1) == 0xFF) || byte(0) == 0 || byte(1) == 0) {
    return "UTF-16 text, which Corvale never writes";
  }
  if (raw.find_first_not_of("\r\n") == std::string_view::npos) return "nothing but line ends";
  return "its first line is not a report's separator line";
}

bool IsNoName(std::string_view machine) {
  return machine.find_first_not_of(" \t") == std::string_view::npos;
}

std::size_t Utf16Units(std::string_view text) {
  std::size_t units = 0;
  for (char c : text) {
    const unsigned char b = static_cast<unsigned char>(c);
    if ((b & 0xC0) != 0x80) ++units;  // a character's first byte
    if (b >= 0xF0) ++units;           // beyond U+FFFF: a surrogate pair
  }
  return units;
}

bool ReportReader::Read(std::string_view text, FactSink& sink, ReportError& error) {
  // A fleet of reports that all name different things would grow the list of names without
  // end; it is only scratch space.
  if (uses_.names.size() > 65536 || uses_.keptBytes > 8 * kMaxNamesBytes || ++uses_.report == 0) {
    uses_.names.clear();
    uses_.order.clear();
    uses_.keptBytes = 0;
    uses_.report = 1;
  }
  uses_.step = 0;
  uses_.drives = 0;
  uses_.facts = 0;
  uses_.namesBytes = 0;
  error.bound = false;

  LineReader reader(text);
  std::string_view line;
  using Result = LineReader::Result;

  const auto cutShort = [&](const std::string& where) {
    error.line = reader.Number() + 1;
    error.message = "the file ends " + where + ": it is cut short";
    return false;
  };
  const auto refuse = [&](const std::string& why, bool bound = false) {
    error.line = reader.Number();
    error.message = why;
    error.bound = bound;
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
  if (line != kSeparator) return refuse("no separator line: not a Corvale report");

  static const std::vector<std::string> kHeaders = [] {
    std::vector<std::string> headers;
    for (std::string_view category : kCategories) headers.push_back(std::string("[").append(category) + " Information]");
    return headers;
  }();
  for (std::size_t c = 0; c < std::size(kCategories); ++c) {
    const std::string_view category = kCategories[c];
    const std::string& header = kHeaders[c];
    Result r = reader.Next(line, error);
    if (r == Result::Bad) return false;
    if (r == Result::End) return cutShort("before " + header);
    if (line != header) return refuse("expected " + header);
    r = reader.Next(line, error);
    if (r == Result::Bad) return false;
    if (r == Result::End) return cutShort("inside " + header);
    if (!line.empty()) return refuse("expected an empty line after " + header);

    CategoryState state(category, sink, uses_);
    std::string why;
    bool bound = false;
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
        std::string_view block, varying;
        const HeaderKind kind = ReadHeader(line, block, varying);
        if (kind != HeaderKind::None) {
          if (!HeaderLine(kind, block, varying, state, uses_, why, bound)) return refuse(why, bound);
          continue;
        }
      }
      if (!state.InBlock()) return refuse("line outside any block of " + header);
      const bool ok = line[0] == '\t' ? FactLine(line, state) : state.Fact(kMessage, line);
      if (!ok) return refuse(state.Why(), state.Bound());
    }
  }

  if (!reader.AtEnd()) {
    error.line = reader.Number() + 1;
    error.message = "text after the last separator";
    return false;
  }
  return true;
}

bool ParseReport(std::string_view text, FactSink& sink, ReportError& error) {
  ReportReader reader;
  return reader.Read(text, sink, error);
}

}  // namespace merge
