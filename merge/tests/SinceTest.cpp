// The fleet page's --since: the section of what changed since a copy of the share, its counts
// and rows in their order, its bound, hostile texts as text, the page without it unchanged, and
// the command's closing line, exit codes and errors. What a browser makes of it is
// since-test.py's part.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "Page.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

using test::Fixture;
using test::Replace;

// The section's rows, each as its cells' text joined by "|" (tags left out), in page order.
std::vector<std::string> ChangeRows(const std::string& page) {
  const std::size_t from = page.find("<table id=\"changes\">");
  if (from == std::string::npos) return {};
  const std::string table = page.substr(from, page.find("</table>", from) - from);
  static const std::regex kRow("<tr><td>(.*?)</tr>");
  std::vector<std::string> rows;
  for (std::sregex_iterator it(table.begin(), table.end(), kRow), end; it != end; ++it) {
    const std::string cells = std::regex_replace((*it)[1].str(), std::regex("</td><td[^>]*>"), "|");
    rows.push_back(std::regex_replace(cells, std::regex("<[^>]*>"), ""));
  }
  return rows;
}

// The figure of this id ("since-changed"), as the page writes it.
std::string Figure(const std::string& page, const std::string& id) {
  std::smatch m;
  if (!std::regex_search(page, m, std::regex("<b id=\"" + id + "\">([^<]*)</b>"))) return "(none)";
  return m[1].str();
}

// win7.txt with the machine name given, and its live figures (free memory) as given.
std::string Machine(const std::string& name, const std::string& freeMemory = "22.44 GB") {
  return Replace(Replace(Fixture("win7.txt"), "Machine Name : VM", "Machine Name : " + name),
                 "Free Memory: 22.44 GB", "Free Memory: " + freeMemory);
}

// A second fixed drive: win7.txt's C: block as D:.
std::string WithDriveD(const std::string& report) {
  const std::size_t start = report.find("-Drive: C:\\"), end = report.find("-Drive: Z:\\");
  const std::string d = Replace(report.substr(start, end - start), "-Drive: C:\\", "-Drive: D:\\");
  return report.substr(0, end) + d + report.substr(end);
}

struct Fleet {
  test::TempDir dir;
  fs::file_time_type now = fs::file_time_type::clock::now();
  Fleet() {
    fs::create_directory(dir.Path() / "before");
    fs::create_directory(dir.Path() / "after");
  }
  void Put(const std::string& side, const std::string& name, const std::string& text,
           fs::file_time_type::duration later = {}) {
    const fs::path path = dir.Path() / side / name;
    test::WriteAll(path, text);
    fs::last_write_time(path, now - (side == "before" ? std::chrono::hours(24 * 7) : std::chrono::hours(1)) + later);
  }
  std::string Page() const { return dir / "fleet.html"; }
  // --html PAGE [--since BEFORE] AFTER, with the options given first.
  int Run(std::vector<std::string> args, bool since, std::string& err) {
    args.insert(args.end(), {"--html", Page()});
    if (since) args.insert(args.end(), {"--since", dir / "before"});
    args.push_back(dir / "after");
    std::string out;
    const int code = test::Run(args, out, err);
    EXPECT_EQ(out, "");
    return code;
  }
};

// The page's clock, to compare two pages made a moment apart.
std::string WithoutClock(const std::string& page) {
  return std::regex_replace(page, std::regex("Made by corvale-merge ([0-9.]+) at <time[^>]*>[^<]*</time>"), "Made");
}

