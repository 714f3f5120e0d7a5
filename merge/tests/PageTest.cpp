// The fleet page as text: escaping, the bands' edges, the lists' bounds, which report shows a
// machine, what --latest and --stale-days change, and the command's errors. What a browser
// makes of the page is page-test.py's part.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "Page.h"
#include "Sha256.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

using test::Fixture;
using test::Replace;

// A chart's bars as "label=count", in order.
std::vector<std::string> Bars(const std::string& page, const std::string& chart) {
  const std::size_t from = page.find("<figure id=\"" + chart + "\">");
  const std::size_t to = page.find("</figure>", from);
  EXPECT_NE(from, std::string::npos) << chart;
  const std::string figure = page.substr(from, to - from);
  static const std::regex kBar("<title>([^<]*)</title>.*?<text class=\"count\"[^>]*>([0-9,]+) ");
  std::vector<std::string> bars;
  for (std::sregex_iterator it(figure.begin(), figure.end(), kBar), end; it != end; ++it) {
    bars.push_back((*it)[1].str() + "=" + (*it)[2].str());
  }
  return bars;
}

// The rows of a list's table, each as its cells' text joined by "|" (tags left out).
std::vector<std::string> Rows(const std::string& page, const std::string& id) {
  const std::size_t from = page.find("<table id=\"" + id + "\">");
  if (from == std::string::npos) return {};
  const std::string table = page.substr(from, page.find("</table>", from) - from);
  static const std::regex kRow("<tr><td>(.*?)</tr>");
  static const std::regex kTag("<[^>]*>");
  std::vector<std::string> rows;
  for (std::sregex_iterator it(table.begin(), table.end(), kRow), end; it != end; ++it) {
    std::string cells = std::regex_replace((*it)[1].str(), std::regex("</td><td[^>]*>"), "|");
    rows.push_back(std::regex_replace(cells, kTag, ""));
  }
  return rows;
}

// A report of the fixture with the machine name, the memory and drive C:'s free and total
// bytes given.
std::string Report(const std::string& machine, const std::string& memory = "23.54 GB",
                   const std::string& free = "74.12 GB", const std::string& total = "251.97 GB") {
  std::string r = Fixture("win7.txt");
  r = Replace(r, "Machine Name : VM", "Machine Name : " + machine);
  r = Replace(r, "Total Physical Memory: 23.54 GB", "Total Physical Memory: " + memory);
  r = Replace(r, "Bytes Total 251.97 GB", "Bytes Total " + total);
  return Replace(r, "Bytes Free 74.12 GB", "Bytes Free " + free);
}

struct StringOut : merge::TextOut {
  std::string text;
  bool Write(std::string_view data) override {
    text.append(data.data(), data.size());
    return true;
  }
};

std::string Written(merge::FleetPage& page) {
  StringOut out;
  EXPECT_TRUE(page.Write(out, merge::PageCounts(), {}, 0));
  return out.text;
}

