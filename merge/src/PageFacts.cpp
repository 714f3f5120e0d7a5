// The fleet page's facts: each machine's newest report read, counted and kept as the rows of
// the page's lists, charts and table.
#include "Page.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "Labels.h"
#include "PageLayout.h"
#include "Sizes.h"
#include "UtcTime.h"

namespace merge {

using namespace pagecells;

namespace {

constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

// Whether part is less than a 1/n share of whole (whole > 0), in whole numbers: part * n <
// whole could overflow for the sizes a hostile report may give.
bool ShareBelow(std::int64_t part, std::int64_t whole, std::int64_t n) {
  const std::int64_t q = whole / n, r = whole % n;
  return part < q || (part == q && r > 0);
}

// A drive's free share in tenths of a percent, rounded so that the figure shown agrees with
// the band and the list the drive is in: 9.995 % is "9.9 %" on the list of drives under 10 %,
// never "10.0 %". The edges are decided exactly (ShareBelow), the rest by the quotient.
long long FreeTenths(std::int64_t free, std::int64_t total) {
  // More free than the whole, or less than nothing, only a hand-made report says.
  const double share = std::min(std::max(static_cast<double>(free) / static_cast<double>(total), 0.0), 1000.0);
  long long tenths = static_cast<long long>(share * 1000 + 0.5);
  static const struct { long long tenths; std::int64_t n; } kEdges[] = {{50, 20}, {100, 10}, {250, 4}};
  for (const auto& edge : kEdges) {
    const bool below = ShareBelow(free, total, edge.n);
    if (below && tenths >= edge.tenths) tenths = edge.tenths - 1;
    if (!below && tenths < edge.tenths) tenths = edge.tenths;
  }
  return tenths;
}

std::string FreeShare(std::int64_t free, std::int64_t total) {
  const long long tenths = FreeTenths(free, total);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Whole days from then to now (then < now), for any two times: their difference can pass the
// largest signed number (a last-write time of -2^63), never the largest unsigned one.
std::uint64_t DaysOld(std::int64_t now, std::int64_t then) {
  return (static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(then)) / kDay;
}

// The kinds of change the section of --since lists, the biggest first.
enum ChangeKind { kMemoryChange, kProcessorChange, kFixedDriveChange, kOsChange, kMachineChange, kOtherChange };

std::string FactName(std::string_view category, std::string_view block, std::string_view label = {}) {
  std::string name(category);
  name.append("/").append(block);
  if (!label.empty()) name.append("/").append(label);
  return name;
}

// The letter of a drive's fact ("Disk/E:/Bytes Total": 'E'; own true for "Disk/E:", the
// drive's type), or 0 for a fact that is not a drive's.
char DriveOf(std::string_view name, bool& own) {
  const std::size_t at = kDisk.size() + 1;  // "Disk/E:"
  if (name.size() < at + 2 || name.substr(0, kDisk.size()) != kDisk || name[kDisk.size()] != '/' ||
      name[at] < 'A' || name[at] > 'Z' || name[at + 1] != ':' || (name.size() > at + 2 && name[at + 2] != '/')) {
    return 0;
  }
  own = name.size() == at + 2;
  return name[at];
}

std::string DriveName(char letter) { return std::string(kDisk) + "/" + letter + ":"; }

// Whether the side's report has drive letter: as a hard disk.
bool IsFixed(const ReportFacts* facts, char letter) {
  if (facts == nullptr) return false;
  const std::size_t i = facts->Find(DriveName(letter));
  return i < facts->Size() && !facts->At(i).values.empty() && TrimBlanks(facts->At(i).values[0]) == kFixedDisk;
}

// A fact's values as the changes' table has them, joined by " | ".
std::string Joined(const NamedFact& fact) {
  std::string text;
  for (std::size_t v = 0; v < fact.values.size(); ++v) {
    if (v > 0) text.append(kJoin.data(), kJoin.size());
    text += fact.values[v];
  }
  return text;
}

// A row of the section: the machine, the fact, before -> after ("(none)" for a side without).
std::string ChangeRow(std::string_view machine, std::string_view fact, const std::string* before,
                      const std::string* after) {
  std::string row = "<tr><td>" + Html(machine) + "</td><td>" + Html(fact) + "</td>";
  const auto side = [&](const std::string* text) {
    row += text == nullptr ? "<td class=\"none\">(none)</td>" : "<td>" + Html(*text) + "</td>";
  };
  side(before);
  row += "<td>\xE2\x86\x92</td>";  // →
  side(after);
  return row + "</tr>";
}

}  // namespace

void RowList::Add(double number, std::string text, std::string html) {
  ++total_;
  Row row{number, std::move(text), std::move(html)};
  if (heap_.size() < limit_) {
    heap_.push_back(std::move(row));
    std::push_heap(heap_.begin(), heap_.end());
  } else if (limit_ > 0 && row < heap_.front()) {
    std::pop_heap(heap_.begin(), heap_.end());
    heap_.back() = std::move(row);
    std::push_heap(heap_.begin(), heap_.end());
  }
}

std::vector<std::string> RowList::TakeSorted() {
  std::sort_heap(heap_.begin(), heap_.end());
  std::vector<std::string> html;
  html.reserve(heap_.size());
  for (Row& row : heap_) html.push_back(std::move(row.html));
  heap_.clear();
  return html;
}

void Tally::Add(std::string_view value) {
  const std::string key(value);
  const auto at = counts_.find(key);
  if (at != counts_.end()) {
    ++at->second;
  } else if (counts_.size() < kMaxChartValues) {
    counts_.emplace(key, 1);
  } else {
    ++other_;
  }
}

std::vector<std::pair<std::string, std::size_t>> Tally::Largest(std::size_t n, std::size_t& rest) const {
  std::vector<std::pair<std::string, std::size_t>> all(counts_.begin(), counts_.end());
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  rest = other_;
  for (std::size_t i = n; i < all.size(); ++i) rest += all[i].second;
  if (all.size() > n) all.resize(n);
  return all;
}

FleetPage::FleetPage(std::int64_t now, int staleDays) : now_(now), staleDays_(staleDays) {}

void FleetPage::Clear() {
  hasMachine_ = hasOs_ = hasProcessor_ = hasMemory_ = false;
  machine_.clear();
  osText_.clear();
  processor_.clear();
  memoryText_.clear();
  for (Drive& d : drives_) d = Drive();
}

void FleetPage::OnFact(const Fact& fact) {
  if (fact.seq != 1) return;
  const std::string_view value = fact.value;
  if (fact.category == kGeneral) {
    if (IsMachineName(fact)) {
      machine_.assign(value.data(), value.size());
      hasMachine_ = true;
    } else if (fact.block == kOsVersion && fact.label.empty()) {
      osText_ = TrimBlanks(value);
      hasOs_ = true;
    } else if (fact.block == kProcessor && fact.label == kProcessorName) {
      processor_ = TrimBlanks(value);
      hasProcessor_ = true;
    } else if (fact.block == kMemoryInformation && fact.label == kTotalPhysicalMemory) {
      memoryText_ = TrimBlanks(value);
      // A size below nothing is no size: it would take from the fleet's sum.
      hasMemory_ = SizeInBytes(fact, memoryBytes_) && memoryBytes_ >= 0;
    }
    return;
  }
  // A drive's facts: the reader keys only a drive block, by a letter from A to Z.
  if (fact.category != kDisk || fact.key.size() != 2) return;
  Drive& d = drives_[fact.key[0] - 'A'];
  d.used = true;
  if (fact.label.empty()) {
    d.type = TrimBlanks(value);
    d.fixed = d.type == kFixedDisk;
  } else if (fact.label == kVolumeName) {
    d.label = TrimBlanks(value);
  } else if (fact.label == kBytesTotal) {
    d.totalText = TrimBlanks(value);
    d.hasTotal = SizeInBytes(fact, d.total);
  } else if (fact.label == kBytesFree) {
    d.freeText = TrimBlanks(value);
    d.hasFree = SizeInBytes(fact, d.free);
  }
}

bool FleetPage::AddMachine(std::string_view file, std::int64_t time, std::string_view text,
                           ReportError& error) {
  Clear();
  if (!reader_.Read(text, *this, error)) {
    Clear();
    return false;
  }
  if (machines_ == 0 || time > newest_) newest_ = time;
  if (machines_ == 0 || time < oldest_) oldest_ = time;
  ++machines_;

  const std::string machine = hasMachine_ && !IsNoName(machine_) ? Html(machine_) : "(no machine name)";
  const std::string fileCell = "<td>" + Html(file) + "</td>";
  os_.Add(hasOs_ ? osText_ : "(not given)");
  processors_.Add(hasProcessor_ ? processor_ : "(not given)");

  // Memory in bands that end at a power of two, the end included: a machine of 8 GB, which
  // Windows reports as a little less, is in the band up to 8 GB.
  std::size_t band = 8;
  if (hasMemory_) {
    memory_ += static_cast<double>(memoryBytes_);
    ++memoryGiven_;
    band = 0;
    while (band < 7 && memoryBytes_ > (kGiB << band)) ++band;
  }
  ++memoryBands_[band];

  // The drives: each fixed one in its band of free space and, under 10 %, on the list of the
  // fullest; the smallest share of free space is the drives cell's sort key.
  std::string drives;
  std::string drivesData;  // the drives for the data block: [letter, free, total, tenths, rest]
  double leastShare = 2;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = drives_[i];
    if (!d.used) continue;
    const std::string letter = std::string(1, static_cast<char>('A' + i)) + ":";
    const std::string label = d.label.empty() ? "" : "\xE2\x80\x9C" + Html(d.label, 64) + "\xE2\x80\x9D";  // “label”
    if (!drives.empty()) drives += "<br>";
    drives += letter;
    const bool sized = d.hasTotal && d.hasFree && d.total > 0;
    const double share = sized ? static_cast<double>(d.free) / static_cast<double>(d.total) : 0;
    std::string rest;  // the type of a drive that is not fixed, and the label
    if (sized) drives += " " + Html(d.freeText, 32) + " free of " + Html(d.totalText, 32) + " (" + FreeShare(d.free, d.total) + ")";
    if (!d.fixed && !d.type.empty()) {
      drives += " " + Html(d.type, 64);
      rest += " " + Shown(d.type, 64);
    }
    if (!label.empty()) {
      drives += " " + label;
      rest += " \xE2\x80\x9C" + Shown(d.label, 64) + "\xE2\x80\x9D";
    }
    drivesData += drivesData.empty() ? "[[" : ",[";
    AppendData(drivesData, letter.substr(0, 1));
    drivesData += ',';
    AppendData(drivesData, sized ? Shown(d.freeText, 32) : "");
    drivesData += "," + std::to_string(TextNumber(sized ? Shown(d.totalText, 32) : "")) + "," +
                  std::to_string(sized ? FreeTenths(d.free, d.total) : -1) + "," + std::to_string(TextNumber(rest)) + "]";
    if (!d.fixed) continue;
    if (!sized) {
      ++freeBands_[4];
      continue;
    }
    leastShare = std::min(leastShare, share);
    if (ShareBelow(d.free, d.total, 20)) {
      ++freeBands_[0];
    } else if (ShareBelow(d.free, d.total, 10)) {
      ++freeBands_[1];
    } else if (ShareBelow(d.free, d.total, 4)) {
      ++freeBands_[2];
    } else {
      ++freeBands_[3];
    }
    if (ShareBelow(d.free, d.total, 10)) {
      lowSpace_.Add(share, machine_ + '\n' + letter,
                    "<tr><td>" + machine + "</td><td>" + letter + "</td><td>" + Html(d.label, 64) + "</td><td class=\"n\">" +
                        Html(d.freeText, 32) + "</td><td class=\"n\">" + Html(d.totalText, 32) +
                        "</td><td class=\"n\">" + FreeShare(d.free, d.total) + "</td>" + fileCell + "</tr>");
    }
  }