TEST(Since, ChangesByKindTheBiggestFirstEachTheMachineTheFactBeforeAndAfter) {
  Fleet fleet;
  const std::string os = "Windows 6.1 (Build 7601) Service Pack 1";
  const std::string processor = "Processor Name : Oxide Virtual Turin-like Processor";
  // Listed in reverse of their kinds' order by name: the list orders them by kind.
  const struct { const char* name; std::string before, after; } machines[] = {
      {"PC-A", Machine("PC-A"), Replace(Machine("PC-A", "1.00 GB"), "Volume Name: ", "Volume Name: <script>alert(1)</script>")},
      {"PC-B", Machine("PC-B"), Replace(Machine("PC-B", "2.00 GB"), os, "Windows 10.0 (Build 19045) ")},
      {"PC-C", Machine("PC-C"), Replace(Machine("PC-C", "3.00 GB"), "Bytes Total 251.97 GB", "Bytes Total 500.00 GB")},
      {"PC-D", WithDriveD(Machine("PC-D")), Machine("PC-D", "4.00 GB")},
      {"PC-E", Machine("PC-E"), WithDriveD(Machine("PC-E", "5.00 GB"))},
      {"PC-F", Machine("PC-F"), Replace(Machine("PC-F", "6.00 GB"), processor, "Processor Name : <img src=x onerror=alert(2)>")},
      {"PC-G", Machine("PC-G"), Replace(Machine("PC-G", "7.00 GB"), "Total Physical Memory: 23.54 GB", "Total Physical Memory: 7.95 GB")},
      {"PC-SAME", Machine("PC-SAME"), Machine("PC-SAME", "8.00 GB")},  // its live figures alone
  };
  for (const auto& m : machines) {
    fleet.Put("before", std::string(m.name) + ".txt", m.before);
    fleet.Put("after", std::string(m.name) + ".txt", m.after);
  }
  fleet.Put("before", "gone.txt", Machine("PC-GONE"));
  fleet.Put("after", "new.txt", Machine("PC-NEW"));
  std::string err;
  ASSERT_EQ(fleet.Run({}, true, err), 0) << err;
  EXPECT_EQ(err, "corvale-merge: 8 machines compared, 7 changed, 1 new, 1 gone; 18 reports merged, 0 skipped, "
                 "0 refused, 0 older left out\n");
  const std::string page = test::ReadAll(fleet.Page());
  EXPECT_EQ(Figure(page, "since-changed"), "7");
  EXPECT_EQ(Figure(page, "since-new"), "1");
  EXPECT_EQ(Figure(page, "since-gone"), "1");
  EXPECT_EQ(Figure(page, "since-compared"), "8");
  const std::vector<std::string> expected = {
      "PC-G|General/Memory Information/Total Physical Memory|23.54 GB|→|7.95 GB",
      "PC-F|General/Processor/Processor Name|Oxide Virtual Turin-like Processor|→|&lt;img src=x onerror=alert(2)&gt;",
      "PC-C|Disk/C:/Bytes Total|251.97 GB|→|500.00 GB",
      "PC-D|Disk/D:|Fixed Disk, 251.97 GB|→|(none)",
      "PC-E|Disk/D:|(none)|→|Fixed Disk, 251.97 GB",
      "PC-B|General/OS Version|" + os + "|→|Windows 10.0 (Build 19045) ",
      "PC-GONE|(no longer reports)|gone.txt, TIME|→|(none)",
      "PC-NEW|(a new machine)|(none)|→|new.txt, TIME",
      "PC-A|Disk/C:/Volume Name||→|&lt;script&gt;alert(1)&lt;/script&gt;",
  };
  std::vector<std::string> rows;
  for (const std::string& row : ChangeRows(page)) {
    rows.push_back(std::regex_replace(row, std::regex(", [0-9]{4}-[0-9TZ:-]+"), ", TIME"));
  }
  EXPECT_EQ(rows, expected);
  // The hostile texts only as text, in the section as everywhere on the page.
  EXPECT_EQ(page.find("<script>alert"), std::string::npos);
  EXPECT_EQ(page.find("<img src"), std::string::npos);
  // The section near the top: after the figures, before the charts.
  const std::size_t section = page.find("<h2 id=\"since\">What changed since " + (fleet.dir / "before") + "</h2>");
  ASSERT_NE(section, std::string::npos);
  EXPECT_LT(page.find("<b id=\"machines\">"), section);
  EXPECT_LT(section, page.find("<h2>The fleet</h2>"));

  // Without --since: the same page without the section, and the closing line of a page.
  ASSERT_EQ(fleet.Run({}, false, err), 0) << err;
  EXPECT_EQ(err, "corvale-merge: 9 reports merged, 0 skipped, 0 refused\n");
  const std::string plain = test::ReadAll(fleet.Page());
  const std::size_t end = page.find("<h2>The fleet</h2>");
  EXPECT_EQ(WithoutClock(plain), WithoutClock(page.substr(0, section) + page.substr(end)));
  EXPECT_EQ(plain.find("What changed"), std::string::npos);
}

