// --changes: two reports compared fact by fact, and two folders compared machine by machine:
// what is listed, in what order, what a refused or unnamed report does, the closing line and
// the exit codes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "ReportFacts.h"
#include "Table.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

using test::Fixture;
using test::Replace;

// "change name: before -> after", values joined by " | ", (none) for a side without the fact,
// [bytes] where a side has them.
std::vector<std::string> Compare(const std::string& before, const std::string& after, bool all = false) {
  // A report that fails to read is noted with EXPECT, not ASSERT, which could not be used here:
  // ASSERT returns without a value, and this function has to return its lines. The comparison
  // therefore still runs, and the test fails on the message as well as on the lines.
  merge::ReportFacts a, b;
  merge::ReportError error;
  EXPECT_TRUE(a.Read(before, error)) << error.message;
  EXPECT_TRUE(b.Read(after, error)) << error.message;
  std::vector<merge::FactChange> changes;
  merge::CompareFacts(a, b, all, changes);
  std::vector<std::string> lines;
  for (const merge::FactChange& c : changes) {
    // A null fact and a fact with an empty value must read differently. C:'s volume name is empty,
    // so adding a drive like it gives "(none) -> " with nothing after the arrow, while a missing
    // side always shows as (none).
    const auto shown = [](const merge::NamedFact* fact) {
      if (fact == nullptr) return std::string("(none)");
      std::string text;
      for (const std::string& value : fact->values) text += (text.empty() ? "" : " | ") + value;
      // The bytes are shown only where the fact says it has them, so a wrong hasBytes shows up as
      // a failed line: 23.54 GB appears with [25275882537], a file system name with no brackets.
      if (fact->hasBytes) text += " [" + std::to_string(fact->bytes) + "]";
      return text;
    };
    const char* kind = c.change == merge::Change::Changed ? "changed" : c.change == merge::Change::New ? "new" : "gone";
    // The name comes from whichever side exists. A new fact has a null before, so reading
    // before->name without this choice would crash on each added fact.
    lines.push_back(std::string(kind) + " " + (c.before ? c.before : c.after)->name + ": " + shown(c.before) + " -> " +
                    shown(c.after));
  }
  return lines;
}

// The C: drive block of win7.txt, with another letter.
std::string DriveBlock(const std::string& report, const std::string& letter) {
  // The block runs from C:'s heading to Z:'s, so it holds C:'s facts with their line ends and can
  // be put in or cut out whole. It relies on Z: coming straight after C: in win7.txt. Asked for
  // the letter C, it gives the block as it stands, which is how the test below takes the drive
  // out.
  const std::size_t start = report.find("-Drive: C:\\"), end = report.find("-Drive: Z:\\");
  return Replace(report.substr(start, end - start), "-Drive: C:\\", "-Drive: " + letter + ":\\");
}

