// Reads one Corvale report (already converted to UTF-8) and hands out its facts in report order.
//
// A fact has a category, a block, a key, a label and a value:
//  - Category: the name in the category header, "General" for "[General Information]".
//  - Block: the name in the block's header line, without the leading "- " or "-" and the
//    trailing " :" ("- Processor :" is the block "Processor"). Drive and host headers carry a
//    varying part: "-Drive: C:\ (Fixed Disk)" is the block "Drive" with the key "C:" and the
//    block's own fact "Fixed Disk"; "-Local Host localhost Info :" is the block "Local Host"
//    and "-Local Machine vm Info :" the block "Local Machine", their own facts the host names.
//  - Key: the drive letter and colon of a drive block ("C:"), empty for every other block.
//  - Label: on a fact line (one or two tabs and a blank, then the text), the text before the
//    first ": ", less one blank before the colon ("Processor Name : x", "Used Memory: x"); the
//    value is everything after that ": ", trailing blanks included. "Bytes Total", "Bytes Used",
//    "Bytes Free" and "Bytes Quota" are labels followed by a blank instead of a colon.
//  - A fact line with no label: under a sub-heading (a first-level line that ends with ":",
//    or "Address List") it is labelled with the sub-heading ("Volume Flags", "Address List");
//    otherwise it is the block's own fact, with an empty label ("General/OS Version",
//    "Environment/Boot Type"). Its value is the whole text.
//  - A line of the block that is neither a fact line nor a block header (the error lines such as
//    "Volume Information Error", and "- GetHostByName() failed.") has the label "(message)",
//    its value the whole line.
// Sub-headings themselves are not facts.
//
// The fact's name is "Category/Block/Label" (without "/Label" for the block's own fact), the
// block being the key in drive blocks: "Disk/C:", "Disk/C:/Bytes Free". A name comes more than
// once only inside one block (the flag lines of a drive, the addresses of a host): each block
// may appear once in a report, each drive letter once. No text of a report can make the name of
// another block's fact: a "/" inside a block or label is written "\/" and a backslash "\\",
// and a plain block named like a drive key ("- C: :") gets a backslash before it ("Disk/\C:").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Labels.h"

namespace merge {

// Longest line (in UTF-8 bytes) and largest file taken as a report. Corvale's own lines are
// shorter than 1024 characters and its reports a few tens of kilobytes.
constexpr std::size_t kMaxLineBytes = 16 * 1024;
constexpr std::size_t kMaxReportBytes = 4 * 1024 * 1024;
// A spreadsheet's cell holds 32,767 characters (UTF-16 units); one drive block per letter.
constexpr std::size_t kMaxCellUnits = 32767;
constexpr std::size_t kMaxDriveBlocks = 26;
// What one report may make the program hold, whatever it is: Corvale writes about a hundred
// facts with names of a few dozen bytes. The long table keeps a report's rows until it is whole
// (every fact repeats its names there), so these bound its memory along with the file's size.
constexpr std::size_t kMaxFacts = 32768;
constexpr std::size_t kMaxNameBytes = 1024;               // one fact's name
constexpr std::size_t kMaxNamesBytes = 2 * 1024 * 1024;   // the names of all its facts

// Joins the values of a name that comes more than once in a block, in the wide table's cell.
constexpr std::string_view kJoin = " | ";

struct Fact {
  std::string_view category, block, key, label, value;
  std::string_view name;  // "Disk/C:/Bytes Free"
  std::uint32_t seq;      // 1 for the name's first value in the report, then 2, 3, ...
  // A number the sink may keep with the name from one report to the next (the wide table keeps
  // its column there); -1 at first. It may be forgotten at any report's start.
  int* note;
};

// Whether the fact is the report's Machine Name, "General/Windows Network/Machine Name": no
// other category, block and label make that name.
inline bool IsMachineName(const Fact& fact) {
  return fact.label == kMachineName && fact.block == kWindowsNetwork && fact.category == kGeneral;
}

class FactSink {
 public:
  virtual ~FactSink() = default;
  virtual void OnFact(const Fact& fact) = 0;
};

struct ReportError {
  std::size_t line = 0;  // counted from 1; the line where reading failed
  std::string message;
  bool bound = false;    // the report holds more than one report may (refused, not skipped)
};

// How many UTF-16 units the UTF-8 text takes, as a spreadsheet counts a cell's characters.
std::size_t Utf16Units(std::string_view text);

// Reads reports one after another; keeps its scratch space between them.
class ReportReader {
 public:
  // Returns true when text is a whole report. Otherwise returns false with error filled; the
  // sink may already have received the facts before the failing line.
  bool Read(std::string_view text, FactSink& sink, ReportError& error);

  // What the report read so far has used: its names, its blocks, its drives.
  struct Uses {
    // Kept from report to report (an entry counts only when its report is the current one),
    // so a fleet of reports with the same names costs no allocation after the first.
    struct Name {
      std::uint32_t report = 0, seq = 0;
      std::size_t units = 0;           // the length of the name's cell, its values joined
      std::uint32_t blockReport = 0;   // the report in which the block of this name began
      int column = -1;                 // the sink's note
    };
    std::unordered_map<std::string, Name> names;
    // The entries in the order the last reports named them. A fleet's reports name their facts
    // in the same order, so the entry found at this step then is tried before the hash.
    std::vector<std::pair<const std::string, Name>*> order;
    std::size_t step = 0;
    Name& Find(const std::string& key) {
      if (step < order.size()) {
        if (order[step]->first == key) return order[step++]->second;
        order.resize(step);
      }
      const auto placed = names.try_emplace(key);
      if (placed.second) keptBytes += key.size();
      auto& entry = *placed.first;
      order.push_back(&entry);
      ++step;
      return entry.second;
    }
    std::uint32_t report = 0;
    std::size_t drives = 0;
    std::size_t facts = 0, namesBytes = 0;  // of the report being read
    std::size_t keptBytes = 0;              // the names kept in the map, for its bound
    std::string text[6];  // the names of a fact being made, kept to save their allocations
  };

 private:
  Uses uses_;
};

// Whether Corvale writes this fact: its category, block and label are among those Corvale's
// sections write (a drive's facts under any letter, a host block under either of its names),
// or it is the error line ("(message)") of such a block. Anything else came from a hand
// that was not Corvale's, which can invent as many labels as it likes.
bool IsCorvaleFact(const Fact& fact);

// The longest Machine Name a report may give: Windows allows 63 characters for a DNS name and
// 15 for NetBIOS; 255 keeps to the safe side of both, and bounds what a name costs.
constexpr std::size_t kMaxMachineNameChars = 255;

// What a file that does not begin as a report begins (its first line is not the separator
// line) looks like, for the message that sets it aside; empty when it begins as a report does
// (or as one cut short within its first line does).
std::string NotAReportBecause(std::string_view raw);

// Whether a Machine Name is no name: empty or nothing but blanks.
bool IsNoName(std::string_view machine);

// One report with a reader of its own.
bool ParseReport(std::string_view text, FactSink& sink, ReportError& error);

}  // namespace merge
