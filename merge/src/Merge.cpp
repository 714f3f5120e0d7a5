// The command's run: the inputs named, then the one output asked for, and the exit code.
//
// The wide table, the long table, JSON Lines and the fleet page are written here; --diff is
// Diff.cpp's, --changes (and the comparison of the page's --since) Changes.cpp's.
#include "Merge.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "Changes.h"
#include "Diff.h"
#include "Inputs.h"
#include "Json.h"
#include "Latest.h"
#include "Merger.h"
#include "Options.h"
#include "Output.h"
#include "Page.h"
#include "Shown.h"
#include "Table.h"

namespace fs = std::filesystem;

namespace merge {

namespace {

// The long table and JSON Lines: rows (a LongTable or JsonLines) written as each report is
// read, in one pass. False when the output failed.
template <typename Rows>
bool WriteAsRead(Merger& merger, const InputList& inputs, Rows& rows) {
  bool written = true;
  merger.Pass([&](std::size_t i, std::int64_t) {
    if (!written) return;
    ReportError error;
    if (rows.AddReport(inputs.File(i), merger.Time(), merger.Text(), error)) {
      merger.Merged(i);
    } else if (error.line == 0) {
      written = false;
    } else {
      merger.NotAReport(i, error);
    }
  });
  return written;
}

// The wide table in two passes, so that its memory holds the columns and one row, whatever
// the number of reports: the first finds the columns, in the reports' order; the second reads
// each report again and writes its row. False when the output failed.
bool WriteWide(Merger& merger, const InputList& inputs, Output& output, const Table::Style& style) {
  // Columns only for what Corvale writes: a report cannot spend the columns the others need.
  Table table(kMaxColumns, true);
  std::string machine;
  merger.Pass([&](std::size_t i, std::int64_t) {
    ReportError error;
    switch (table.AddColumns(merger.Text(), error, machine)) {
      case Table::Added::Yes: break;
      case Table::Added::NotAReport: merger.NotAReport(i, error); break;
      case Table::Added::NotCorvales:
        merger.Leave(i, NotCorvalesWhy(table.NotCorvalesFact()), Fate::Refused);
        break;
      case Table::Added::TooWide:
        merger.Leave(i, "its new columns would take the table past 16,384 columns, more than a "
                        "spreadsheet holds (--long writes one row per fact instead)",
                     Fate::Refused);
        break;
    }
  });
  if (merger.Count(Fate::Pending) == 0) return true;
  std::string buffer;
  table.AppendHeader(buffer, style);
  bool written = true;
  merger.Pass([&](std::size_t i, std::int64_t) {
    if (!written) return;
    ReportError error;
    switch (table.AppendRow(buffer, inputs.File(i), merger.Time(), merger.Text(), style, error)) {
      case Table::Row::Written: merger.Merged(i); break;
      case Table::Row::NotAReport:
      case Table::Row::NewColumn: merger.Leave(i, "changed while the table was made", Fate::Skipped); break;
    }
    if (buffer.size() >= (1 << 20)) {
      written = output.Text().Write(buffer);
      buffer.clear();
    }
  });
  return written && output.Text().Write(buffer);
}

// Lists on the page each Machine Name that more than one file gives, with the names that show as
// it does (AsItLooks: "\u202E240-CP" beside "PC-042"), which --latest keeps apart.
void ListSharedNames(const Machines& machines, const InputList& inputs, FleetPage& page) {
  using Machine = const Machines::value_type*;
  std::unordered_map<std::string, std::vector<Machine>> alike;  // by how the names look
  for (const auto& entry : machines) {
    if (HasFormatChars(entry.first)) alike[AsItLooks(entry.first)].push_back(&entry);
  }
  for (auto& [looks, group] : alike) {
    const auto plain = machines.find(looks);
    if (plain != machines.end()) group.insert(group.begin(), &*plain);
  }
  const auto list = [&](const std::vector<Machine>& group) {
    SharedName shared;
    const MachineReports* newest = nullptr;
    std::vector<std::size_t> others;
    for (Machine m : group) {
      shared.machines.push_back(m->first);
      shared.files += m->second.count;
      if (newest == nullptr || m->second.newestTime > newest->newestTime ||
          (m->second.newestTime == newest->newestTime && m->second.newest > newest->newest)) {
        newest = &m->second;
      }
      others.push_back(m->second.first);
      others.push_back(m->second.last);
    }
    if (shared.files < 2) return;
    shared.newest = inputs.File(newest->newest);
    shared.newestTime = newest->newestTime;
    // The first and the last in path order are two files, one of them perhaps the newest.
    std::sort(others.begin(), others.end());
    others.erase(std::unique(others.begin(), others.end()), others.end());
    others.erase(std::remove(others.begin(), others.end(), newest->newest), others.end());
    if (others.size() > 2) others.erase(others.begin() + 1, others.end() - 1);
    for (std::size_t other : others) shared.others.push_back(inputs.File(other));
    page.AddSharedName(shared);
  };
  for (const auto& entry : machines) {
    if (HasFormatChars(entry.first) || alike.count(entry.first) > 0) continue;  // listed with its group
    list({&entry});
  }
  for (const auto& [looks, group] : alike) list(group);
}

// The fleet page: a first pass finds each machine's newest report (and the Machine Names that
// more than one file gives), the second reads only those and makes the page, whose lists keep
// their first rows only. With --since, BEFORE is sorted out first, and each machine's newest
// of both compared (CompareFleets) before the page's second pass; a BEFORE that gives no
// report leaves the page unmade (someRead false). False when the output failed.
// The page's --since: BEFORE (nullptr without --since), what the comparison counted, and
// whether BEFORE gave a report to compare.
struct Since {
  FleetSide* before = nullptr;
  ChangeCounts counts;
  bool someRead = true;
};
bool WritePage(Merger& merger, const InputList& inputs, Output& output, const Options& options,
               FleetSide& after, Since& since, std::FILE* err) {
  merger.KeepLeftOut();
  if (since.before != nullptr) since.before->SortOut(Fate::Older);
  after.SortOut(options.latest ? Fate::Older : Fate::Merged);
  FleetPage page(merger.Now(), options.staleDays >= 0 ? options.staleDays : kStaleDays);
  ListSharedNames(after.ByMachine(), inputs, page);
  if (since.before != nullptr) {
    since.someRead = since.before->SomeRead(err);
    if (!since.someRead) return true;
    if (!CompareFleets(*since.before, after, false, page, since.counts)) return false;
    page.Since(options.since, since.counts);
  }
  after.Forget();
  merger.Pass([&](std::size_t i, std::int64_t mtime) {
    ReportError error;
    if (page.AddMachine(inputs.File(i), mtime, merger.Text(), error)) {
      merger.Merged(i);
    } else {
      merger.NotAReport(i, error);
    }
  });
  if (merger.Count(Fate::Merged) == 0) return true;
  PageCounts counts;
  counts.merged = merger.Count(Fate::Merged);
  counts.skipped = merger.Skips();
  counts.refused = merger.Count(Fate::Refused);
  counts.older = merger.Count(Fate::Older);
  counts.setAside = merger.Count(Fate::SetAside);
  counts.latest = options.latest;
  return page.Write(output.Text(), counts, merger.LeftOutFiles(), counts.skipped + counts.refused + counts.setAside);
}

}  // namespace

int RunMerge(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  Options options;
  const int early = ParseOptions(args, options, out, err);
  if (early >= 0) return early;

  // File keys the rows: two folders of one name, or two reports named on their own with one
  // file name, would give two reports one key.
  std::vector<std::string> labels, files;
  for (const std::string& named : options.paths) {
    std::error_code ec;
    if (!fs::is_directory(fs::path(named), ec)) {
      files.push_back(NameOf(fs::path(named).filename()));
      continue;
    }
    if (options.diff) return Usage(err, named + " is a folder");
    labels.push_back(FolderLabel(named));
  }
  for (auto* names : {&labels, &files}) {
    // --changes keys File within each side.
    if (options.diff || options.changes) break;
    std::sort(names->begin(), names->end());
    const auto twice = std::adjacent_find(names->begin(), names->end());
    if (twice == names->end()) continue;
    return Usage(err, std::string(names == &labels ? "two folders" : "two reports") + " named " + *twice +
                          ": File would not tell their rows apart");
  }

  Output output(options.html.empty() ? options.output : options.html, out);
  if (!output.Open(err)) return kExitTrouble;
  if (options.diff) return RunDiff(options, output, err);
  if (options.changes) return RunChanges(options, output, err);

  const InputList inputs(options.paths, options.recursive, labels.size() > 1, err, options.codepage);
  Merger merger(options, inputs, err);
  // --since: the page's reports are the side after, BEFORE the side before.
  FleetSide after(options.paths, inputs, merger, false);
  std::unique_ptr<FleetCopy> before;
  Since since;
  bool written = true;
  try {
    if (!options.since.empty()) {
      before = std::make_unique<FleetCopy>(options.since, options, err, true);
      since.before = &before->Side();
    }
    if (options.latest || !(options.longTable || options.json)) merger.ReadMoreThanOnce();
    if (options.latest && options.html.empty()) {
      Machines machines;
      SortOutOlder(merger, Fate::Older, machines, !(options.longTable || options.json));
    }
    if (!options.html.empty()) {
      written = WritePage(merger, inputs, output, options, after, since, err);
    } else if (options.longTable) {
      LongTable table(output.Text());
      written = WriteAsRead(merger, inputs, table);
    } else if (options.json) {
      JsonLines lines(output.Text());
      written = WriteAsRead(merger, inputs, lines) && lines.Finish();
    } else {
      Table::Style style;
      style.guard = !options.raw;
      style.bytes = options.bytes;
      written = WriteWide(merger, inputs, output, style);
    }
  } catch (const std::bad_alloc&) {
    // The bounds keep a report's memory small; should the system still refuse, say where.
    for (const Merger* m : {&merger, since.before != nullptr ? &since.before->Merge() : nullptr}) {
      if (m != nullptr && m->Reading()) Say(err, m->ReadingNow() + ": out of memory while reading it");
    }
    output.NotWritten(err, "out of memory");
    return kExitTrouble;
  }
  const std::size_t merged = merger.Count(Fate::Merged);
  int code = kExitOk;
  std::string notWritten;
  if (merged == 0 || !since.someRead) {
    output.NotWritten(err, "no report merged");
    code = kExitTrouble;
  } else if (!written || !output.Finish(err)) {
    if (!written) output.Finish(err);  // says why the write failed
    notWritten = output.Name();
    code = kExitTrouble;
  } else if (merged + merger.Count(Fate::Older) + merger.Count(Fate::SetAside) < inputs.Size() ||
             inputs.SomeSkipped() || (since.before != nullptr && !since.before->Whole())) {
    code = kExitSkipped;
  }
  if (since.before != nullptr) {
    // As --changes ends: the machines, then the reports of both sides.
    Say(err, ChangesLine(since.counts, *since.before, after) + (notWritten.empty() ? "" : "; " + notWritten + " not written"));
  } else {
    merger.Close(notWritten);
  }
  return code;
}

}  // namespace merge