// Each case edits the text of one real report and states the full list of changes expected, so an
// extra line fails as surely as a missing one. The same busier report is compared twice, without
// and with all, to show that only the flag brings Used Memory and Bytes Free into the list.
TEST(Changes, FactsThatDifferAreListedLiveFiguresOnlyWithAll) {
  const std::string win7 = Fixture("win7.txt");
  // The expected bytes are the printed figure times 1024 cubed, rounded to the nearest whole
  // number: 23.54 x 1073741824 = 25275882536.96, listed as 25275882537, and 31.54 GB comes to
  // 33865817129.
  const std::string moreMemory = Replace(win7, "Total Physical Memory: 23.54 GB", "Total Physical Memory: 31.54 GB");
  const std::string busier = Replace(Replace(win7, "Used Memory: 1.10 GB", "Used Memory: 2.10 GB"),
                                     "Bytes Free 74.12 GB", "Bytes Free 70.00 GB");
  // One of C:'s two flag lines gone: the name's values differ.
  const std::string oneFlag = Replace(win7, "\t\t Security Is Preserved And Enforced.\r\n", "");
  // D: goes in before Z:, not at the end, so that the order of the listed facts can be told from
  // one that merely appends what is new.
  const std::string withD = Replace(win7, "-Drive: Z:\\", DriveBlock(win7, "D") + "-Drive: Z:\\");
  const std::string withoutC = Replace(win7, DriveBlock(win7, "C"), "");
  // With two Bytes Total lines for one drive there is no single size to give, so the side after
  // has two joined values and no bracketed bytes, while the side before keeps its own.
  const std::string twoTotals = Replace(win7, "\t\t Bytes Total 251.97 GB\r\n", "\t\t Bytes Total 251.97 GB\r\n\t\t Bytes Total 1.00 GB\r\n");
  const struct {
    const char* what;
    std::string before, after;
    bool all;
    std::vector<std::string> expected;
  } cases[] = {
      {"the same report", win7, win7, true, {}},
      {"memory total, with its bytes", win7, moreMemory, false,
       {"changed General/Memory Information/Total Physical Memory: 23.54 GB [25275882537] -> 31.54 GB [33865817129]"}},
      {"live figures left out", win7, busier, false, {}},
      {"live figures with --all", win7, busier, true,
       {"changed General/Memory Information/Used Memory: 1.10 GB [1181116006] -> 2.10 GB [2254857830]",
        "changed Disk/C:/Bytes Free: 74.12 GB [79585743995] -> 70.00 GB [75161927680]"}},
      {"a value given twice: joined, no bytes", win7, oneFlag, false,
       {"changed Disk/C:/Volume Flags: File Case Is Preserved. | Security Is Preserved And Enforced. -> "
        "File Case Is Preserved."}},
      {"a drive added: its facts new, where it stands, live ones left out", win7, withD, false,
       {"new Disk/D:: (none) -> Fixed Disk", "new Disk/D:/Volume Name: (none) -> ",
        "new Disk/D:/File System: (none) -> NTFS", "new Disk/D:/Serial Number: (none) -> 4300-0000 ",
        "new Disk/D:/Max File Name Length: (none) -> 255",
        "new Disk/D:/Volume Flags: (none) -> File Case Is Preserved. | Security Is Preserved And Enforced.",
        "new Disk/D:/Bytes Total: (none) -> 251.97 GB [270550727393]"}},
      {"a drive taken out", win7, withoutC, false,
       {"gone Disk/C:: Fixed Disk -> (none)", "gone Disk/C:/Volume Name:  -> (none)",
        "gone Disk/C:/File System: NTFS -> (none)", "gone Disk/C:/Serial Number: 4300-0000  -> (none)",
        "gone Disk/C:/Max File Name Length: 255 -> (none)",
        "gone Disk/C:/Volume Flags: File Case Is Preserved. | Security Is Preserved And Enforced. -> (none)",
        "gone Disk/C:/Bytes Total: 251.97 GB [270550727393] -> (none)"}},
      {"the first fact gone: listed first, as no fact came before it", win7,
       Replace(Replace(win7, "\t Windows 6.1 (Build 7601) Service Pack 1\r\n", ""), "Total Physical Memory: 23.54 GB",
               "Total Physical Memory: 7.54 GB"),
       false,
       {"gone General/OS Version: Windows 6.1 (Build 7601) Service Pack 1 -> (none)",
        "changed General/Memory Information/Total Physical Memory: 23.54 GB [25275882537] -> 7.54 GB [8096013353]"}},
      {"a size given twice: no bytes, as --bytes gives none", win7, twoTotals, false,
       {"changed Disk/C:/Bytes Total: 251.97 GB [270550727393] -> 251.97 GB | 1.00 GB"}},
  };
  // EXPECT lets the remaining cases run after a failure, and the text in what says which one
  // failed.
  for (const auto& c : cases) EXPECT_EQ(Compare(c.before, c.after, c.all), c.expected) << c.what;
}

