// The report reader: how facts are named, which inputs it refuses and where, and that no input
// makes it misbehave.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Codepage.h"
#include "Report.h"
#include "Table.h"
#include "TestUtil.h"

namespace {

// Checks the reader at two levels. One test hands a small written report to merge::ParseReport and
// compares the stream of facts a sink receives. The others add whole reports to a merge::Table and
// look at its cells, columns and row count. Broken and borderline texts come from editing a
// fixture report in one place, and the line where an error is expected is mostly counted in that
// unedited report. The last test edits the fixtures at random and adds everything to one shared
// table, which must still write well-formed CSV at the end.
const char kSep[] = "---------------------------------------------------------------------";

// The last line gets its CR LF too, so the text ends in a complete separator line. An empty string
// in the list becomes an empty line.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// Every rule of naming in one small report.
const std::vector<std::string> kNamingReport = {
    kSep, "[General Information]", "",
    "- OS Version :", "\t Windows 6.1 (Build 7601) Service Pack 1",
    "\t Is System NT based? : True", "",
    "- Memory Information :", "\t Total Physical Memory: 23.54 GB", "\t Used Memory: 1.84 GB", "",
    kSep, "[BIOS Information]", "",
    "- System BIOS : ", "\t Identifier : AT compatible ", "",
    kSep, "[Socket Information]", "",
    "- Windows Socket Information : ", "\t Winsock Version : 1.1 ", "",
    "-Local Host localhost Info :", "\t Address List", "\t\t (# 0) 127.0.0.1", "",
    "-Local Machine pc-7 Info :", "\t Address List", "\t\t (# 0) 10.0.0.7",
    "\t\t (# 1) 192.168.1.7", "- GetHostByName() failed.", "",
    kSep, "[Environment Information]", "",
    "- Boot Type : ", "\t Normal", "",
    "- Command :", "\t Interpreter: C:\\windows\\system32\\cmd.exe ", "\t Path: C:\\a : b;C:\\c ", "",
    kSep, "[Disk Information]", "",
    "-Drive: A:\\ (Removable Media)", "-Drive: C:\\ (Fixed Disk)", "\t Misc Volume Info:",
    "\t\t Volume Name: ", "\t\t Serial Number : 4300-0000 ", "",
    "\t Volume Flags:", "\t\t File Case Is Preserved.", "\t\t Security Is Preserved And Enforced.", "",
    "\t Volume Size Info:", "\t\t Bytes Total 251.97 GB", "",
    "-Drive: M:\\", "Volume Information Error", "",
    "-Drive: N:\\ (Network Drive)", "Volume Information Error", "",
    "\t Volume Size Info:", "\t\t Bytes Total 1.00 TB", "", "",
    kSep, "[Miscellaneous Information]", "",
    "- Mouse Information : ", "\t Mouse Wheel Present :  True", "",
    kSep};

// Holds its own strings, so the facts can be compared after ParseReport has returned. seq is part
// of equality: two address lines of one block differ by 1 and 2 as well as by value.
struct Collected {
  std::string name, category, block, key, label, value;
  std::uint32_t seq;
  bool operator==(const Collected& o) const {
    return name == o.name && category == o.category && block == o.block && key == o.key &&
           label == o.label && value == o.value && seq == o.seq;
  }
};

// GoogleTest prints a mismatch through this operator. The value stands in brackets so that a kept
// blank at its end, as in "AT compatible ", shows in the failure text.
std::ostream& operator<<(std::ostream& s, const Collected& f) {
  return s << "{" << f.name << " | " << f.category << " | " << f.block << " | " << f.key << " | "
           << f.label << " | " << f.seq << " | [" << f.value << "]}";
}

// Facts are kept in the order they are reported, which is what lets the naming test compare them
// index by index.
struct Collect : merge::FactSink {
  std::vector<Collected> facts;
  void OnFact(const merge::Fact& f) override {
    facts.push_back({std::string(f.name), std::string(f.category), std::string(f.block),
                     std::string(f.key), std::string(f.label), std::string(f.value), f.seq});
  }
};

TEST(ReportNaming, EveryLineShapeGetsItsNameAndExactValue) {
  // Order matters here as well as content. A line splits at its first colon: "Path: C:\a : b;C:\c
  // " keeps the later " : " and its last blank in the value. One blank after the colon is dropped
  // and a second stays, so "Mouse Wheel Present :  True" gives " True". "Misc Volume Info:" and
  // "Volume Size Info:" give no fact and no part of a name, while "Volume Flags:" and "Address
  // List" become the label of the lines under them, numbered by seq from 1.
  const std::vector<Collected> expected = {
      {"General/OS Version", "General", "OS Version", "", "", "Windows 6.1 (Build 7601) Service Pack 1", 1},
      {"General/OS Version/Is System NT based?", "General", "OS Version", "", "Is System NT based?", "True", 1},
      {"General/Memory Information/Total Physical Memory", "General", "Memory Information", "",
       "Total Physical Memory", "23.54 GB", 1},
      {"General/Memory Information/Used Memory", "General", "Memory Information", "", "Used Memory", "1.84 GB", 1},
      {"BIOS/System BIOS/Identifier", "BIOS", "System BIOS", "", "Identifier", "AT compatible ", 1},
      {"Socket/Windows Socket Information/Winsock Version", "Socket", "Windows Socket Information", "",
       "Winsock Version", "1.1 ", 1},
      {"Socket/Local Host", "Socket", "Local Host", "", "", "localhost", 1},
      {"Socket/Local Host/Address List", "Socket", "Local Host", "", "Address List", "(# 0) 127.0.0.1", 1},
      {"Socket/Local Machine", "Socket", "Local Machine", "", "", "pc-7", 1},
      {"Socket/Local Machine/Address List", "Socket", "Local Machine", "", "Address List", "(# 0) 10.0.0.7", 1},
      {"Socket/Local Machine/Address List", "Socket", "Local Machine", "", "Address List", "(# 1) 192.168.1.7", 2},
      {"Socket/Local Machine/(message)", "Socket", "Local Machine", "", "(message)", "- GetHostByName() failed.", 1},
      {"Environment/Boot Type", "Environment", "Boot Type", "", "", "Normal", 1},
      {"Environment/Command/Interpreter", "Environment", "Command", "", "Interpreter", "C:\\windows\\system32\\cmd.exe ", 1},
      {"Environment/Command/Path", "Environment", "Command", "", "Path", "C:\\a : b;C:\\c ", 1},
      {"Disk/A:", "Disk", "Drive", "A:", "", "Removable Media", 1},
      {"Disk/C:", "Disk", "Drive", "C:", "", "Fixed Disk", 1},
      {"Disk/C:/Volume Name", "Disk", "Drive", "C:", "Volume Name", "", 1},
      {"Disk/C:/Serial Number", "Disk", "Drive", "C:", "Serial Number", "4300-0000 ", 1},
      {"Disk/C:/Volume Flags", "Disk", "Drive", "C:", "Volume Flags", "File Case Is Preserved.", 1},
      {"Disk/C:/Volume Flags", "Disk", "Drive", "C:", "Volume Flags", "Security Is Preserved And Enforced.", 2},
      {"Disk/C:/Bytes Total", "Disk", "Drive", "C:", "Bytes Total", "251.97 GB", 1},
      {"Disk/M:", "Disk", "Drive", "M:", "", "", 1},
      {"Disk/M:/(message)", "Disk", "Drive", "M:", "(message)", "Volume Information Error", 1},
      {"Disk/N:", "Disk", "Drive", "N:", "", "Network Drive", 1},
      {"Disk/N:/(message)", "Disk", "Drive", "N:", "(message)", "Volume Information Error", 1},
      {"Disk/N:/Bytes Total", "Disk", "Drive", "N:", "Bytes Total", "1.00 TB", 1},
      {"Miscellaneous/Mouse Information/Mouse Wheel Present", "Miscellaneous", "Mouse Information", "",
       "Mouse Wheel Present", " True", 1},
  };
  Collect sink;
  merge::ReportError error;
  ASSERT_TRUE(merge::ParseReport(Lines(kNamingReport), sink, error))
      << "line " << error.line << ": " << error.message;
  // Stops the test on a different count, because the loop below indexes both vectors up to
  // expected.size().
  ASSERT_EQ(sink.facts.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(sink.facts[i], expected[i]) << "fact " << i;
  }
}

// The time is the same for every report, so what differs between two calls is only the name and
// the text.
merge::Table::Added Add(merge::Table& table, std::string_view name, std::string_view text,
                        merge::ReportError& error) {
  return table.AddReport(name, "2026-12-17T10:22:00Z", text, error);
}
constexpr merge::Table::Added kYes = merge::Table::Added::Yes;

// The report has an "Address List" in two blocks and "Bytes Total" under two drives. Two values
// under one label in one block share a cell, joined by " | ", while the single address of Local
// Host stays out of Local Machine's cell.
TEST(ReportNaming, RepeatsJoinOnlyWithinTheirBlock) {
  merge::Table table;
  merge::ReportError error;
  ASSERT_EQ(Add(table, "pc.txt", Lines(kNamingReport), error), kYes) << error.message;
  const std::pair<const char*, const char*> cells[] = {
      {"Disk/A:", "Removable Media"},
      {"Disk/C:", "Fixed Disk"},
      {"Disk/N:", "Network Drive"},
      {"Disk/C:/Bytes Total", "251.97 GB"},
      {"Disk/N:/Bytes Total", "1.00 TB"},
      {"Disk/C:/Volume Flags", "File Case Is Preserved. | Security Is Preserved And Enforced."},
      {"Socket/Local Host/Address List", "(# 0) 127.0.0.1"},
      {"Socket/Local Machine/Address List", "(# 0) 10.0.0.7 | (# 1) 192.168.1.7"},
  };
  for (const auto& [column, value] : cells) {
    std::string_view cell;
    ASSERT_TRUE(table.Cell(0, column, cell)) << column;
    EXPECT_EQ(cell, value) << column;
  }
}

// No text of a report reaches another fact's cell: a "/" or a backslash inside a block or a
// label stays apart from the "/" between a name's parts, and only a drive block is named by its
// drive key.
TEST(ReportNaming, NoTextOfAReportWritesIntoAnotherFactsCell) {
  const std::string good = test::Fixture("win7.txt");
  // The lines passed in already end in CR LF, so the one added here makes the empty line that
  // closes the new block before the header that follows it.
  const auto before = [&good](const std::string& header, const std::string& lines) {
    return test::Replace(good, header, lines + "\r\n" + header);
  };
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::pair<const char*, const char*>> cells;  // column, value
  };
  // Each case reads two cells: the real fact, which must keep its value, and the intruder, which
  // must turn up under an escaped name. A slash in a block or label is written "\/" and a
  // backslash is doubled, so a block Processor\/Speed is named Processor\\\/Speed and cannot meet
  // Processor/Speed, named Processor\/Speed. A plain block called C: gets a backslash in front,
  // which leaves Disk/C: to the drive.
  const Case cases[] = {
      {"a block named C:/Bytes Free", before("-Drive: C:\\", "- C:/Bytes Free :\r\n\t 1.00 PB\r\n"),
       {{"Disk/C:/Bytes Free", "74.12 GB"}, {"Disk/C:\\/Bytes Free", "1.00 PB"}}},
      {"a block named Processor/Speed", before("- Windows Network :", "- Processor/Speed :\r\n\t 9 GHz\r\n"),
       {{"General/Processor/Speed", "2.10GHz"}, {"General/Processor\\/Speed", "9 GHz"}}},
      {"a block whose backslash comes before a slash",
       before("- Windows Network :", "- Processor\\/Speed :\r\n\t 8 GHz\r\n\r\n- Processor/Speed :\r\n\t 9 GHz\r\n"),
       {{"General/Processor\\\\\\/Speed", "8 GHz"}, {"General/Processor\\/Speed", "9 GHz"}}},
      {"a label with a slash", test::Replace(good, "\t Speed : ", "\t Max/Speed : 9 GHz\r\n\t Speed : "),
       {{"General/Processor/Speed", "2.10GHz"}, {"General/Processor/Max\\/Speed", "9 GHz"}}},
      {"a plain block named like a drive", before("-Drive: C:\\", "- C: :\r\n\t Hijacked\r\n"),
       {{"Disk/C:", "Fixed Disk"}, {"Disk/\\C:", "Hijacked"}}},
  };
  for (const Case& c : cases) {
    merge::Table table;
    merge::ReportError error;
    ASSERT_EQ(table.AddReport("pc.txt", "2026-12-17T10:22:00Z", c.text, error), merge::Table::Added::Yes)
        << c.name << ": line " << error.line << ": " << error.message;
    for (const auto& [column, value] : c.cells) {
      std::string_view cell;
      // A missing column does not end the test. The cell then stays empty, the comparison below
      // fails too, and the remaining cases still run.
      EXPECT_TRUE(table.Cell(0, column, cell)) << c.name << ": no column " << column;
      EXPECT_EQ(cell, value) << c.name << ": " << column;
    }
  }
}

