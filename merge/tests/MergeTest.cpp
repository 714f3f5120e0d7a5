// The command as a whole: folders, exit codes, messages, code pages, the column union and --diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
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
using test::Fixtures;
using test::Replace;

// The records of a table, wide (after its byte-order mark) or long.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
  // Used for both kinds of table. A parse error is reported with its reason, and whatever was read
  // so far is still returned to the caller.
  std::vector<std::vector<std::string>> records;
  std::string why;
  EXPECT_TRUE(test::ParseCsv(test::WithoutBom(text), records, why)) << why;
  return records;
}

std::size_t ColumnOf(const std::vector<std::string>& header, const std::string& name) {
  // A name that is not in the header gives header.size(), one past the last column. The tests use
  // that value both ways: less than the size means the column is there, equal to it means it is
  // not.
  return static_cast<std::size_t>(std::find(header.begin(), header.end(), name) - header.begin());
}

TEST(Merge, FolderGivesOneRowPerReportSortedByName) {
  test::TempDir dir;
  // Names whose order differs from the order they are written in; files that are not *.txt.
  const std::vector<std::string> names = {"pc-10.txt", "PC-02.TXT", "pc-03.txt", "a-first.txt"};
  const auto fixtures = test::Fixtures();
  // The remainder reuses fixtures when there are fewer than the four names, so the test does not
  // depend on how many there are.
  for (std::size_t i = 0; i < names.size(); ++i) {
    test::WriteAll(dir / names[i], test::ReadAll(fixtures[i % fixtures.size()]));
  }
  test::WriteAll(dir / "notes.csv", "not a report");
  // A folder whose name ends in .txt. Like notes.csv, it is passed over silently: it is not
  // counted as skipped and does not change the exit code.
  fs::create_directory(dir.Path() / "sub.txt");
  std::string out, err;
  ASSERT_EQ(test::Run({dir.Path().string()}, out, err), 0) << err;
  EXPECT_EQ(err, "corvale-merge: 4 reports merged, 0 skipped, 0 refused\n");
  const auto records = Csv(out);
  ASSERT_EQ(records.size(), 5u);
  const std::vector<std::string> expected = {"PC-02.TXT", "a-first.txt", "pc-03.txt", "pc-10.txt"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(records[i + 1][0], expected[i]);
    // Reports with different facts still give rows of equal length, since a fact that a report
    // lacks becomes an empty cell.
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
  // Ten characters past the start of the heading leaves "[Socket In" as the last line, with no
  // line end. The extra fact lies well before the cut, so it has been read by the time the report
  // turns out to be incomplete.
  cut = cut.substr(0, cut.find("[Socket Information]") + 10);
  test::WriteAll(dir / "b.txt", cut);
  test::WriteAll(dir / "c.txt", "hello\r\n");
  test::WriteAll(dir / "d.txt", good);
  // A huge file is refused without being read whole.
  test::WriteAll(dir / "e.txt", good + std::string(5 << 20, ' '));
  std::string out, err;
  // Exit code 1 means that a table was written but some input is not in it. The folder and a
  // single missing file are given together, so both ways of naming reports are covered.
  EXPECT_EQ(test::Run({dir.Path().string(), dir / "missing.txt"}, out, err), 1);
  EXPECT_NE(err.find("e.txt: larger than 4 MiB"), std::string::npos) << err;
  // The message must name the line where the text breaks off. That line has no line end of its
  // own, hence the number of line feeds plus one.
  EXPECT_NE(err.find("b.txt: line " + std::to_string(std::count(cut.begin(), cut.end(), '\n') + 1) +
                     ": "), std::string::npos) << err;
  EXPECT_NE(err.find("c.txt: not a report (its first line is not a report's separator line); set aside\n"),
            std::string::npos) << err;
#ifdef _WIN32
  // On Windows the system's wording is not compared, only that the file is named; elsewhere the
  // text is that of strerror(ENOENT).
  EXPECT_NE(err.find("missing.txt: "), std::string::npos) << err;
#else
  EXPECT_NE(err.find(std::string("missing.txt: ") + std::strerror(ENOENT) + "; skipped"), std::string::npos) << err;
#endif
  const auto records = Csv(out);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1][0], "a.txt");
  EXPECT_EQ(records[2][0], "d.txt");
  // Equal to the header's size, so there is no such column: facts of a report that fails later
  // must not leave a trace in the header.
  EXPECT_EQ(ColumnOf(records[0], "General/Processor/Only Here"), records[0].size());
}

