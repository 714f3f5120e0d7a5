// ChangeTable: --changes written out, one CSV row per change or one JSON line per machine.
//
// CSV (UTF-8 after the wide table's byte-order mark, CR LF, formula-safe as the wide table
// unless raw: made for spreadsheets, as the wide table is):
//   Machine,Change,Fact,Before,After,Before (bytes),After (bytes),
//   Before File,Before Report Time,After File,After Report Time
// Change is "new" or "gone" for a machine found on one side only (Fact empty), and "changed",
// "new" or "gone" for a fact of a machine found on both. A value given more than once is
// joined by " | " as in the wide table's cell; the bytes are those --bytes gives a size.
// JSON Lines: per machine {"Machine", "Change" ("new", "gone", "changed"), "Before File",
// "Before Report Time", "After File", "After Report Time" (null for a side without the
// machine), "Facts": [{"Fact", "Change", "Before", "After"} ...]}, each value as --json writes
// it (a string, or an array of a name's values), null where a side has no such fact, a size's
// bytes beside it ("Before (bytes)", "After (bytes)").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ChangeSink.h"
#include "ReportFacts.h"
#include "TextOut.h"

namespace merge {

class ChangeTable : public ChangeSink {
 public:
  // guard: as the wide table's cells (AppendCsvField); not for JSON.
  ChangeTable(TextOut& out, bool json, bool guard) : out_(out), json_(json), guard_(guard) {}

  bool AddChanges(std::string_view machine, Change change, const ChangeSide& before,
                  const ChangeSide& after, const std::vector<FactChange>& facts) override;
  // Writes the header where nothing was written yet, then hands on what is left; false when out
  // refused it.
  bool Finish();

 private:
  void AppendRow(std::string_view machine, Change change, const FactChange* fact, const ChangeSide& before,
                 const ChangeSide& after);
  void AppendObject(std::string_view machine, Change change, const ChangeSide& before, const ChangeSide& after,
                    const std::vector<FactChange>& facts);
  void AppendHeader();
  bool Flush(bool always);

  TextOut& out_;
  bool json_, guard_;
  bool headerWritten_ = false;
  std::string buffer_, cell_;
};

}  // namespace merge
