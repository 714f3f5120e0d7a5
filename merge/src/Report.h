// Reads one Corvale report (already converted to UTF-8) and hands out its facts in report order.
//
// A fact is a name and a value. The name is "Category/Block/Label":
//  - Category: the name in the category header, "General" for "[General Information]".
//  - Block: the name in the block's header line, without the leading "- " or "-" and the
//    trailing " :" ("- Processor :" is the block "Processor"). Drive and host headers carry a
//    varying part: "-Drive: C:\ (Fixed Disk)" is the block "Drive", "-Local Host localhost Info :"
//    the block "Local Host", "-Local Machine vm Info :" the block "Local Machine"; the varying
//    part is the block's own fact, named "Category/Block" ("Disk/Drive" = "C:\ (Fixed Disk)").
//  - Label: on a fact line (one or two tabs and a blank, then the text), the text before the
//    first ": ", less one blank before the colon ("Processor Name : x", "Used Memory: x"); the
//    value is everything after that ": ", trailing blanks included. "Bytes Total", "Bytes Used",
//    "Bytes Free" and "Bytes Quota" are labels followed by a blank instead of a colon.
//  - A fact line with no label: under a sub-heading (a first-level line that ends with ":",
//    or "Address List") it is named after the sub-heading ("Disk/Drive/Volume Flags",
//    "Socket/Local Machine/Address List"); otherwise it is the block's own fact
//    ("General/OS Version", "Environment/Boot Type"). Its value is the whole text.
//  - A line of the block that is neither a fact line nor a block header (the error lines such as
//    "Volume Information Error", and "- GetHostByName() failed.") is named
//    "Category/Block/(message)", its value the whole line.
// Sub-headings themselves are not facts. A name may come more than once (repeating blocks,
// lists under a sub-heading); the caller decides how to join the values.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace merge {

// Longest line (in UTF-8 bytes) and largest file taken as a report. Corvale's own lines are
// shorter than 1024 characters and its reports a few tens of kilobytes.
constexpr std::size_t kMaxLineBytes = 16 * 1024;
constexpr std::size_t kMaxReportBytes = 4 * 1024 * 1024;

class FactSink {
 public:
  virtual ~FactSink() = default;
  virtual void OnFact(const std::string& name, std::string_view value) = 0;
};

struct ReportError {
  std::size_t line = 0;  // counted from 1; the line where reading failed
  std::string message;
};

// Returns true when text is a whole report. Otherwise returns false with error filled; the sink
// may already have received the facts before the failing line.
bool ParseReport(std::string_view text, FactSink& sink, ReportError& error);

}  // namespace merge