// Covers missing or unknown option values, the wrong number or kind of paths for --diff, options
// that do not combine, and an output file in a folder that does not exist. In each case nothing
// may reach standard output.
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
    // The arguments are joined only to name the failing case in the messages.
    for (const auto& a : args) joined += a + " ";
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 2) << joined;
    EXPECT_NE(err.find("corvale-merge: "), std::string::npos) << joined;
    EXPECT_EQ(out, "") << joined;
  }
}

// The same four high bytes are read under each code page. 0x80 shows the difference best: the euro
// sign in 1252, the control character U+0080 in Latin-1, and on its own invalid in UTF-8, where it
// becomes U+FFFD.
TEST(Merge, CodepageDecidesHowHighBytesBecomeUtf8) {
  test::TempDir dir;
  std::string report = Fixture("win7.txt");
  // The bytes go in front of the fixture's own name, so each expected value still ends in VM. In
  // UTF-8, 0xC4 would begin a two-byte character, but the r after it cannot continue one, so only
  // 0xC4 is replaced and the r is kept.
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
    // The row is read with this index below, so a missing column has to stop the test here.
    ASSERT_LT(column, records[0].size());
    EXPECT_EQ(records.at(1).at(column), c.machine) << (c.options.empty() ? "default" : c.options[1]);
  }
}

TEST(Merge, ColumnsAreTheUnionInReportOrder) {
  test::TempDir dir;
  const std::string good = Fixture("win7.txt");
  // The Video BIOS's date only in b.txt: its column comes after the Video BIOS's version.
  const std::string video = "- Video BIOS :\r\n\t BIOS Version : N/A\r\n";
  test::WriteAll(dir / "a.txt", Replace(Replace(good, "\t Security Present : False\r\n", ""),
                                        video + "\t BIOS Date : N/A\r\n", video));
  test::WriteAll(dir / "b.txt", good);
  std::string out, err;
  ASSERT_EQ(test::Run({dir.Path().string()}, out, err), 0) << err;
  const auto records = Csv(out);
  const auto& h = records.at(0);
  const std::size_t user = ColumnOf(h, "General/Windows Network/User Name");
  const std::size_t security = ColumnOf(h, "General/Windows Network/Security Present");
  const std::size_t total = ColumnOf(h, "General/Memory Information/Total Physical Memory");
  const std::size_t version = ColumnOf(h, "BIOS/Video BIOS/BIOS Version");
  const std::size_t added = ColumnOf(h, "BIOS/Video BIOS/BIOS Date");
  const std::size_t winsock = ColumnOf(h, "Socket/Windows Socket Information/Winsock Version");
  // Adjacent indexes are checked on both sides of each added column: User Name, Security Present,
  // Total Physical Memory, and likewise for the BIOS date between the BIOS version and the Winsock
  // version.
  EXPECT_EQ(security, user + 1);
  EXPECT_EQ(total, security + 1);
  EXPECT_EQ(added, version + 1);
  EXPECT_EQ(winsock, added + 1);
  // The report without the fact has an empty cell, which is not the same as the False given by the
  // other one.
  EXPECT_EQ(records.at(1).at(security), "");
  EXPECT_EQ(records.at(2).at(security), "False");
  EXPECT_EQ(records.at(1).at(added), "");
  EXPECT_EQ(records.at(2).at(added), "N/A");
}