// Line number (from 1) of the first occurrence of needle in text.
std::size_t LineOf(const std::string& text, const std::string& needle) {
  const std::size_t at = text.find(needle);
  // 0 is no line number, so it cannot be taken for a match on the first line, which gives 1.
  if (at == std::string::npos) return 0;
  std::size_t line = 1;
  for (std::size_t i = 0; i < at; ++i) line += text[i] == '\n';
  return line;
}

// Counts line ends, so an unfinished last line is left out. For a text that ends in CR LF, this
// count plus one is the line just past its end.
std::size_t LineCount(const std::string& text) {
  std::size_t n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// Changes the first occurrence only, and returns the text as it was when there is none. A
// malformed case whose search text is absent would therefore pass in the good report and fail for
// being accepted.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Each drive is a header line without any details, which is enough to be counted as a block, and
// it adds exactly one line per letter to the text.
std::string Drives(const std::string& letters) {
  std::string lines;
  for (char letter : letters) lines += std::string("-Drive: ") + letter + ":\\ (CD-ROM Drive)\r\n";
  return lines;
}

// Has to match the fixture's flag lines byte for byte, CR LF and tabs included, or the cases that
// swap in longer flags would leave the report unchanged.
const char kFlags[] =
    "\t Volume Flags:\r\n\t\t File Case Is Preserved.\r\n\t\t Security Is Preserved And Enforced.\r\n";

// Flag lines whose cell, joined, has 32,767 + extra UTF-16 units; the first begins with first.
std::string Flags(std::size_t extra, char first) {
  // The parts add up to the cell's length: 10,921 + 3 for " | " + 10,921 + 3 + 10,917 + 2 for the
  // last character = 32,767, and extra comes on top. The first character takes the place of an x,
  // so changing it does not change the sum.
  const std::string big(10921, 'x');
  return "\t Volume Flags:\r\n\t\t " + std::string(1, first) + big.substr(1) + "\r\n\t\t " + big +
         "\r\n\t\t " + std::string(10917 + extra, 'x') + "\xF0\x9F\x98\x80\r\n";
}

TEST(ReportErrors, MalformedInputsAreRefusedAtTheLineWhereReadingFailed) {
  const std::string good = test::ReadAll(test::Fixtures().at(0));
  const std::size_t lines = LineCount(good);
  ASSERT_GT(lines, 50u);
  const std::size_t diskAt = good.find("[Disk Information]");
  const std::size_t midBlock = good.find("\r\n", good.find("Volume Flags:", diskAt)) + 2;
  const std::size_t biosStart = good.find("[BIOS Information]");
  const std::size_t socketStart = good.find("[Socket Information]");
  std::string noLf = good;
  // Every pass removes one CR, so the loop ends when no CR LF is left.
  for (std::size_t at; (at = noLf.find("\r\n")) != std::string::npos;) noLf.replace(at, 2, "\n");
  // The length is given because the bytes include NULs, at the first of which a plain C string
  // would end. The literal is split after \x7f because the E that follows is a hex digit and would
  // be read as part of the escape.
  const std::string binary("\x7f" "ELF\x02\x01\x01\0\0\0\x03\0\x3e\0\x01\0\0\0\xff\xfe", 20);
  // Every letter but C and Z (which the report has) before Z, then A again after Z's block:
  // the 27th block, and the first letter named twice.
  std::string drives27 = Replace(good, "-Drive: Z:\\", Drives("ABDEFGHIJKLMNOPQRSTUVWXY") + "-Drive: Z:\\");
  // The place of the separator above the last category. In the unedited report it is one line
  // before [Miscellaneous Information]; the 24 added letters push it down by 24, and the extra A
  // block then takes its line. That is the + 24 - 1 in the expected line.
  const std::size_t last = drives27.find(std::string(kSep) + "\r\n[Miscellaneous");
  drives27.insert(last, "-Drive: A:\\\r\n");
  // C:'s flag lines as three whose joined cell has 32,767 + extra characters (UTF-16 units: the
  // last line ends in a character beyond U+FFFF, which counts two).
  const auto flags = [&](std::size_t extra, char first) { return Replace(good, kFlags, Flags(extra, first)); };

  struct Case {
    const char* name;
    std::string text;
    std::size_t line;
    const char* message;  // a part of the message
  };
  // The expected line is where reading has to stop, not always where the edit began. With the BIOS
  // category removed, the Socket header stands on the line where the BIOS header was expected. An
  // overlong flags cell is reported on its third line, 3 below "Volume Flags:", where the joined
  // length first passes the limit. With '=' in front the cell has 32,767 characters, but the
  // apostrophe put before it makes 32,768. The 27th drive block repeats A, and the case expects
  // the message about the number of blocks.
  const Case cases[] = {
      {"empty", "", 1, "empty"},
      {"binary", binary, 1, "CR LF"},
      {"binary with line ends", binary + "\r\n" + good, 1, "NUL"},
      {"no separator", good.substr(good.find("\r\n") + 2), 1, "separator"},
      {"LF line ends", noLf, 1, "LF without CR"},
      {"cut at a line end mid-block", good.substr(0, midBlock), LineCount(good.substr(0, midBlock)) + 1,
       "cut short"},
      {"cut mid-line", good.substr(0, midBlock - 5), LineCount(good.substr(0, midBlock)), "cut short"},
      {"cut before a category", good.substr(0, biosStart), LineCount(good.substr(0, biosStart)) + 1,
       "cut short"},
      {"category missing", good.substr(0, biosStart) + good.substr(socketStart),
       LineOf(good, "[BIOS Information]"), "expected [BIOS Information]"},
      {"header in other case", Replace(good, "[General Information]", "[general information]"), 2,
       "expected [General Information]"},
      {"no empty line under a header", Replace(good, "[Disk Information]\r\n\r\n", "[Disk Information]\r\n"),
       LineOf(good, "[Disk Information]") + 1, "empty line"},
      {"overlong line", Replace(good, "Processor Name : ", "Processor Name : " + std::string(20000, 'x')),
       LineOf(good, "Processor Name"), "longer"},
      {"CR without LF", Replace(good, "Machine Name : ", "Machine\rName : "), LineOf(good, "Machine Name"),
       "CR without LF"},
      {"NUL byte", Replace(good, "User Name : ", std::string("User\0Name : ", 12)), LineOf(good, "User Name"),
       "NUL"},
      {"text after the end", good + "extra\r\n", lines + 1, "after the last separator"},
      {"second report appended", good + good, lines + 1, "after the last separator"},
      {"fact line outside any block",
       Replace(good, "[Disk Information]\r\n\r\n", "[Disk Information]\r\n\r\n\t stray : x\r\n"),
       LineOf(good, "[Disk Information]") + 2, "outside any block"},
      // What only a hand-made report holds: every drive, every block, every cell is one.
      {"drive letter twice", Replace(good, "-Drive: Z:\\", "-Drive: C:\\"), LineOf(good, "-Drive: Z:"),
       "drive C: comes twice: not a Corvale report"},
      {"drive letter outside A to Z", Replace(good, "-Drive: Z:\\", "-Drive: [:\\"), LineOf(good, "-Drive: Z:"),
       "drive letter outside A to Z"},
      {"lower-case drive letter", Replace(good, "-Drive: Z:\\", "-Drive: z:\\"), LineOf(good, "-Drive: Z:"),
       "drive letter outside A to Z"},
      {"drive line without a letter", Replace(good, "-Drive: Z:\\", "-Drive: Z"), LineOf(good, "-Drive: Z:"),
       "without a drive letter"},
      {"drive line with more than its type", Replace(good, "-Drive: Z:\\ (Fixed Disk)", "-Drive: Z:\\ Fixed"),
       LineOf(good, "-Drive: Z:"), "not a drive type"},
      {"27 drive blocks", drives27, LineOf(good, "[Miscellaneous Information]") + 24 - 1,
       "more than 26 drive blocks: more than a report may hold"},
      {"block twice", Replace(good, "- Video BIOS :", "- System BIOS : "), LineOf(good, "- Video BIOS :"),
       "block BIOS/System BIOS comes twice"},
      {"cell of 32,768 characters", flags(1, 'x'), LineOf(good, "\t Volume Flags:") + 3,
       "would hold more than 32,767 characters"},
      {"cell of 32,767 characters and its apostrophe", flags(0, '='), LineOf(good, "\t Volume Flags:") + 3,
       "Disk/C:/Volume Flags would hold more than 32,767"},
  };
  for (const Case& c : cases) {
    // Each case gets a new table, so no rows and no columns afterwards shows that the facts read
    // before the error were taken back too.
    merge::Table table;
    merge::ReportError error;
    EXPECT_NE(Add(table, "x.txt", c.text, error), kYes) << c.name;
    EXPECT_EQ(error.line, c.line) << c.name << ": " << error.message;
    EXPECT_NE(error.message.find(c.message), std::string::npos) << c.name << ": " << error.message;
    EXPECT_EQ(table.RowCount(), 0u) << c.name;
    EXPECT_TRUE(table.ColumnNames().empty()) << c.name;
  }
}

// The bounds hold a real report's largest shapes: every letter a drive, a cell of exactly
// 32,767 characters.
TEST(ReportErrors, ReportsAtTheBoundsAreRead) {
  const std::string good = test::ReadAll(test::Fixtures().at(0));
  const std::pair<const char*, std::string> cases[] = {
      {"26 drive blocks", Replace(good, "-Drive: Z:\\", Drives("ABDEFGHIJKLMNOPQRSTUVWXY") + "-Drive: Z:\\")},
      {"cell of 32,767 characters", Replace(good, kFlags, Flags(0, 'x'))},
  };
  for (const auto& [name, text] : cases) {
    merge::Table table;
    merge::ReportError error;
    EXPECT_EQ(Add(table, "x.txt", text, error), kYes) << name << ": line " << error.line << ": " << error.message;
  }
  // One unit each for the characters of one, two and three bytes and two for the one of four
  // bytes: 5 units from 10 bytes.
  EXPECT_EQ(merge::Utf16Units("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), 5u);
}

TEST(ReportErrors, RefusedReportLeavesTheTableAsItWas) {
  const auto fixtures = test::Fixtures();
  merge::Table table;
  merge::ReportError error;
  ASSERT_EQ(Add(table, "a.txt", test::ReadAll(fixtures.at(0)), error), kYes);
  const auto before = table.ColumnNames();
  // New facts in several places of the order, then a cut: none of them may stay.
  std::string bad = test::ReadAll(fixtures.at(0));
  // A new label inside an existing block and, on the next line, a whole new block. The text is cut
  // at the disk category, which comes after the BIOS one, so the failure comes when new columns
  // have already been met.
  bad = Replace(bad, "\t Revision", "\t New First : 1\r\n\t Revision");
  bad = Replace(bad, "- Video BIOS :", "- New Block :\r\n\t New Second : 2\r\n\r\n- Video BIOS :");
  bad = bad.substr(0, bad.find("[Disk Information]"));
  EXPECT_NE(Add(table, "b.txt", bad, error), kYes);
  const auto after = table.ColumnNames();
  ASSERT_EQ(std::vector<std::string>(after.begin(), after.end()),
            std::vector<std::string>(before.begin(), before.end()));
  // The order links must still be sound: a good report after it lands where it should.
  ASSERT_EQ(Add(table, "c.txt", test::ReadAll(fixtures.at(0)), error), kYes);
  // The third report is the first one again, so it must find all its columns in place. More
  // columns would mean that something of the refused report had stayed or that the lookup had gone
  // wrong.
  EXPECT_EQ(table.ColumnNames().size(), before.size());
  EXPECT_EQ(table.RowCount(), 2u);
}

// Mutated real reports and random bytes: every one is either read whole or refused with a line
// inside the text (or just past it); a refused one changes nothing. Under AddressSanitizer this
// is also the check that nothing reads past a buffer.
TEST(ReportFuzz, MutatedReportsNeverMisbehave) {
  // A fixed seed repeats the same edits in each run of a build, so a failure can be reproduced.
  std::mt19937 rng(20261217);
  // Gives a number from 0 to n - 1. Without the check, n = 0 would wrap n - 1 round to the largest
  // size and allow any number.
  const auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  // An array of single characters and not a string, so sizeof is exactly the number of choices and
  // the NUL among them is one of the list.
  const char kInteresting[] = {'\r', '\n', '\t', ' ', '-', ':', '[', ']', '\0', '\x80', '\xff', '|', '"', ','};
  // One table takes every report of the test. Damage left by a refused one can then show up in a
  // later report or in the CSV at the end, not only in its own round.
  merge::Table table;
  std::string text;
  std::size_t accepted = 0, refused = 0;
  for (const auto& path : test::Fixtures()) {
    const std::string original = test::ReadAll(path);
    for (int round = 0; round < 400; ++round) {
      std::string s = original;
      const int edits = 1 + static_cast<int>(pick(4));
      for (int e = 0; e < edits; ++e) {
        // The position may equal the size, which lets an insertion land at the very end. erase,
        // insert and resize accept that position; the two cases that write to s[at] have to test
        // for it first.
        const std::size_t at = pick(s.size() + 1);
        switch (pick(6)) {
          case 0: if (at < s.size()) s[at] = kInteresting[pick(sizeof kInteresting)]; break;
          case 1: s.erase(at, pick(64)); break;
          case 2: s.insert(at, 1 + pick(8), kInteresting[pick(sizeof kInteresting)]); break;
          case 3: s.resize(at); break;
          case 4: {  // repeat a line
            // Finds the line around the position: from "ab\ncd\n" and position 4, the line end at
            // 2 gives begin 3 and end 5, and "cd\n" is inserted again at 3. With no line end
            // before it the line begins at 0. An unfinished last line is not repeated.
            const std::size_t start = s.rfind('\n', at == 0 ? 0 : at - 1);
            const std::size_t begin = start == std::string::npos ? 0 : start + 1;
            const std::size_t end = s.find('\n', begin);
            if (end != std::string::npos) s.insert(begin, s.substr(begin, end + 1 - begin));
            break;
          }
          default: if (at < s.size()) s[at] = static_cast<char>(pick(256)); break;
        }
      }
      // The edits are made on raw bytes and converted afterwards, so a byte such as \x80 or \xff
      // reaches the table as UTF-8. The line bounds below are therefore counted in text, which is
      // what the table was given.
      merge::ConvertToUtf8(s, merge::Codepage::Windows1252, text);
      const std::size_t rows = table.RowCount(), columns = table.ColumnNames().size();
      merge::ReportError error;
      if (Add(table, "f.txt", text, error) == kYes) {
        ++accepted;
        EXPECT_EQ(table.RowCount(), rows + 1);
      } else {
        ++refused;
        EXPECT_GE(error.line, 1u);
        // One past the count is allowed because a report cut at a line end is reported on the line
        // that should have followed.
        EXPECT_LE(error.line, LineCount(text) + 1);
        EXPECT_FALSE(error.message.empty());
        EXPECT_EQ(table.RowCount(), rows);
        EXPECT_EQ(table.ColumnNames().size(), columns);
      }
    }
  }
  for (int round = 0; round < 500; ++round) {
    std::string s(pick(3000), '\0');
    for (char& c : s) c = static_cast<char>(pick(256));
    // Half of the random texts start with a correct separator line, so that reading gets beyond
    // the check of the first line. These bytes are not converted, so they need not be valid UTF-8.
    if (round % 2 == 0) s = kSep + std::string("\r\n") + s;
    merge::ReportError error;
    EXPECT_NE(Add(table, "r.txt", s, error), kYes);
  }
  test::StringOut csv;
  ASSERT_TRUE(table.WriteCsv(csv, true));
  std::vector<std::vector<std::string>> records;
  std::string why;
  // Quotes, commas and line-end characters were among the inserted bytes, so parsing the output
  // back checks that the values accepted above are still quoted as well-formed records.
  EXPECT_TRUE(test::ParseCsv(csv.text, records, why)) << why;
  // Both counts must be above zero; otherwise one of the two branches, with all its checks, would
  // never have run.
  EXPECT_GT(accepted, 0u);
  EXPECT_GT(refused, 0u);
}

}  // namespace
