// Every line of every real report reaches its wide cell and its long row unchanged, and every
// cell and row holds only what the report said: both tables are read back by the tests' own
// CSV reader, and each report line is rebuilt from a column name and one " | " part of that
// column's cell, and from the fields of one long row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "TestUtil.h"

namespace {

// The fixtures' 8-bit text is Windows-1252; the few bytes they use above 7F are Latin-1 letters.
std::string Latin1ToUtf8(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::string LastPart(const std::string& column) { return column.substr(column.rfind('/') + 1); }

// A report line that carries a fact, with the drive it belongs to.
struct FactLine {
  std::size_t number;
  std::string line, category, drive;  // drive: "C:" inside a drive block
};

// The fact lines of a report: not the separators, headers, sub-headings and plain block headers.
std::vector<FactLine> FactLines(const std::string& report) {
  std::vector<FactLine> lines;
  std::string category, drive;
  std::size_t number = 0;
  for (const std::string& line : test::Split(report, "\r\n")) {
    ++number;
    if (line.size() > 2 && line.front() == '[') {
      category = line.substr(1, line.find(' ') - 1);
      drive.clear();
      continue;
    }
    if (line.empty() || line.find_first_not_of('-') == std::string::npos) continue;
    std::string body = line;
    if (line[0] == '\t') body = line.substr(line.find_first_not_of('\t') + 1);
    if (line.rfind("\t ", 0) == 0 && (body.back() == ':' || body == "Address List")) continue;
    if (line.rfind("-Drive: ", 0) == 0) {
      drive = line.substr(8, 2);
    } else if (line[0] == '-' && line.find(" :") != std::string::npos) {
      drive.clear();
      if (line.rfind("-Local", 0) != 0) continue;
    }
    lines.push_back({number, line, category, drive});
  }
  return lines;
}

// Whether a fact line says this value under this label (empty: the block's own fact).
bool Says(const FactLine& f, const std::string& label, const std::string& value) {
  const std::string& line = f.line;
  if (line[0] == '-') {
    if (!label.empty()) return false;
    if (!f.drive.empty()) {
      return line == "-Drive: " + f.drive + "\\" + (value.empty() ? "" : " (" + value + ")");
    }
    return line.find(" " + value + " Info :") != std::string::npos;
  }
  if (line[0] != '\t') return label == "(message)" && value == line;
  const std::string body = line.substr(line.find_first_not_of('\t') + 1);
  if (label.empty() || body == value) return body == value;
  return body == label + " : " + value || body == label + ": " + value || body == label + " " + value;
}

TEST(RoundTrip, EveryReportLineReachesItsWideCellUnchanged) {
  test::TempDir dir;
  const auto fixtures = test::Fixtures();
  ASSERT_GE(fixtures.size(), 5u);
  std::string out, err;
  ASSERT_EQ(test::Run({"-o", dir / "fleet.csv", MERGE_FIXTURES}, out, err), 0) << err;
  std::vector<std::vector<std::string>> records;
  std::string why;
  const std::string table = test::ReadAll(dir / "fleet.csv");
  ASSERT_TRUE(test::ParseCsv(test::WithoutBom(table), records, why)) << why;
  ASSERT_EQ(records.size(), fixtures.size() + 1);
  const std::vector<std::string>& header = records[0];
  ASSERT_GE(header.size(), 4u);
  ASSERT_EQ(std::vector<std::string>(header.begin(), header.begin() + 3),
            (std::vector<std::string>{"File", "Machine", "Report Time"}));

  for (std::size_t r = 0; r < fixtures.size(); ++r) {
    const std::vector<std::string>& record = records[r + 1];
    const std::string file = fixtures[r].filename().string();
    ASSERT_EQ(record.size(), header.size()) << file;
    EXPECT_EQ(record[0], file);
    // The parts of every cell, and how many of them the report's lines have used up.
    std::vector<std::vector<std::string>> parts(header.size());
    std::vector<std::size_t> used(header.size(), 0);
    // An empty cell may be an empty value ("Volume Name: ") or no fact at all.
    for (std::size_t c = 3; c < header.size(); ++c) parts[c] = test::Split(record[c], " | ");
    const std::string report = Latin1ToUtf8(test::ReadAll(fixtures[r]));
    const std::vector<FactLine> lines = FactLines(report);
    for (const FactLine& f : lines) {
      // A drive's facts are under "Disk/C:", every other fact under its category.
      const std::string prefix = f.category + "/" + (f.drive.empty() ? "" : f.drive);
      bool found = false;
      for (std::size_t c = 3; c < header.size() && !found; ++c) {
        if (header[c].rfind(prefix, 0) != 0 || used[c] >= parts[c].size()) continue;
        const bool blockOwn = std::count(header[c].begin(), header[c].end(), '/') == 1;
        if (!f.drive.empty() && header[c] != prefix && header[c].rfind(prefix + "/", 0) != 0) continue;
        if (Says(f, blockOwn ? "" : LastPart(header[c]), parts[c][used[c]])) {
          ++used[c];
          found = true;
        }
      }
      EXPECT_TRUE(found) << file << " line " << f.number << ": [" << f.line << "] has no cell";
      if (f.line.find("\t Machine Name : ") == 0) {
        EXPECT_EQ(record[1], f.line.substr(17)) << file << ": the Machine column";
      }
    }
    EXPECT_GT(lines.size(), 60u) << file;
    for (std::size_t c = 3; c < header.size(); ++c) {
      if (record[c].empty()) continue;
      EXPECT_EQ(used[c], parts[c].size()) << file << ": " << header[c] << " holds [" << record[c]
                                          << "], more than the report's lines";
    }
  }
}

// The value a size text stands for, in bytes, by floating point.
double SizeOf(const std::string& text) {
  std::string number;
  for (char c : text.substr(0, text.find(' '))) {
    if (c != ',') number += c;
  }
  const std::string unit = text.substr(text.find(' ') + 1);
  const std::vector<std::string> units = {"B", "KB", "MB", "GB", "TB", "PB"};
  const auto at = std::find(units.begin(), units.end(), unit);
  return std::stod(number) * std::pow(1024.0, static_cast<double>(at - units.begin()));
}

TEST(RoundTrip, EveryReportLineReachesItsLongRowUnchanged) {
  test::TempDir dir;
  const auto fixtures = test::Fixtures();
  std::string out, err;
  ASSERT_EQ(test::Run({"--long", "-o", dir / "facts.csv", MERGE_FIXTURES}, out, err), 0) << err;
  std::vector<std::vector<std::string>> records;
  std::string why;
  const std::string csv = test::ReadAll(dir / "facts.csv");
  ASSERT_TRUE(test::ParseCsv(csv, records, why)) << why;
  ASSERT_EQ(csv.substr(0, csv.find("\r\n")),
            "File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes");
  enum { File, Machine, Time, Category, Block, Key, Label, Seq, Value, Bytes };
  const std::vector<std::string> sizeLabels = {"Total Physical Memory", "Used Memory", "Free Memory",
                                               "Bytes Total", "Bytes Used", "Bytes Free", "Bytes Quota"};

  std::size_t next = 1;
  for (const auto& path : fixtures) {
    const std::string file = path.filename().string();
    const std::vector<FactLine> lines = FactLines(Latin1ToUtf8(test::ReadAll(path)));
    std::map<std::string, int> seen;  // the Seq each name must have next
    std::string machine;
    const std::size_t first = next;
    for (const FactLine& f : lines) {
      ASSERT_LT(next, records.size()) << file << " line " << f.number << ": no row left";
      const std::vector<std::string>& row = records[next++];
      ASSERT_EQ(row.size(), 10u) << file << " line " << f.number;
      EXPECT_EQ(row[File], file);
      EXPECT_EQ(row[Category], f.category) << file << " line " << f.number;
      EXPECT_EQ(row[Key], f.drive) << file << " line " << f.number;
      EXPECT_EQ(row[Block] == "Drive", !f.drive.empty()) << file << " line " << f.number;
      EXPECT_TRUE(Says(f, row[Label], row[Value]))
          << file << " line " << f.number << ": [" << f.line << "] is not row [" << row[Label] << "] ["
          << row[Value] << "]";
      const std::string name = row[Category] + "/" + row[Block] + "/" + row[Key] + "/" + row[Label];
      EXPECT_EQ(row[Seq], std::to_string(++seen[name])) << file << " line " << f.number;
      const bool size = std::find(sizeLabels.begin(), sizeLabels.end(), row[Label]) != sizeLabels.end();
      if (size) {
        ASSERT_FALSE(row[Bytes].empty()) << file << " line " << f.number;
        EXPECT_LE(std::fabs(std::stod(row[Bytes]) - SizeOf(row[Value])), 0.5)
            << file << " line " << f.number << ": " << row[Value] << " as " << row[Bytes];
      } else {
        EXPECT_EQ(row[Bytes], "") << file << " line " << f.number;
      }
      if (f.line.find("\t Machine Name : ") == 0) machine = f.line.substr(17);
    }
    for (std::size_t i = first; i < next; ++i) {
      EXPECT_EQ(records[i][Machine], machine) << file;
      EXPECT_EQ(records[i][Time], records[first][Time]) << file;
    }
  }
  EXPECT_EQ(next, records.size()) << "rows beyond the reports' lines";
}

}  // namespace