TEST(Diff, ShowsChangedFactsWithBothValuesAndLeavesLiveFiguresOut) {
  test::TempDir dir;
  const std::string a = Fixture("win7.txt");
  // Putting a 9 in front changes the value whatever the fixture has there. The same is done to
  // Used Memory and Bytes Free, so these do differ, and their absence from the output is due to
  // being live figures.
  std::string b = Replace(a, "\t Speed : ", "\t Speed : 9");
  b = Replace(b, "\t Used Memory: ", "\t Used Memory: 9");
  b = Replace(b, "\t\t Bytes Free ", "\t\t Bytes Free 9");
  b = Replace(b, "\t Machine Name : ", "\t Machine Name : \"Q\" ");
  b = Replace(b, "\t Revision : ", "\t Stepping Note : new\r\n\t Revision : ");
  b = Replace(b, "Serial Number : 5A00-0000 ", "Serial Number : 5A00-0001 ");
  test::WriteAll(dir / "a.txt", a);
  test::WriteAll(dir / "b.txt", b);
  std::string out, err;
  // As with the usual diff tools, 1 means that differences were found and 0 that there were none;
  // 2 is kept for trouble.
  ASSERT_EQ(test::Run({"--diff", dir / "a.txt", dir / "b.txt"}, out, err), 1) << err;
  // Gives the text from the fact's name to the end of its line, or an empty string when the fact
  // is not in the output.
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
  // Values stand in quotes and a quote inside is doubled, so "Q" VM is written as """Q"" VM".
  EXPECT_NE(lines[2].find("Machine Name: \"VM\" -> \"\"\"Q\"\" VM\""), std::string::npos) << out;
  // The quotes also make the trailing space of the serial number visible, which must be neither
  // lost nor treated as a difference.
  EXPECT_EQ(lines[3], "Disk/Z:/Serial Number: \"5A00-0000 \" -> \"5A00-0001 \"") << out;

  ASSERT_EQ(test::Run({"--all", "--diff", dir / "a.txt", dir / "b.txt"}, out, err), 1) << err;
  EXPECT_NE(out.find("General/Memory Information/Used Memory: \""), std::string::npos) << out;
  EXPECT_NE(out.find("Disk/C:/Bytes Free: \""), std::string::npos) << out;
  EXPECT_FALSE(speedLine(out).empty());

  ASSERT_EQ(test::Run({"--diff", dir / "a.txt", dir / "a.txt"}, out, err), 0) << err;
  EXPECT_EQ(out, "");
  test::WriteAll(dir / "cut.txt", a.substr(0, a.size() / 2));
  // A merge skips a report that is cut short and goes on, but a comparison needs both sides, so
  // here the result is 2 and the file is named.
  EXPECT_EQ(test::Run({"--diff", dir / "a.txt", dir / "cut.txt"}, out, err), 2);
  EXPECT_NE(err.find("cut.txt: line "), std::string::npos) << err;
  EXPECT_EQ(test::Run({"--diff", dir / "a.txt", dir / "missing.txt"}, out, err), 2);
  EXPECT_NE(err.find("missing.txt: "), std::string::npos) << err;
}

// The five bytes that Windows-1252 leaves undefined become the control characters of the same
// number, 0x81 giving U+0081. For UTF-8 the cases are an overlong form, a surrogate, a value above
// U+10FFFF and two characters cut short; each byte of such a sequence gives its own U+FFFD.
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
  // One string is used for all cases on purpose: the conversion has to replace what the previous
  // case left in it, or the second comparison would already fail.
  std::string out;
  for (const Case& c : cases) {
    merge::ConvertToUtf8(c.in, c.cp, out);
    EXPECT_EQ(out, c.out) << static_cast<int>(c.cp) << " [" << c.in << "]";
  }
  merge::Codepage cp = merge::Codepage::Latin1;
  // Numbers and names are both accepted, in capitals or small letters. Only the return value is
  // checked here; what the code pages do is tested above.
  for (const char* good : {"1252", "CP1252", "Windows-1252", "28591", "latin1", "ISO-8859-1", "65001", "UTF-8"}) {
    EXPECT_TRUE(merge::ParseCodepage(good, cp)) << good;
  }
  for (const char* bad : {"", "437", "12520", "utf", "1252 "}) {
    // A name that is refused must leave the caller's value alone, so it is set to a known one
    // before each try. "12520" and "1252 " show that the whole text has to match, not just its
    // beginning.
    cp = merge::Codepage::Latin1;
    EXPECT_FALSE(merge::ParseCodepage(bad, cp)) << bad;
    EXPECT_EQ(cp, merge::Codepage::Latin1) << bad;
  }
}