// A hundred thousand machines may change: the section keeps its first rows, the biggest kinds
// first, and says how many more.
TEST(Since, TheListKeepsItsFirstRowsAndSaysHowManyMore) {
  merge::FleetPage page(2000000000, 7);
  merge::ChangeSide none, report;
  report.present = true;
  report.file = "pc.txt";
  report.time = "2033-05-18T03:33:20Z";
  const std::size_t n = merge::kMaxListRows + 2;
  for (std::size_t i = 0; i < n; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "PC-%05zu", i);
    ASSERT_TRUE(page.AddChanges(name, merge::Change::New, none, report, {}));
  }
  // The last machine by name, its memory changed: a bigger kind than a new machine.
  merge::NamedFact was{"General/Memory Information/Total Physical Memory", {"16.00 GB"}},
      is{"General/Memory Information/Total Physical Memory", {"8.00 GB"}};
  ASSERT_TRUE(page.AddChanges("ZZ", merge::Change::Changed, report, report, {{merge::Change::Changed, &was, &is}}));
  merge::ChangeCounts counts;
  counts.added = n;
  counts.changed = counts.compared = 1;
  page.Since("last week", counts);
  test::StringOut out;
  ASSERT_TRUE(page.Write(out, merge::PageCounts(), {}, 0));
  const auto rows = ChangeRows(out.text);
  ASSERT_EQ(rows.size(), merge::kMaxListRows);
  EXPECT_EQ(rows.front(), "ZZ|General/Memory Information/Total Physical Memory|16.00 GB|→|8.00 GB");
  EXPECT_EQ(rows.back().substr(0, 8), "PC-00998");
  EXPECT_NE(out.text.find("</table><p class=\"more\">and 3 more"), std::string::npos);
  EXPECT_EQ(Figure(out.text, "since-new"), "1,002");
}

// As --changes: a refused report on either side is named and makes no change (exit 1); a BEFORE
// that gives no report leaves the page unmade (exit 2), and --since goes with --html only.
TEST(Since, ClosingLineExitCodesAndErrors) {
  Fleet fleet;
  fleet.Put("before", "a.txt", Machine("PC-A"));
  fleet.Put("after", "a.txt", Machine("PC-A"));
  // PC-A's newest in before, dated next month: refused, so PC-A's report of before stands.
  fleet.Put("before", "a-future.txt", Replace(Machine("PC-A"), "Total Physical Memory: 23.54 GB",
                                              "Total Physical Memory: 1.00 GB"), std::chrono::hours(24 * 40));
  std::string err;
  ASSERT_EQ(fleet.Run({}, true, err), 1) << err;
  EXPECT_NE(err.find("a-future.txt: dated in the future"), std::string::npos) << err;
  EXPECT_TRUE(err.size() > 1 && err.substr(err.rfind('\n', err.size() - 2) + 1) ==
              "corvale-merge: 1 machine compared, 0 changed, 0 new, 0 gone; 2 reports merged, 0 skipped, "
              "1 refused, 0 older left out\n") << err;
  const std::string page = test::ReadAll(fleet.Page());
  EXPECT_EQ(ChangeRows(page), std::vector<std::string>());
  EXPECT_NE(page.find("<p class=\"none\" id=\"changes\">None"), std::string::npos);

  // BEFORE with nothing but a note: no page, yesterday's stays.
  fs::remove(fleet.dir.Path() / "before" / "a.txt");
  fs::remove(fleet.dir.Path() / "before" / "a-future.txt");
  test::WriteAll(fleet.dir.Path() / "before" / "README.txt", "The copy of Monday.\r\n");
  test::WriteAll(fleet.Page(), "yesterday's page");
  EXPECT_EQ(fleet.Run({}, true, err), 2) << err;
  EXPECT_NE(err.find("before: no report to compare"), std::string::npos) << err;
  EXPECT_NE(err.find("no report merged"), std::string::npos) << err;
  EXPECT_EQ(test::ReadAll(fleet.Page()), "yesterday's page");

  struct Case { std::vector<std::string> args; const char* message; };
  const Case cases[] = {
      {{"--since", fleet.dir / "before", fleet.dir / "after"}, "--since goes with --html"},
      {{"--since", fleet.dir / "before", "--changes", fleet.dir / "before", fleet.dir / "after"}, "--since goes with --html"},
      {{"--html", fleet.Page(), "--since", "", fleet.dir / "after"}, "--since needs a folder"},
      {{"--html", fleet.Page(), "--since"}, "--since needs a value"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(test::Run(c.args, out, err), 2) << c.message;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(test::ReadAll(fleet.Page()), "yesterday's page");
  }
}

}  // namespace