// Gone facts are not in the later report, so their place has to come from the earlier one. This
// test puts three kinds of change at different places in the report and checks that they come out
// in report order, not grouped by kind.
TEST(Changes, AGoneFactStandsAfterTheFactBeforeIt) {
  const std::string win7 = Fixture("win7.txt");
  // The processor's name gone and a drive D: taken out between C: and Z:, the memory changed.
  const std::string withD = Replace(win7, "-Drive: Z:\\", DriveBlock(win7, "D") + "-Drive: Z:\\");
  // Renaming the label makes one fact vanish and another appear at the same spot. Facts are
  // matched by name, so this is a gone line and a new line, not a changed one.
  std::string after = Replace(win7, "\t Processor Name : ", "\t Processor Label : ");
  after = Replace(after, "Total Physical Memory: 23.54 GB", "Total Physical Memory: 7.54 GB");
  const std::vector<std::string> lines = Compare(withD, after);
  // One gone, one new and one changed fact, then seven for drive D:, from its type to Bytes Total;
  // Bytes Free is a live figure and stays out. ASSERT stops the test here, since the lines below
  // index up to 9.
  ASSERT_EQ(lines.size(), 10u);
  // The label that went, then the one that came in its place.
  EXPECT_EQ(lines[0].rfind("gone General/Processor/Processor Name:", 0), 0u) << lines[0];
  // rfind with position 0 tests only the beginning of the line, so the processor's own text need
  // not be repeated here.
  EXPECT_EQ(lines[1].rfind("new General/Processor/Processor Label:", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2].rfind("changed General/Memory Information/Total Physical Memory:", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "gone Disk/D:: Fixed Disk -> (none)");
  EXPECT_EQ(lines[9], "gone Disk/D:/Bytes Total: 251.97 GB [270550727393] -> (none)");
}

// Two folders: before/ and after/, each report given its machine and its time.
struct Fleet {
  // The folder is the first member, so it exists before the constructor's body creates before/ and
  // after/ in it.
  test::TempDir dir;
  // The clock is read once for each Fleet. All file times are offsets from this one instant, so
  // the order of the reports by age does not depend on how long the writing takes.
  fs::file_time_type now = fs::file_time_type::clock::now();
  Fleet() {
    fs::create_directory(dir.Path() / "before");
    fs::create_directory(dir.Path() / "after");
  }
  void Put(const std::string& side, const std::string& name, const std::string& text,
           std::chrono::hours age = std::chrono::hours(0)) {
    const fs::path path = dir.Path() / side / name;
    test::WriteAll(path, text);
    // The time is set after the write, because writing would stamp the file anew. Reports in
    // before/ are a week old and those in after/ are current; age is then taken off. An age of 48
    // hours in after/ gives a report two days old, and a negative age gives one in the future.
    fs::last_write_time(path, now - (side == "before" ? std::chrono::hours(24 * 7) : std::chrono::hours(0)) - age);
  }
  int Run(std::vector<std::string> args, std::string& out, std::string& err) {
    // The options a test passes come first, then --changes and the two folders, with the earlier
    // side first. Swapping the folders would turn each new machine into a gone one.
    args.insert(args.end(), {"--changes", dir / "before", dir / "after"});
    return test::Run(args, out, err);
  }
};

// The default memory is the fixture's own figure, so machines made without a second argument
// differ only in their name. A test that changes the memory then expects exactly one changed fact.
std::string Machine(const std::string& name, const std::string& memory = "23.54 GB") {
  return Replace(Replace(Fixture("win7.txt"), "Machine Name : VM", "Machine Name : " + name),
                 "Total Physical Memory: 23.54 GB", "Total Physical Memory: " + memory);
}

// The CSV after its byte-order mark, which it must begin with.
std::vector<std::vector<std::string>> Csv(const std::string& text) {
  std::vector<std::vector<std::string>> records;
  std::string why;
  // The mark is checked here because the parser is given the text without it; otherwise a table
  // lacking the mark would pass unnoticed. On failure only the first 40 bytes are printed.
  EXPECT_EQ(text.rfind(std::string(merge::kUtf8Bom) + "Machine,Change,Fact,", 0), 0u) << text.substr(0, 40);
  EXPECT_TRUE(test::ParseCsv(std::string(test::WithoutBom(text)), records, why)) << why;
  return records;
}

// Machine, Change, Fact, Before, After of each row after the header.
std::vector<std::string> Rows(const std::string& out) {
  std::vector<std::string> rows;
  const auto records = Csv(out);
  // Starts at 1 to pass over the header. The file and time columns are left out of the joined
  // text, as the times depend on when the test runs; a machine that is only gone gives
  // "PC-GONE,gone,,,".
  for (std::size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].size(), 11u);
    rows.push_back(records[r][0] + "," + records[r][1] + "," + records[r][2] + "," + records[r][3] + "," +
                   records[r][4]);
  }
  return rows;
}

