// Every line of every real report reaches its CSV cell unchanged, and every cell holds only what
// the report said: the CSV is read back by the tests' own reader, and each report line is rebuilt
// from a column name and one " | " part of that column's cell.
#include <gtest/gtest.h>

#include <algorithm>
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

TEST(RoundTrip, EveryReportLineReachesItsCellUnchanged) {
  test::TempDir dir;
  const auto fixtures = test::Fixtures();
  ASSERT_GE(fixtures.size(), 5u);
  std::string out, err;
  ASSERT_EQ(test::Run({"-o", dir / "fleet.csv", MERGE_FIXTURES}, out, err), 0) << err;
  std::vector<std::vector<std::string>> records;
  std::string why;
  ASSERT_TRUE(test::ParseCsv(test::ReadAll(dir / "fleet.csv"), records, why)) << why;
  ASSERT_EQ(records.size(), fixtures.size() + 1);
  const std::vector<std::string>& header = records[0];
  ASSERT_EQ(header.at(0), "File");

  for (std::size_t r = 0; r < fixtures.size(); ++r) {
    const std::vector<std::string>& record = records[r + 1];
    const std::string file = fixtures[r].filename().string();
    ASSERT_EQ(record.size(), header.size()) << file;
    EXPECT_EQ(record[0], file);
    // The parts of every cell, and how many of them the report's lines have used up.
    std::vector<std::vector<std::string>> parts(header.size());
    std::vector<std::size_t> used(header.size(), 0);
    for (std::size_t c = 1; c < header.size(); ++c) {
      if (!record[c].empty()) parts[c] = test::Split(record[c], " | ");
    }
    std::string category;
    std::size_t lineNo = 0, checked = 0;
    for (const std::string& line : test::Split(Latin1ToUtf8(test::ReadAll(fixtures[r])), "\r\n")) {
      ++lineNo;
      if (line.size() > 2 && line.front() == '[') {
        category = line.substr(1, line.find(' ') - 1);
        continue;
      }
      if (line.empty() || line.find_first_not_of('-') == std::string::npos) continue;
      std::string body = line;
      if (line[0] == '\t') body = line.substr(line.find_first_not_of('\t') + 1);
      // Sub-headings carry no value of their own.
      if (line.rfind("\t ", 0) == 0 && (body.back() == ':' || body == "Address List")) continue;
      // Block headers without a varying part carry none either.
      if (line[0] == '-' && line.find(" :") != std::string::npos && line.rfind("-Local", 0) != 0) {
        continue;
      }
      bool found = false;
      for (std::size_t c = 1; c < header.size() && !found; ++c) {
        if (header[c].rfind(category + "/", 0) != 0 || used[c] >= parts[c].size()) continue;
        const std::string& part = parts[c][used[c]];
        const std::string label = LastPart(header[c]);
        const bool blockOwn = std::count(header[c].begin(), header[c].end(), '/') == 1;
        bool match = false;
        if (line[0] == '-' && blockOwn) {
          // The varying part of a drive or host header.
          const bool atEnd = line.size() > part.size() &&
                             line.compare(line.size() - part.size(), part.size(), part) == 0;
          match = atEnd || line.find(" " + part + " Info :") != std::string::npos;
        } else if (line[0] != '\t') {
          match = label == "(message)" && part == line;
        } else {
          match = body == part || body == label + " : " + part || body == label + ": " + part ||
                  body == label + " " + part;
        }
        if (match) {
          ++used[c];
          found = true;
        }
      }
      EXPECT_TRUE(found) << file << " line " << lineNo << ": [" << line << "] has no cell";
      ++checked;
    }
    EXPECT_GT(checked, 60u) << file;
    for (std::size_t c = 1; c < header.size(); ++c) {
      EXPECT_EQ(used[c], parts[c].size()) << file << ": " << header[c] << " holds [" << record[c]
                                          << "], more than the report's lines";
    }
  }
}

}  // namespace
