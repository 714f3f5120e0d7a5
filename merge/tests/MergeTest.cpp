// The command as a whole: folders, exit codes, messages, code pages, the column union and --diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "Codepage.h"
#include "Table.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

using test::Fixture;
using test::Replace;

std::vector<std::vector<std::string>> Csv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::string why;
  EXPECT_TRUE(test::ParseCsv(text, records, why)) << why;
  return records;
}

std::size_t ColumnOf(const std::vector<std::string>& header, const std::string& name) {
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

TEST(Merge, FolderGivesOneRowPerReportSortedByName) {
  test::TempDir dir;
  // Names whose order differs from the order they are written in; files that are not *.txt.
  const std::vector<std::string> names = {"pc-10.txt", "PC-02.TXT", "pc-03.txt", "a-first.txt"};
  const auto fixtures = test::Fixtures();
  for (std::size_t i = 0; i < names.size(); ++i) {
    test::WriteAll(dir / names[i], test::ReadAll(fixtures[i % fixtures.size()]));
  }
  test::WriteAll(dir / "notes.csv", "not a report");
  fs::create_directory(dir.Path() / "sub.txt");
  std::string out, err;
  ASSERT_EQ(test::Run({dir.Path().string()}, out, err), 0) << err;
  EXPECT_EQ(err, "corvale-merge: 4 reports merged, 0 skipped, 0 refused\n");
  const auto records = Csv(out);
  ASSERT_EQ(records.size(), 5u);
  const std::vector<std::string> expected = {"PC-02.TXT", "a-first.txt", "pc-03.txt", "pc-10.txt"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i + 1][0], expected[i]);
    EXPECT_EQ(records[i + 1].size(), records[0].size()) << expected[i];
  }
  const std::vector<std::string> first = {"File", "Machine", "Report Time", "General/OS Version"};
  EXPECT_EQ(std::vector<std::string>(records[0].begin(), records[0].begin() + 4), first);
  EXPECT_LT(ColumnOf(records[0], "General/Processor/Processor Name"), records[0].size());
}

TEST(Merge, BadReportsAreNamedAndSkippedTheRestIsMerged) {
  test::TempDir dir;
  const std::string good = Fixture("win7.txt");
  test::WriteAll(dir / "a.txt", good);
  // Cut short after a fact that no other report has: its column must not appear.
  std::string cut = Replace(good, "\t Revision", "\t Only Here : 1\r\n\t Revision");
  cut = cut.substr(0, cut.find("[Socket Information]") + 10);
  test::WriteAll(dir / "b.txt", cut);
  test::WriteAll(dir / "c.txt", "hello\r\n");
  test::WriteAll(dir / "d.txt", good);
  // A huge file is refused without being read whole.
  test::WriteAll(dir / "e.txt", good + std::string(5 << 20, ' '));
  std::string out, err;
  EXPECT_EQ(test::Run({dir.Path().string(), dir / "missing.txt"}, out, err), 1);
  EXPECT_NE(err.find("e.txt: larger than 4 MiB"), std::string::npos) << err;
  EXPECT_NE(err.find("b.txt: line " + std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1) +
                     ": "), std::string::npos) << err;
  EXPECT_NE(err.find("c.txt: line 1: "), std::string::npos) << err;
#ifdef _WIN32
  EXPECT_NE(err.find("missing.txt: "), std::string::npos) << err;
#else
  EXPECT_NE(err.find(std::string("missing.txt: ") + std::strerror(ENOENT) + "; skipped"), std::string::npos) << err;
#endif
  const auto records = Csv(out);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1][0], "a.txt");
  EXPECT_EQ(records[2][0], "d.txt");
  EXPECT_EQ(ColumnOf(records[0], "General/Processor/Only Here"), records[0].size());
}

TEST(Merge, UsageErrorsExitWithTwo) {
  test::TempDir dir;
  test::WriteAll(dir / "a.txt", Fixture("win7.txt"));
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"--codepage", "437", dir / "a.txt"},
      {"--codepage"},
      {"-o"},
      {"--bogus", dir / "a.txt"},
      {"--diff", dir / "a.txt"},
      {"--diff", dir / "a.txt", dir / "a.txt", dir / "a.txt"},
      {"--diff", dir.Path().string(), dir / "a.txt"},
      {"--all", dir / "a.txt"},
      {"--long", "--diff", dir / "a.txt", dir / "a.txt"},
      {"--raw", "--diff", dir / "a.txt", dir / "a.txt"},
      {"-o", dir / "no-such-folder/out.csv", dir / "a.txt"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 2) << joined;
    EXPECT_NE(err.find("corvale-merge: "), std::string::npos) << joined;
    EXPECT_EQ(out, "") << joined;
  }
}