// PC-B is the same on both sides and so gives no row, though it counts as compared. The rows
// follow the machine's name and not the kind of change: PC-GONE comes before PC-NEW.
TEST(Changes, MachinesNewGoneAndChangedInMachineOrderEachByItsNewestReport) {
  Fleet fleet;
  fleet.Put("before", "b.txt", Machine("PC-B"));
  fleet.Put("before", "a.txt", Machine("PC-A"));
  fleet.Put("before", "gone.txt", Machine("PC-GONE"));
  // An older report of PC-A in after: its newest is the one compared.
  fleet.Put("after", "a-old.txt", Machine("PC-A", "1.00 GB"), std::chrono::hours(48));
  fleet.Put("after", "a.txt", Machine("PC-A", "15.54 GB"));
  fleet.Put("after", "b.txt", Machine("PC-B"));
  fleet.Put("after", "new.txt", Machine("PC-NEW"));
  std::string out, err;
  // Changes found are a normal result here and the exit code is 0, unlike --diff, which returns 1
  // when two reports differ.
  ASSERT_EQ(fleet.Run({}, out, err), 0) << err;
  const std::vector<std::string> expected = {
      "PC-A,changed,General/Memory Information/Total Physical Memory,23.54 GB,15.54 GB", "PC-GONE,gone,,,",
      "PC-NEW,new,,,"};
  // Had a-old.txt been taken for PC-A, the value after would be 1.00 GB instead of 15.54 GB.
  EXPECT_EQ(Rows(out), expected);
  const auto records = Csv(out);
  const std::vector<std::string> header = {"Machine", "Change", "Fact", "Before", "After", "Before (bytes)",
                                           "After (bytes)", "Before File", "Before Report Time", "After File",
                                           "After Report Time"};
  EXPECT_EQ(records.at(0), header);
  EXPECT_EQ(records.at(1).at(5), "25275882537");
  // The file columns give the path inside each side's own folder, without before/ or after/, so
  // both sides read a.txt here.
  EXPECT_EQ(records.at(1).at(7), "a.txt");
  EXPECT_EQ(records.at(1).at(9), "a.txt");
  EXPECT_EQ(records.at(2).at(7), "gone.txt");
  // A gone machine has no report on the later side, so its After File is empty; a new machine has
  // its file in that column instead.
  EXPECT_EQ(records.at(2).at(9), "");
  EXPECT_EQ(records.at(3).at(9), "new.txt");
  // Six merged are the three in before/ and the newest three in after/; a-old.txt is the one left
  // out. PC-A and PC-B are on both sides, which makes two compared.
  EXPECT_EQ(err, "corvale-merge: 2 machines compared, 1 changed, 1 new, 1 gone; 6 reports merged, 0 skipped, "
                 "0 refused, 1 older left out\n");
}