  if (time < now_ - staleDays_ * kDay) {
    stale_.Add(static_cast<double>(time), machine_,
               "<tr><td>" + machine + "</td><td>" + Time(time) + "</td><td class=\"n\">" +
                   Thousands(DaysOld(now_, time)) + "</td>" + fileCell + "</tr>");
  }

  // The plain table is not sorted: its cells carry no sort keys.
  std::string row = "<tr><td>" + machine + "</td><td>" + Html(hasOs_ ? osText_ : "") + "</td><td>" +
                    Html(hasProcessor_ ? processor_ : "") + "</td><td class=\"n\">" + Html(memoryText_, 32) +
                    "</td><td>" + drives + "</td><td>" + FormatUtc(time) + "</td>" + fileCell + "</tr>";
  // The first rows as a plain table (for a browser without scripts), and every machine in the
  // data block that the page's script draws its table from.
  const std::string key = machine_ + '\n' + std::string(file);
  all_.Add(0, key, std::move(row));
  const std::string shownMachine = hasMachine_ && !IsNoName(machine_) ? Shown(machine_) : "(no machine name)";
  const std::string shownFile = Shown(file);
  std::string record = "[";
  AppendData(record, shownMachine);
  record += "," + std::to_string(TextNumber(Shown(hasOs_ ? osText_ : ""))) + "," +
            std::to_string(TextNumber(Shown(hasProcessor_ ? processor_ : ""))) + "," +
            std::to_string(TextNumber(Shown(memoryText_, 32))) + "," +
            std::to_string(hasMemory_ ? memoryBytes_ : -1) + ",";
  record += drivesData.empty() ? "[]" : drivesData + "]";
  char least[32];
  std::snprintf(least, sizeof least, ",%.6g,", leastShare);
  record += least;
  // A time as a number where a script's Date shows it as the tables do (years 0 to 9999).
  if (time >= -62167219200LL && time <= 253402300799LL) {
    record += std::to_string(time);
  } else {
    AppendData(record, FormatUtc(time));
  }
  record += ',';
  // Most shares name each report after its machine (%COMPUTERNAME%.txt): 1 stands for that.
  if (shownFile == shownMachine + ".txt") {
    record += '1';
  } else {
    AppendData(record, shownFile);
  }
  record += ']';
  data_.Add(0, key, std::move(record));
  return true;
}

std::size_t FleetPage::TextNumber(const std::string& text) {
  const auto placed = textNumbers_.try_emplace(text, texts_.size());
  if (placed.second) texts_.push_back(text);
  return placed.first->second;
}

void FleetPage::Since(std::string_view since, const ChangeCounts& counts) {
  since_ = true;
  sinceName_.assign(since.data(), since.size());
  sinceCounts_ = counts;
}

bool FleetPage::AddChanges(std::string_view machine, Change change, const ChangeSide& before,
                           const ChangeSide& after, const std::vector<FactChange>& facts) {
  static const std::string kMemoryTotal = FactName(kGeneral, kMemoryInformation, kTotalPhysicalMemory);
  static const std::string kProcessorFacts = FactName(kGeneral, kProcessor) + "/";
  static const std::string kOsLine = FactName(kGeneral, kOsVersion);
  // Within a kind, by machine, then in the order the comparison gives the machine's facts.
  std::size_t seq = 0;
  const auto add = [&](ChangeKind kind, std::string_view fact, const std::string* was, const std::string* is) {
    char order[24];
    std::snprintf(order, sizeof order, "\n%010zu", seq++);
    changes_.Add(kind, std::string(machine) + order, ChangeRow(machine, fact, was, is));
  };
  if (change != Change::Changed) {
    const ChangeSide& side = change == Change::New ? after : before;
    const std::string report = side.file + ", " + side.time;
    add(kMachineChange, change == Change::New ? "(a new machine)" : "(no longer reports)",
        change == Change::New ? nullptr : &report, change == Change::New ? &report : nullptr);
    return true;
  }
  // A drive added or taken out is one row, its type and size; its other facts go with it.
  bool added[26] = {}, gone[26] = {};
  for (const FactChange& f : facts) {
    bool own = false;
    const char letter = DriveOf((f.before != nullptr ? f.before : f.after)->name, own);
    if (letter != 0 && own && f.change != Change::Changed) (f.change == Change::New ? added : gone)[letter - 'A'] = true;
  }
  for (const FactChange& f : facts) {
    const NamedFact& named = *(f.before != nullptr ? f.before : f.after);
    bool own = false;
    const char letter = DriveOf(named.name, own);
    const bool whole = letter != 0 && f.change != Change::Changed &&
                       (f.change == Change::New ? added : gone)[letter - 'A'];
    if (whole && !own) continue;
    const std::string was = f.before != nullptr ? Joined(*f.before) : "";
    const std::string is = f.after != nullptr ? Joined(*f.after) : "";
    ChangeKind kind = kOtherChange;
    if (letter != 0) {
      const bool fixed = IsFixed(before.facts, letter) || IsFixed(after.facts, letter);
      if (fixed && (whole || own || named.name == DriveName(letter) + "/" + std::string(kBytesTotal))) {
        kind = kFixedDriveChange;
      }
    } else if (named.name == kMemoryTotal) {
      kind = kMemoryChange;
    } else if (named.name.compare(0, kProcessorFacts.size(), kProcessorFacts) == 0) {
      kind = kProcessorChange;
    } else if (named.name == kOsLine) {
      kind = kOsChange;
    }
    if (whole) {
      // "Fixed Disk, 238.00 GB"
      const ReportFacts* side = f.change == Change::New ? after.facts : before.facts;
      std::string drive = f.change == Change::New ? is : was;
      const std::size_t total = side->Find(DriveName(letter) + "/" + std::string(kBytesTotal));
      if (total < side->Size()) drive += ", " + Joined(side->At(total));
      add(kind, named.name, f.change == Change::New ? nullptr : &drive, f.change == Change::New ? &drive : nullptr);
      continue;
    }
    add(kind, named.name, f.before != nullptr ? &was : nullptr, f.after != nullptr ? &is : nullptr);
  }
  return true;
}

void FleetPage::AddSharedName(const SharedName& name) {
  std::string others;
  for (const std::string& file : name.others) {
    if (!others.empty()) others += "<br>";
    others += Html(file);
  }
  const std::size_t more = name.files - 1 - name.others.size();
  if (more > 0) others += "<br>and " + Thousands(more) + " more";
  std::string machines;
  for (const std::string& machine : name.machines) {
    if (!machines.empty()) machines += "<br>";
    machines += Html(machine);
  }
  shared_.Add(0, name.machines.front(),
              "<tr><td>" + machines + "</td><td class=\"n\">" + Thousands(name.files) +
                  "</td><td>" + Html(name.newest) + "<br>" + Time(name.newestTime) + "</td><td>" +
                  others + "</td></tr>");
}

}  // namespace merge