// Quotes are needed for a comma, a quote, a line break, and a space at either end, which some
// readers would otherwise trim. Spaces inside, brackets, backslashes and the | between joined
// values need none.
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
    // A new string for each case, because AppendCsvField adds to what is already there.
    std::string out;
    merge::AppendCsvField(out, in);
    EXPECT_EQ(out, expected) << in;
  }
}

}  // namespace

namespace {

// The File, Machine pairs of a table, wide or long (one per report).
std::vector<std::pair<std::string, std::string>> Identities(const std::string& csv) {
  std::vector<std::pair<std::string, std::string>> ids;
  const auto records = Csv(csv);
  for (std::size_t r = 1; r < records.size(); ++r) {
    std::pair<std::string, std::string> id = {records[r].at(0), records[r].at(1)};
    // The long table has many rows for one report, and they stand together, so comparing with the
    // last pair is enough to reduce them to one. In the wide table each row is already a report of
    // its own, so the same function serves both.
    if (ids.empty() || ids.back() != id) ids.push_back(id);
  }
  return ids;
}

}  // namespace

// File is the path in the folder named, after the folder's name when several are named, so
// two folders of the same machines give distinct keys; -r reads subfolders; --latest keeps each
// machine's newest report (a tie goes to the later path). Both tables name the same reports and
// the same Machine.
TEST(Merge, FileKeysEveryReportAndLatestKeepsEachMachinesNewest) {
  test::TempDir dir;
  const fs::path share = dir.Path() / "share";
  // create_directories also makes now and other on the way. The two folders named last are needed
  // for the clash at the end.
  for (const char* folder : {"last", "now/site", "other/last"}) fs::create_directories(share / folder);
  const std::string good = Fixture("win7.txt");
  const auto machine = [&good](const std::string& name) {
    return Replace(good, "Machine Name : VM", "Machine Name : " + name);
  };
  const std::pair<const char*, std::string> reports[] = {
      {"last/pc-1.txt", machine("PC-1")},
      {"last/pc-2.txt", machine("PC-2")},
      {"now/pc-1.txt", machine("PC-1")},
      // A second Machine Name line: the first is the machine, in both tables.
      {"now/pc-2b.txt", machine("PC-2\r\n\t Machine Name : Other")},
      // A name that holds the wide cell's " | ".
      {"now/site/pc-3.txt", machine("PC-3 | B")},
      {"other/last/pc-9.txt", machine("PC-9")},
  };
  // All times are derived from a fixture's own file time, so the reports are exactly equal in age
  // or exactly a day apart, which the tie between the two PC-2 reports needs.
  const auto now = fs::last_write_time(Fixtures().at(0));
  for (const auto& [path, text] : reports) {
    test::WriteAll(share / path, text);
    // The last/ reports are a day older, but for last/pc-2.txt, as new as now/pc-2b.txt.
    const bool older = std::string(path).rfind("last/", 0) == 0 && std::string(path) != "last/pc-2.txt";
    // last/pc-2.txt and now/pc-2b.txt get the same time. With --latest the later path wins, so
    // now/pc-2b.txt is kept. pc-9.txt is current and the only report of its machine.
    fs::last_write_time(share / path, older ? now - std::chrono::hours(24) : now);
  }
  using Ids = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    std::vector<std::string> args;
    Ids ids;
    std::string closing;
  };
  const std::string last = (share / "last").string(), nowFolder = (share / "now").string();
  // A single folder gives paths without its name (pc-1.txt), several put it in front
  // (last/pc-1.txt). Without -r, now/site is not read, which is why PC-3 is missing from the first
  // and third cases. In the last one six reports are found and two are left out, which leaves
  // four.
  const Case cases[] = {
      {{last, nowFolder},
       {{"last/pc-1.txt", "PC-1"}, {"last/pc-2.txt", "PC-2"}, {"now/pc-1.txt", "PC-1"}, {"now/pc-2b.txt", "PC-2"}},
       "4 reports merged, 0 skipped, 0 refused"},
      {{"-r", nowFolder}, {{"pc-1.txt", "PC-1"}, {"pc-2b.txt", "PC-2"}, {"site/pc-3.txt", "PC-3 | B"}},
       "3 reports merged, 0 skipped, 0 refused"},
      {{"--latest", last, nowFolder}, {{"now/pc-1.txt", "PC-1"}, {"now/pc-2b.txt", "PC-2"}},
       "2 reports merged, 0 skipped, 0 refused, 2 older left out"},
      {{"-r", "--latest", share.string()},
       {{"now/pc-1.txt", "PC-1"}, {"now/pc-2b.txt", "PC-2"}, {"now/site/pc-3.txt", "PC-3 | B"},
        {"other/last/pc-9.txt", "PC-9"}},
       "4 reports merged, 0 skipped, 0 refused, 2 older left out"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    // Each case runs for both tables against the same list, so they cannot disagree about which
    // reports or machines they hold.
    for (bool longTable : {false, true}) {
      std::vector<std::string> args = c.args;
      if (longTable) args.insert(args.begin(), "--long");
      std::string out, err;
      EXPECT_EQ(test::Run(args, out, err), 0) << joined << err;
      EXPECT_EQ(Identities(out), c.ids) << (longTable ? "--long " : "") << joined;
      EXPECT_EQ(err, "corvale-merge: " + c.closing + "\n") << joined;
    }
  }
  // Two folders of one name, or two reports named with one file name, would give two rows one
  // File.
  std::string out, err;
  // Both folders would give last/ as the beginning of File, and a row could no longer be traced to
  // its report, so the run is refused.
  EXPECT_EQ(test::Run({last, (share / "other" / "last").string()}, out, err), 2);
  EXPECT_NE(err.find("two folders named last: "), std::string::npos) << err;
  EXPECT_EQ(test::Run({(share / "last" / "pc-1.txt").string(), (share / "now" / "pc-1.txt").string()}, out, err), 2);
  EXPECT_NE(err.find("two reports named pc-1.txt: "), std::string::npos) << err;
  EXPECT_EQ(out, "");
}