TEST(Page, ReportTextsAreEscapedAndCutAtACharacter) {
  struct Case { const char* name; std::string text; std::size_t max; std::string html; };
  const Case cases[] = {
      {"script", "<script>alert(1)</script>", 256, "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"attribute", "<img src=x onerror='a(\"1\")'>", 256, "&lt;img src=x onerror=&#39;a(&quot;1&quot;)&#39;&gt;"},
      {"reference", "&amp; &", 256, "&amp;amp; &amp;"},
      {"controls", "a\x1b[31m\x07\tb\x7f", 256, "a\\x1b[31m\\x07\tb\\x7f"},
      {"cut", "abcdef", 3, "abc\xE2\x80\xA6"},
      {"cut after a character of two bytes", "\xC3\xA4\xC3\xB6\xC3\xBC", 2, "\xC3\xA4\xC3\xB6\xE2\x80\xA6"},
      {"exact fit", "\xC3\xA4\xC3\xB6", 2, "\xC3\xA4\xC3\xB6"},
  };
  for (const Case& c : cases) {
    std::string out;
    merge::AppendHtml(out, c.text, c.max);
    EXPECT_EQ(out, c.html) << c.name;
  }
}

TEST(Page, PolicyDigestsAreSha256) {
  EXPECT_EQ(merge::Sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(merge::Sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(merge::Sha256Base64("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "JI1qYdIGOLjlwCaTDD5gOaM85Flk/yFn9uzt1BnbBsE=");
}

TEST(Page, BandsTakeTheirEdgesAsTheLabelsSay) {
  merge::FleetPage page(2000000000, 7);
  struct Machine { const char* name; const char* memory; const char* free; const char* total; };
  const Machine machines[] = {
      {"M1", "1.00 GB", "5.00 GB", "100.00 GB"},   // 1 GB or less; exactly 5 %: 5 to 10 %
      {"M2", "1.01 GB", "4.99 GB", "100.00 GB"},   // 1 to 2 GB; under 5 %
      {"M3", "8.00 GB", "10.00 GB", "100.00 GB"},  // 4 to 8 GB; exactly 10 %: 10 to 25 %
      {"M4", "7.88 GB", "9.99 GB", "100.00 GB"},   // 4 to 8 GB; 5 to 10 %
      {"M5", "64.00 GB", "25.00 GB", "100.00 GB"}, // 32 to 64 GB; exactly 25 %: 25 % or more
      {"M6", "64.01 GB", "0.00 GB", "0.00 GB"},    // over 64 GB; a size of nothing: not given
  };
  for (const Machine& m : machines) {
    merge::ReportError error;
    ASSERT_TRUE(page.AddMachine(std::string(m.name) + ".txt", 1999990000,
                                Report(m.name, m.memory, m.free, m.total), error)) << m.name << error.message;
  }
  const std::string html = Written(page);
  const std::vector<std::string> memory = {"1 GB or less=1", "1 to 2 GB=1", "2 to 4 GB=0", "4 to 8 GB=2",
                                           "8 to 16 GB=0", "16 to 32 GB=0", "32 to 64 GB=1", "over 64 GB=1"};
  EXPECT_EQ(Bars(html, "chart-memory"), memory);
  // Drive Z: of each report (74.12 GB of 251.97 GB, 29 %) and the C: above.
  const std::vector<std::string> free = {"under 5 %=1", "5 to 10 %=2", "10 to 25 %=1", "25 % or more=7",
                                         "size not given=1"};
  EXPECT_EQ(Bars(html, "chart-free"), free);
  // Each share as shown agrees with the band and the list it is in: 4.99 % is under 5 %, and
  // 9.99 % is listed under 10 % as 9.9 %.
  const std::vector<std::string> low = {"M2|C:||4.99 GB|100.00 GB|4.9 %|M2.txt",
                                        "M1|C:||5.00 GB|100.00 GB|5.0 %|M1.txt",
                                        "M4|C:||9.99 GB|100.00 GB|9.9 %|M4.txt"};
  EXPECT_EQ(Rows(html, "low-space"), low);
}

// Whatever a report or its file's time says, the figures stay true: a last-write time of
// -2^63 is that many days old, sizes near the largest number sum without turning negative, and
// a share shown on a list agrees with the list (9.995 % is under 10 %, so "9.9 %").
TEST(Page, FiguresHoldForAnyValueAReportGives) {
  merge::FleetPage page(2000000000, 7);
  const struct { const char* name; std::int64_t time; std::string text; } machines[] = {
      {"PAST", INT64_MIN, Report("PAST")},
      {"FUTURE", INT64_MAX, Report("FUTURE")},
      {"BIG-1", 1999990000, Report("BIG-1", "8,000.00 PB")},
      {"BIG-2", 1999990000, Report("BIG-2", "7,000.00 PB")},
      {"BELOW-NOTHING", 1999990000, Report("BELOW-NOTHING", "-1.00 GB")},
      {"NINE", 1999990000, Report("NINE", "23.54 GB", "9.995 GB", "100.00 GB")},
  };
  for (const auto& m : machines) {
    merge::ReportError error;
    ASSERT_TRUE(page.AddMachine(std::string(m.name) + ".txt", m.time, m.text, error)) << m.name << error.message;
  }
  const std::string html = Written(page);
  const auto stale = Rows(html, "stale");
  ASSERT_EQ(stale.size(), 1u);
  // (2,000,000,000 + 2^63) / 86,400 days.
  EXPECT_NE(stale[0].find("|106,751,991,190,448|PAST.txt"), std::string::npos) << stale[0];
  // 15,000 PB, and the three machines of 23.54 GB; the size below nothing is not given.
  EXPECT_NE(html.find("<b id=\"memory\">14.65 EB</b> of memory in all (5 machines)"), std::string::npos);
  EXPECT_EQ(Rows(html, "low-space"), std::vector<std::string>{"NINE|C:||9.995 GB|100.00 GB|9.9 %|NINE.txt"});
  EXPECT_NE(html.find("C: 9.995 GB free of 100.00 GB (9.9 %)"), std::string::npos);
}

TEST(Page, ListsKeepTheirFirstRowsAndSayHowManyMore) {
  merge::FleetPage page(2000000000, 7);
  const std::size_t n = merge::kMaxListRows + 2;
  for (std::size_t i = 0; i < n; ++i) {
    // Free space falling with i: the last ones are the fullest; all stale, the first oldest.
    char name[32], free[32];
    std::snprintf(name, sizeof name, "PC-%05zu", i);
    std::snprintf(free, sizeof free, "%zu.00 MB", 2000 - i);
    merge::ReportError error;
    ASSERT_TRUE(page.AddMachine(std::string(name) + ".txt", 1000000000 + static_cast<std::int64_t>(i),
                                Report(name, "23.54 GB", free, "100.00 GB"), error));
  }
  const std::string html = Written(page);
  const auto low = Rows(html, "low-space"), stale = Rows(html, "stale");
  ASSERT_EQ(low.size(), merge::kMaxListRows);
  EXPECT_EQ(low.front().substr(0, 8), "PC-01001");
  EXPECT_EQ(low.back().substr(0, 8), "PC-00002");
  ASSERT_EQ(stale.size(), merge::kMaxListRows);
  EXPECT_EQ(stale.front().substr(0, 8), "PC-00000");
  EXPECT_EQ(stale.back().substr(0, 8), "PC-00999");
  EXPECT_NE(html.find("</table><p class=\"more\">and 2 more"), std::string::npos);
  // The table of all machines holds each of them, in machine order.
  const auto all = Rows(html, "all");
  ASSERT_EQ(all.size(), n);
  EXPECT_EQ(all.front().substr(0, 8), "PC-00000");
}

// The command: every report merged is counted, each machine is shown by its newest, and the
// stale ones are those older than --stale-days by the clock.
TEST(Page, MachinesByTheirNewestReportWithAndWithoutLatest) {
  test::TempDir dir;
  const auto now = fs::file_time_type::clock::now();
  const std::pair<const char*, std::string> files[] = {
      {"a.txt", Report("PC-1", "23.54 GB", "1.00 GB")},  // PC-1's older report, nearly full
      {"b.txt", Report("PC-1")},
      {"c.txt", Report("PC-2")},
  };
  for (const auto& [name, text] : files) test::WriteAll(dir / name, text);
  fs::last_write_time(dir / "a.txt", now - std::chrono::hours(24 * 10));
  // An hour past the three days: the program's clock may read a few milliseconds behind this one.
  fs::last_write_time(dir / "b.txt", now - std::chrono::hours(24 * 3 + 1));
  fs::last_write_time(dir / "c.txt", now - std::chrono::hours(1));
  const std::string page = dir / "fleet.html";
  struct Case {
    std::vector<std::string> options;
    std::string closing;
    std::vector<std::string> stale;
  };
  const Case cases[] = {
      {{}, "3 reports merged, 0 skipped, 0 refused", {}},
      {{"--latest"}, "2 reports merged, 0 skipped, 0 refused, 1 older left out", {}},
      {{"--stale-days", "2"}, "3 reports merged, 0 skipped, 0 refused", {"PC-1|3|b.txt"}},
      {{"--stale-days", "0", "--latest"}, "2 reports merged, 0 skipped, 0 refused, 1 older left out",
       {"PC-1|3|b.txt", "PC-2|0|c.txt"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.options;
    for (const std::string& a : {std::string("--html"), page, dir.Path().string()}) args.push_back(a);
    std::string out, err;
    ASSERT_EQ(test::Run(args, out, err), 0) << err;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "corvale-merge: " + c.closing + "\n");
    const std::string html = test::ReadAll(page);
    EXPECT_NE(html.find("<b id=\"machines\">2</b>"), std::string::npos);
    // PC-1 by b.txt: its C: is not nearly full, whatever a.txt says.
    EXPECT_EQ(Rows(html, "low-space"), std::vector<std::string>());
    std::vector<std::string> stale;
    for (const std::string& row : Rows(html, "stale")) {
      stale.push_back(std::regex_replace(row, std::regex("\\|[0-9TZ:-]+\\|"), "|"));
    }
    EXPECT_EQ(stale, c.stale);
    const auto shared = Rows(html, "shared-names");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].substr(0, 13), "PC-1|2|b.txt2");
    EXPECT_EQ(shared[0].substr(shared[0].size() - 6), "|a.txt");
  }
}

TEST(Page, CommandErrors) {
  test::TempDir dir;
  test::WriteAll(dir / "a.txt", Fixture("win7.txt"));
  const std::string page = dir / "fleet.html", report = dir / "a.txt";
  test::WriteAll(page, "yesterday's page");
  struct Case { std::vector<std::string> args; int code; const char* message; };
  const Case cases[] = {
      {{"--html", page, "-o", dir / "x.csv", report}, 2, "--html names the page's file"},
      {{"--html", page, "--long", report}, 2, "--html makes the fleet page"},
      {{"--html", page, "--bytes", report}, 2, "--html makes the fleet page"},
      {{"--html", page, "--diff", report, report}, 2, "--html makes the fleet page"},
      {{"--html"}, 2, "--html needs a value"},
      {{"--html", "", report}, 2, "--html needs a file name"},
      {{"--stale-days", "7", report}, 2, "--stale-days goes with --html"},
      {{"--html", page, "--stale-days", "-1", report}, 2, "--stale-days takes a whole number"},
      {{"--html", page, "--stale-days", "36501", report}, 2, "--stale-days takes a whole number"},
      {{"--html", page, "--stale-days", "1.5", report}, 2, "--stale-days takes a whole number"},
      {{"--html", page, dir / "missing.txt"}, 2, "no report merged"},
      {{"--html", dir / "no-such-folder/fleet.html", report}, 2, "not written"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    std::string out, err;
    EXPECT_EQ(test::Run(c.args, out, err), c.code) << joined;
    EXPECT_NE(err.find(c.message), std::string::npos) << joined << err;
    EXPECT_EQ(test::ReadAll(page), "yesterday's page") << joined;
  }
}

}  // namespace