// A report refused on either side (dated in the future, or past a bound) never stands for its
// machine: it neither makes a change nor hides one; it is named, and the exit code says so.
TEST(Changes, RefusedReportsNeitherMakeNorHideAChange) {
  // The text ends with the label it replaces, so the Revision line stays whole and the only oddity
  // is one line of more than 20000 characters ahead of it.
  const std::string tooLong = "\t Extra : " + std::string(20000, 'x') + "\r\n\t Revision";
  const struct {
    const char* what;
    const char* side;
    std::string text;
    std::chrono::hours age;
  } refused[] = {
      {"PC-A of 2100 in after, its memory as before", "after", Machine("PC-A"), -std::chrono::hours(24 * 365 * 74)},
      {"PC-A of 2100 in before, its memory as after", "before", Machine("PC-A", "15.54 GB"),
       -std::chrono::hours(24 * 365 * 74)},
      {"a newer PC-A too long a line in after", "after", Replace(Machine("PC-A", "23.54 GB"), "\t Revision", tooLong),
       -std::chrono::hours(1)},
      {"a new machine of 2100", "after", Machine("PC-X"), -std::chrono::hours(24 * 365 * 74)},
      {"a gone machine too long a line", "before", Replace(Machine("PC-Y"), "\t Revision", tooLong),
       std::chrono::hours(0)},
  };
  // Each case starts from a fresh pair of folders, or the refused report of an earlier case would
  // still be there and upset the counts.
  for (const auto& r : refused) {
    Fleet fleet;
    fleet.Put("before", "a.txt", Machine("PC-A"));
    fleet.Put("after", "a.txt", Machine("PC-A", "15.54 GB"));
    // Each extra report would alter the result if it were accepted. A PC-A from the far future
    // would be the newest on its side and make the memory equal on both, hiding the change; PC-X
    // would add a new row and PC-Y a gone one.
    fleet.Put(r.side, "zz.txt", r.text, r.age);
    std::string out, err;
    // The exit code is 1 even though the table is complete for the two good reports, so a caller
    // can tell that something was left out.
    EXPECT_EQ(fleet.Run({}, out, err), 1) << r.what << "\n" << err;
    // The whole list is compared, so this one row proves both halves at once: the real change is
    // still there and no row for PC-X or PC-Y has joined it.
    EXPECT_EQ(Rows(out), std::vector<std::string>{"PC-A,changed,General/Memory Information/Total Physical Memory,"
                                                  "23.54 GB,15.54 GB"})
        << r.what;
    EXPECT_NE(err.find("zz.txt: "), std::string::npos) << r.what << "\n" << err;
    EXPECT_NE(err.find("; refused\n"), std::string::npos) << r.what << "\n" << err;
    EXPECT_NE(err.find("1 machine compared, 1 changed, 0 new, 0 gone; 2 reports merged, 0 skipped, 1 refused"),
              std::string::npos) << r.what << "\n" << err;
  }
}

// A name made only of spaces counts as no name, just as a missing Machine Name line does. The
// blank reports differ in memory, so pairing them with each other would show up as a change.
TEST(Changes, ReportsWithoutAMachineNameAreCountedNotCompared) {
  Fleet fleet;
  fleet.Put("before", "a.txt", Machine("PC-A"));
  fleet.Put("before", "blank.txt", Machine("   "));
  fleet.Put("after", "a.txt", Machine("PC-A"));
  fleet.Put("after", "none.txt", Replace(Fixture("win7.txt"), "\t Machine Name : VM\r\n", ""));
  fleet.Put("after", "blank.txt", Machine("  ", "1.00 GB"));
  std::string out, err;
  ASSERT_EQ(fleet.Run({"--json"}, out, err), 0) << err;
  // With --json and no change there is nothing at all on standard output, not even a header line.
  EXPECT_EQ(out, "");
  // The three unnamed reports, one in before/ and two in after/, are kept out of the merged count,
  // which is 2. They do not raise the exit code either.
  EXPECT_EQ(err, "corvale-merge: 1 machine compared, 0 changed, 0 new, 0 gone; 2 reports merged, 0 skipped, "
                 "0 refused, 0 older left out, 3 reports without a machine name (not compared)\n");
}