TEST(Merge, CodepageDecidesHowHighBytesBecomeUtf8) {
  test::TempDir dir;
  std::string report = Fixture("win7.txt");
  report = Replace(report, "Machine Name : ", "Machine Name : \xC4rzte-\x80-\x9F-\xFC");
  test::WriteAll(dir / "a.txt", report);
  struct Case { std::vector<std::string> options; std::string machine; };
  const Case cases[] = {
      {{}, "\xC3\x84rzte-\xE2\x82\xAC-\xC5\xB8-\xC3\xBCVM"},
      {{"--codepage", "1252"}, "\xC3\x84rzte-\xE2\x82\xAC-\xC5\xB8-\xC3\xBCVM"},
      {{"--codepage", "latin-1"}, "\xC3\x84rzte-\xC2\x80-\xC2\x9F-\xC3\xBCVM"},
      {{"--codepage", "65001"}, "\xEF\xBF\xBDrzte-\xEF\xBF\xBD-\xEF\xBF\xBD-\xEF\xBF\xBDVM"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    args.push_back(dir / "a.txt");
    std::string out, err;
    ASSERT_EQ(test::Run(args, out, err), 0) << err;
    const auto records = Csv(out);
    const std::size_t column = ColumnOf(records.at(0), "General/Windows Network/Machine Name");
    ASSERT_LT(column, records[0].size());
    EXPECT_EQ(records.at(1).at(column), c.machine) << (c.options.empty() ? "default" : c.options[1]);
  }
}

TEST(Merge, ColumnsAreTheUnionInReportOrder) {
  test::TempDir dir;
  const std::string good = Fixture("win7.txt");
  test::WriteAll(dir / "a.txt", Replace(good, "\t Security Present : False\r\n", ""));
  test::WriteAll(dir / "b.txt", Replace(good, "- Video BIOS :", "- Extra :\r\n\t Added : yes\r\n\r\n- Video BIOS :"));
  std::string out, err;
  ASSERT_EQ(test::Run({dir.Path().string()}, out, err), 0) << err;
  const auto records = Csv(out);
  const auto& h = records.at(0);
  const std::size_t user = ColumnOf(h, "General/Windows Network/User Name");
  const std::size_t security = ColumnOf(h, "General/Windows Network/Security Present");
  const std::size_t total = ColumnOf(h, "General/Memory Information/Total Physical Memory");
  const std::size_t added = ColumnOf(h, "BIOS/Extra/Added");
  const std::size_t video = ColumnOf(h, "BIOS/Video BIOS/BIOS Version");
  EXPECT_EQ(security, user + 1);
  EXPECT_EQ(total, security + 1);
  EXPECT_EQ(video, added + 1);
  EXPECT_EQ(records.at(1).at(security), "");
  EXPECT_EQ(records.at(2).at(security), "False");
  EXPECT_EQ(records.at(1).at(added), "");
  EXPECT_EQ(records.at(2).at(added), "yes");
}

TEST(Diff, ShowsChangedFactsWithBothValuesAndLeavesLiveFiguresOut) {
  test::TempDir dir;
  const std::string a = Fixture("win7.txt");
  std::string b = Replace(a, "\t Speed : ", "\t Speed : 9");
  b = Replace(b, "\t Used Memory: ", "\t Used Memory: 9");
  b = Replace(b, "\t\t Bytes Free ", "\t\t Bytes Free 9");
  b = Replace(b, "\t Machine Name : ", "\t Machine Name : \"Q\" ");
  b = Replace(b, "\t Revision : ", "\t Stepping Note : new\r\n\t Revision : ");
  b = Replace(b, "Serial Number : 5A00-0000 ", "Serial Number : 5A00-0001 ");
  test::WriteAll(dir / "a.txt", a);
  test::WriteAll(dir / "b.txt", b);
  std::string out, err;
  ASSERT_EQ(test::Run({"--diff", dir / "a.txt", dir / "b.txt"}, out, err), 1) << err;
  const auto speedLine = [&](const std::string& text) {
    const std::size_t at = text.find("General/Processor/Speed: ");
    return at == std::string::npos ? std::string() : text.substr(at, text.find("\r\n", at) - at);
  };
  EXPECT_EQ(out.find("Used Memory"), std::string::npos) << out;
  EXPECT_EQ(out.find("Bytes Free"), std::string::npos) << out;
  const std::vector<std::string> lines = test::Split(out, "\r\n");
  ASSERT_EQ(lines.size(), 5u) << out;  // four facts and the empty rest after the last CR LF
  EXPECT_EQ(lines[0].rfind("General/Processor/Speed: \"", 0), 0u) << out;
  EXPECT_NE(lines[0].find("\" -> \"9"), std::string::npos) << out;
  EXPECT_NE(lines[1].find("General/Processor/Stepping Note: (none) -> \"new\""), std::string::npos) << out;
  EXPECT_NE(lines[2].find("Machine Name: \"VM\" -> \"\"\"Q\"\" VM\""), std::string::npos) << out;
  EXPECT_EQ(lines[3], "Disk/Z:/Serial Number: \"5A00-0000 \" -> \"5A00-0001 \"") << out;

  ASSERT_EQ(test::Run({"--all", "--diff", dir / "a.txt", dir / "b.txt"}, out, err), 1) << err;
  EXPECT_NE(out.find("General/Memory Information/Used Memory: \""), std::string::npos) << out;
  EXPECT_NE(out.find("Disk/C:/Bytes Free: \""), std::string::npos) << out;
  EXPECT_FALSE(speedLine(out).empty());

  ASSERT_EQ(test::Run({"--diff", dir / "a.txt", dir / "a.txt"}, out, err), 0) << err;
  EXPECT_EQ(out, "");
  test::WriteAll(dir / "cut.txt", a.substr(0, a.size() / 2));
  EXPECT_EQ(test::Run({"--diff", dir / "a.txt", dir / "cut.txt"}, out, err), 2);
  EXPECT_NE(err.find("cut.txt: line "), std::string::npos) << err;
  EXPECT_EQ(test::Run({"--diff", dir / "a.txt", dir / "missing.txt"}, out, err), 2);
  EXPECT_NE(err.find("missing.txt: "), std::string::npos) << err;
}

TEST(Codepage, BytesMapAsTheCodePageSays) {
  struct Case { merge::Codepage cp; std::string in, out; };
  const Case cases[] = {
      {merge::Codepage::Windows1252, "a\x80z", "a\xE2\x82\xACz"},
      {merge::Codepage::Windows1252, "\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
      {merge::Codepage::Windows1252, "\x99\xA0\xFF", "\xE2\x84\xA2\xC2\xA0\xC3\xBF"},
      {merge::Codepage::Latin1, "\x80\xE9", "\xC2\x80\xC3\xA9"},
      {merge::Codepage::Utf8, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {merge::Codepage::Utf8, "a\xC3", "a\xEF\xBF\xBD"},
      {merge::Codepage::Utf8, "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {merge::Codepage::Utf8, "\xED\xA0\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
      {merge::Codepage::Utf8, "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {merge::Codepage::Utf8, "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  std::string out;
  for (const Case& c : cases) {
    merge::ConvertToUtf8(c.in, c.cp, out);
    EXPECT_EQ(out, c.out) << static_cast<int>(c.cp) << " [" << c.in << "]";
  }
  merge::Codepage cp = merge::Codepage::Latin1;
  for (const char* good : {"1252", "CP1252", "Windows-1252", "28591", "latin1", "ISO-8859-1", "65001", "UTF-8"}) {
    EXPECT_TRUE(merge::ParseCodepage(good, cp)) << good;
  }
  for (const char* bad : {"", "437", "12520", "utf", "1252 "}) {
    cp = merge::Codepage::Latin1;
    EXPECT_FALSE(merge::ParseCodepage(bad, cp)) << bad;
    EXPECT_EQ(cp, merge::Codepage::Latin1) << bad;
  }
}

TEST(Csv, FieldsAreQuotedExactlyWhereNeeded) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"trailing ", "\"trailing \""},
      {" leading", "\" leading\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"C:\\ (Fixed Disk) | Z:\\", "C:\\ (Fixed Disk) | Z:\\"},
  };
  for (const auto& [in, expected] : cases) {
    std::string out;
    merge::AppendCsvField(out, in);
    EXPECT_EQ(out, expected) << in;
  }
}

}  // namespace
