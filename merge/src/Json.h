// JSON Lines (--json): one JSON object per report, one a line.
//
// For jq, log pipelines and search engines. Each object holds File, Machine and Report Time as the tables have them, then each
// fact under its name ("Disk/C:/Bytes Free": the long table's Category, Block or Key, and
// Label): its value as a string, or an array of its values in report order where the report
// gives the name more than once (a drive's Volume Flags, a host's Address List). A size has its
// bytes beside it, as a number, under the name the wide table's --bytes gives it
// ("Disk/C:/Bytes Free (bytes)"). Written as each report is read: one report in memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Report.h"
#include "TextOut.h"

namespace merge {

// Appends text as a JSON string (quotes included): the quote, the backslash, every control
// character and every format character (Shown.h) escaped. The text is UTF-8 (the reports are converted to it), so the string is
// valid JSON whatever the report held.
void AppendJsonString(std::string& out, std::string_view text);

class JsonLines : private FactSink {
 public:
  explicit JsonLines(TextOut& out) : out_(out) {}

  // Reads one report and writes its line. Returns false, writing nothing, when the text is not
  // a whole report (error filled) or when out refused a write (error.line 0).
  bool AddReport(std::string_view file, std::string_view time, std::string_view text, ReportError& error);
  // Hands on what is left; false when out refused it.
  bool Finish();

 private:
  void OnFact(const Fact& fact) override;

  struct Entry {
    std::string name;
    std::vector<std::string> values;
    bool hasBytes = false;
    std::int64_t bytes = 0;
  };

  TextOut& out_;
  ReportReader reader_;
  std::vector<Entry> entries_;                      // this report's names, in report order
  std::size_t used_ = 0;                            // entries_ in use (the rest keep their room)
  std::unordered_map<std::string, std::size_t> at_;  // name -> entry
  std::string machine_;
  std::string buffer_;
};

}  // namespace merge