TEST(Changes, ExitCodesAndUsage) {
  {
    // A report cut short in after: named and skipped, the rest compared, exit 1.
    Fleet fleet;
    fleet.Put("before", "a.txt", Machine("PC-A"));
    fleet.Put("after", "a.txt", Machine("PC-A", "15.54 GB"));
    const std::string b = Machine("PC-B");
    // Half a report ends before its last section. PC-B must not be listed as a new machine on the
    // strength of such a file, so only PC-A's row is expected below.
    fleet.Put("after", "b.txt", b.substr(0, b.size() / 2));
    std::string out, err;
    EXPECT_EQ(fleet.Run({}, out, err), 1) << err;
    EXPECT_EQ(Rows(out).size(), 1u);
    EXPECT_NE(err.find("b.txt: line "), std::string::npos) << err;
    EXPECT_NE(err.find("2 reports merged, 1 skipped, 0 refused"), std::string::npos) << err;
  }
  {
    // A side with no report: trouble, nothing written, the -o file left as it was.
    Fleet fleet;
    // Only after/ gets a report. Comparing against an empty side would list each machine as new,
    // so the run stops with 2 instead.
    fleet.Put("after", "a.txt", Machine("PC-A"));
    const std::string output = fleet.dir / "changes.csv";
    test::WriteAll(output, "last week's");
    std::string out, err;
    // The output file already has content, which must survive: a failed run may not empty or
    // replace it.
    EXPECT_EQ(fleet.Run({"-o", output}, out, err), 2) << err;
    EXPECT_EQ(test::ReadAll(output), "last week's");
    EXPECT_NE(err.find("no *.txt report in this folder"), std::string::npos) << err;
  }
  {
    // Two folders of one name are the two sides, not two folders of one merge.
    Fleet fleet;
    // Without --changes, two folders with the same last name are an error, since their File values
    // would clash. Here each side has its own file column, so the same name is accepted, and the
    // equal reports give exit code 0.
    fs::create_directories(fleet.dir.Path() / "1" / "reports");
    fs::create_directories(fleet.dir.Path() / "2" / "reports");
    test::WriteAll(fleet.dir / "1/reports/a.txt", Machine("PC-A"));
    test::WriteAll(fleet.dir / "2/reports/a.txt", Machine("PC-A"));
    std::string out, err;
    EXPECT_EQ(test::Run({"--changes", fleet.dir / "1/reports", fleet.dir / "2/reports"}, out, err), 0) << err;
  }
  // The first two have too few or too many folders, the next ones combine --changes with an option
  // that does not go with it, and the last uses --all without a comparison to apply it to.
  const std::vector<std::vector<std::string>> usage = {
      {"--changes", "a"}, {"--changes", "a", "b", "c"}, {"--changes", "--bytes", "a", "b"},
      {"--changes", "--long", "a", "b"}, {"--changes", "--diff", "a", "b"}, {"--changes", "--raw", "--json", "a", "b"},
      {"--changes", "--html", "x.html", "a", "b"}, {"--all", "a"}};
  for (const auto& args : usage) {
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 2) << args.at(1);
    // A folder that cannot be read could also end in 2, so the usage text is what shows that the
    // arguments themselves were turned down.
    EXPECT_NE(err.find("usage: "), std::string::npos) << err;
  }
}

// The CSV is guarded as the wide table is (a cell that a spreadsheet would run gets an
// apostrophe); --raw leaves it as the reports have it. JSON carries the text as it is.
TEST(Changes, CellsAreFormulaSafeUnlessRaw) {
  Fleet fleet;
  // The formula text is put in front of the processor's name, which stays behind it. That is why
  // the checks below compare only the first characters of the cell.
  fleet.Put("before", "a.txt", Replace(Machine("=1+1"), "Processor Name : ", "Processor Name : @SUM(1)"));
  fleet.Put("after", "a.txt", Replace(Machine("=1+1"), "Processor Name : ", "Processor Name : -2+3"));
  std::string out, err;
  ASSERT_EQ(fleet.Run({}, out, err), 0) << err;
  const auto guarded = Csv(out);
  // ASSERT, because the next lines read row 1 directly.
  ASSERT_EQ(guarded.size(), 2u) << out;
  // The machine's name is guarded too, not only the two value columns. The three texts begin with
  // =, @ and -, so each of these leading characters is covered.
  EXPECT_EQ(guarded[1][0], "'=1+1");
  EXPECT_EQ(guarded[1][3].substr(0, 8), "'@SUM(1)");
  EXPECT_EQ(guarded[1][4].substr(0, 5), "'-2+3");
  ASSERT_EQ(fleet.Run({"--raw"}, out, err), 0) << err;
  const auto raw = Csv(out);
  ASSERT_EQ(raw.size(), 2u) << out;
  EXPECT_EQ(raw[1][0], "=1+1");
  EXPECT_EQ(raw[1][3].substr(0, 7), "@SUM(1)");
}

}  // namespace