// --bytes: every size of the wide table is the long table's Bytes, in a column that says so;
// a size that is not one stays empty, and a number is never taken for a formula.
TEST(WideTable, BytesGivesEachSizeAsTheLongTablesBytes) {
  // The long table's Bytes serve as the reference for the wide one, and a third run without
  // --bytes shows what the option must leave as it was.
  test::TempDir dir;
  for (const auto& path : Fixtures()) fs::copy_file(path, dir.Path() / path.filename());
  std::string odd = Fixture("win7.txt");
  // Two odd sizes: -5 B is a number, though negative, and has to come out as -5 without the
  // apostrophe that guards formulas; N/A is no size and has to leave the cell empty.
  odd = Replace(odd, "Used Memory: 1.10 GB", "Used Memory: -5 B");
  odd = Replace(odd, "Bytes Total 251.97 GB", "Bytes Total N/A");
  test::WriteAll(dir / "zz-odd.txt", odd);
  std::string wide, longTable, plain, err;
  ASSERT_EQ(test::Run({"--bytes", dir.Path().string()}, wide, err), 0) << err;
  ASSERT_EQ(test::Run({"--long", dir.Path().string()}, longTable, err), 0) << err;
  ASSERT_EQ(test::Run({dir.Path().string()}, plain, err), 0) << err;
  const auto w = Csv(wide), l = Csv(longTable), p = Csv(plain);
  // The option changes columns but adds none and drops no rows, so below the two wide tables can
  // be compared by the same row and column numbers.
  ASSERT_EQ(w.size(), p.size());
  ASSERT_EQ(w.at(0).size(), p.at(0).size());
  // The rows of the wide table by File.
  std::map<std::string, std::size_t> rowOf;
  for (std::size_t r = 1; r < w.size(); ++r) rowOf[w[r][0]] = r;
  std::size_t sizes = 0;
  for (std::size_t r = 1; r < l.size(); ++r) {
    const auto& f = l[r];  // File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes
    // The wide name has the Key in the middle when there is one, and the Block otherwise:
    // Disk/C:/Bytes Total for a drive, but General/Memory Information/Used Memory for the rest.
    const bool drive = !f[5].empty();
    const std::string name = f[3] + "/" + (drive ? f[5] : f[4]) + "/" + f[6];
    const std::size_t column = ColumnOf(w[0], name + " (bytes)");
    // Passes over facts that are not sizes. A fact without bytes whose column does exist, such as
    // the N/A total, is still checked: its wide cell must be empty too.
    if (f[9].empty() && column == w[0].size()) continue;
    ++sizes;
    ASSERT_LT(column, w[0].size()) << name;
    EXPECT_EQ(w[rowOf.at(f[0])].at(column), f[9]) << f[0] << " " << name;
    EXPECT_EQ(p[0].at(column), name);
  }
  // Makes sure that the loop has compared something. If no column were recognised as a size, each
  // row would be passed over and the test would pass without checking anything.
  EXPECT_GT(sizes, 6 * Fixtures().size());
  const std::size_t odd1 = rowOf.at("zz-odd.txt");
  EXPECT_EQ(w[odd1].at(ColumnOf(w[0], "General/Memory Information/Used Memory (bytes)")), "-5");
  EXPECT_EQ(w[odd1].at(ColumnOf(w[0], "Disk/C:/Bytes Total (bytes)")), "");
  // Every other column as without --bytes.
  for (std::size_t c = 0; c < w[0].size(); ++c) {
    // A header that differs belongs to a column of bytes, which was checked above. The others must
    // have the same cells in both tables.
    if (w[0][c] != p[0][c]) continue;
    for (std::size_t r = 1; r < w.size(); ++r) EXPECT_EQ(w[r][c], p[r][c]) << w[0][c];
  }
}

// A value's control characters (a volume label's escape sequence) reach a terminal as \xNN;
// a tab stays a tab.
TEST(Diff, ControlCharactersAreShownEscaped) {
  test::TempDir dir;
  const std::string a = Fixture("win7.txt");
  test::WriteAll(dir / "a.txt", a);
  // Only C:'s volume name is empty in this form. The new value holds escape sequences that could
  // set a terminal's title or clear its screen, along with a tab, 0x7f and 0x01.
  test::WriteAll(dir / "b.txt", Replace(a, "\t\t Volume Name: \r\n",
                                        "\t\t Volume Name: \x1b]0;x\x07\x1b[2J\tT\x7f\x01\r\n"));
  std::string out, err;
  ASSERT_EQ(test::Run({"--diff", dir / "a.txt", dir / "b.txt"}, out, err), 1) << err;
  // The whole output is compared, so no control byte can slip through elsewhere: 0x1b is written
  // as the four characters \x1b and 0x07 as \x07, while the tab before the T is still a real tab.
  EXPECT_EQ(out, "Disk/C:/Volume Name: \"\" -> \"\\x1b]0;x\\x07\\x1b[2J\tT\\x7f\\x01\"\r\n");
}
