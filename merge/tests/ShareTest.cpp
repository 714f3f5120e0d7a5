// What a user of the shared report folder can do to the admin's run, and what the run does
// about it: reports dated in the future, Machine Names too long or blank, escape sequences for
// the terminal, files that are not reports at all, and what stands at the output's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "Codepage.h"
#include "Files.h"
#include "Json.h"
#include "Shown.h"
#include "Table.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

using test::Fixture;
using test::Replace;

std::string WithMachine(const std::string& machine) {
  return Replace(Fixture("win7.txt"), "Machine Name : VM", "Machine Name : " + machine);
}

// The fleet page without its list of the files left out.
std::string WithoutLeftOut(const std::string& page) {
  const std::size_t from = page.find("<details id=\"left-out\">");
  if (from == std::string::npos) return page;
  const std::size_t to = page.find("</details>", from);
  return page.substr(0, from) + page.substr(to);
}

// The page's table of all machines (the one drawn without scripts).
std::string AllMachines(const std::string& page) {
  const std::size_t from = page.find("<noscript><table id=\"all\">");
  return from == std::string::npos ? "" : page.substr(from, page.find("</table>", from) - from);
}

// Whether a byte of text is one a terminal acts on, or text that is not UTF-8.
bool AllShown(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return false;
    if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) return false;
  }
  return merge::IsUtf8(text);
}

std::string EndOf(const std::string& text, std::size_t n) { return text.substr(text.size() - std::min(n, text.size())); }

// A copy of a machine's report dated 2100 never stands for the machine; a clock a few hours
// fast is still believed.
TEST(Share, ReportsDatedInTheFutureNeverStandForTheirMachine) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "in");
  const auto now = fs::file_time_type::clock::now();
  const struct { const char* name; std::string text; fs::file_time_type time; } files[] = {
      {"copy.txt", WithMachine("VM"), now + std::chrono::hours(24 * 365 * 74)},  // 2100
      {"fast.txt", WithMachine("PC-2"), now + std::chrono::hours(12)},
      {"vm.txt", WithMachine("VM"), now - std::chrono::hours(1)},
  };
  for (const auto& f : files) {
    test::WriteAll(dir.Path() / "in" / f.name, f.text);
    fs::last_write_time(dir.Path() / "in" / f.name, f.time);
  }
  const std::string in = (dir.Path() / "in").string(), page = dir / "fleet.html";
  const std::vector<std::vector<std::string>> cases = {
      {"--latest", in}, {"--latest", "--long", in}, {"--latest", "--json", in}, {"--latest", "--html", page, in},
      {"--html", page, in}};
  for (const auto& args : cases) {
    const bool html = std::find(args.begin(), args.end(), "--html") != args.end();
    const std::string what = args[0] + " " + args[1];
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 1) << what << ": " << err;
    EXPECT_NE(err.find("copy.txt: dated in the future: its last-write time is more than a day after this run's "
                       "clock; refused\n"),
              std::string::npos) << what << ": " << err;
    const std::string closing = args[0] == "--latest" ? "2 reports merged, 0 skipped, 1 refused, 0 older left out\n"
                                                      : "2 reports merged, 0 skipped, 1 refused\n";
    EXPECT_EQ(EndOf(err, closing.size()), closing) << what;
    // The page names the file among those left out, and nowhere else.
    std::string written = out;
    if (html) {
      const std::string page_ = test::ReadAll(page);
      EXPECT_NE(page_.find("<b id=\"machines\">2</b>"), std::string::npos) << what;
      const std::size_t leftOut = page_.find("<details id=\"left-out\">");
      ASSERT_NE(leftOut, std::string::npos) << what;
      const std::size_t leftOutEnd = page_.find("</details>", leftOut);
      EXPECT_NE(page_.substr(leftOut, leftOutEnd - leftOut).find("copy.txt"), std::string::npos) << what;
      written = page_.substr(0, leftOut) + page_.substr(leftOutEnd);
    }
    EXPECT_NE(written.find("vm.txt"), std::string::npos) << what;
    EXPECT_NE(written.find("fast.txt"), std::string::npos) << what;
    EXPECT_EQ(written.find("copy.txt"), std::string::npos) << what;
    EXPECT_EQ(written.find("2100-"), std::string::npos) << what;
  }
}

// A Machine Name is at most 255 characters (as a spreadsheet or Windows counts them); a name of
// only blanks is no name, so two such reports stay two machines.
TEST(Share, MachineNamesAreBoundedAndBlankOnesAreNoName) {
  struct Case {
    const char* name;
    std::vector<std::string> names;  // one report each, a.txt, b.txt, ...
    std::vector<std::string> options;
    int exit;
    std::string message;  // part of standard error; empty: only the closing line
    std::string closing;
    std::size_t machines;  // on the page (made without --latest)
    bool shared;           // whether the page lists a name that more than one file gives
  };
  std::string umlauts;
  for (int i = 0; i < 255; ++i) umlauts += "\xE4";  // one character each, two bytes in UTF-8
  const Case cases[] = {
      {"255 characters", {std::string(255, 'N'), "PC-2"}, {"--latest"}, 0, "",
       "2 reports merged, 0 skipped, 0 refused, 0 older left out", 2, false},
      {"255 characters of two bytes", {umlauts, "PC-2"}, {"--latest"}, 0, "",
       "2 reports merged, 0 skipped, 0 refused, 0 older left out", 2, false},
      {"256 characters", {std::string(256, 'N'), "PC-2"}, {"--latest"}, 1,
       "a.txt: line 23: a Machine Name longer than 255 characters: more than a report may hold; refused\n",
       "1 report merged, 0 skipped, 1 refused, 0 older left out", 1, false},
      {"15,000 characters, long table", {std::string(15000, 'N'), "PC-2"}, {"--long"}, 1,
       "a.txt: line 23: a Machine Name longer than 255 characters", "1 report merged, 0 skipped, 1 refused", 0, false},
      {"three blanks twice", {"   ", "   ", "PC-2"}, {"--latest"}, 0, "",
       "3 reports merged, 0 skipped, 0 refused, 0 older left out", 3, false},
      {"a blank and a tab, and nothing", {" \t", "", "PC-2"}, {"--latest"}, 0, "",
       "3 reports merged, 0 skipped, 0 refused, 0 older left out", 3, false},
      {"the same name twice", {"PC-2", "PC-2"}, {"--latest"}, 0, "",
       "1 report merged, 0 skipped, 0 refused, 1 older left out", 1, true},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "in");
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      test::WriteAll(dir.Path() / "in" / (std::string(1, static_cast<char>('a' + i)) + ".txt"), WithMachine(c.names[i]));
    }
    std::vector<std::string> args = c.options;
    args.push_back((dir.Path() / "in").string());
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), c.exit) << c.name << ": " << err;
    if (!c.message.empty()) {
      EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    }
    const std::string closing = "corvale-merge: " + c.closing + "\n";
    EXPECT_EQ(c.message.empty() ? err : EndOf(err, closing.size()), closing) << c.name;
    // The page counts each report without a name as a machine of its own, and lists no
    // blank name as a name more than one file gives.
    if (c.options[0] != "--latest") continue;
    EXPECT_EQ(test::Run({"--html", dir / "fleet.html", (dir.Path() / "in").string()}, out, err), c.exit) << c.name;
    const std::string page = test::ReadAll(dir / "fleet.html");
    EXPECT_NE(page.find("<b id=\"machines\">" + std::to_string(c.machines) + "</b>"), std::string::npos) << c.name;
    EXPECT_EQ(page.find("<table id=\"shared-names\">") != std::string::npos, c.shared) << c.name;
  }
}

// Nothing a report or a file name holds reaches standard error as a control character: an
// escape sequence (ESC, BEL, DEL, the C1 CSI) is shown as \xNN in every message.
TEST(Share, NoByteOfAReportReachesTheTerminalRaw) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "in");
  const std::string good = Fixture("win7.txt");
  test::WriteAll(dir.Path() / "in" / "a.txt", good);
  // A label of its own (refused by the wide table), a block twice (skipped), a cell too long.
  test::WriteAll(dir.Path() / "in" / "b.txt", Replace(good, "\t Revision", "\t \x1b]0;owned\x07\x7f : x\r\n\t Revision"));
  test::WriteAll(dir.Path() / "in" / "c.txt",
                 Replace(good, "- Video BIOS :", "- \x1b[2J\x9b" "31m :\r\n\r\n- \x1b[2J\x9b" "31m :\r\n\r\n- Video BIOS :"));
#ifndef _WIN32
  // A file name of the same bytes, which is not UTF-8.
  test::WriteAll(dir.Path() / "in" / "\x1b[2J\x9b" "31m.txt", "-\r\n");
#endif
  for (const char* codepage : {"1252", "28591", "65001"}) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--long"}, {"--json"}, {"--html", dir / "fleet.html"}}) {
      std::vector<std::string> args = options;
      args.insert(args.end(), {"--codepage", codepage, (dir.Path() / "in").string()});
      const std::string what = std::string(codepage) + (options.empty() ? "" : " " + options[0]);
      std::string out, err;
      EXPECT_EQ(test::Run(args, out, err), 1) << what << ": " << err;
      EXPECT_NE(err.find("\\x1b"), std::string::npos) << what << ": " << err;
      for (std::size_t i = 0; i < err.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(err[i]);
        const bool c1 = b == 0xC2 && i + 1 < err.size() && static_cast<unsigned char>(err[i + 1]) < 0xA0;
        EXPECT_TRUE((b >= 0x20 && b != 0x7F && !c1) || b == '\n')
            << what << ": byte " << static_cast<int>(b) << " at " << i << " of " << err;
      }
      EXPECT_TRUE(merge::IsUtf8(err)) << what << ": " << err;
    }
  }
}

// A file that does not begin as a report begins is named, says what it is, and is set aside
// without changing the exit code; a report that goes wrong later is skipped as ever.
TEST(Share, FilesThatAreNotReportsAreSetAsideAndSayWhatTheyAre) {
  const std::string separator(69, '-');
  std::string utf16 = "\xFF\xFE";
  for (char c : Fixture("win7.txt")) utf16 += std::string(1, c) + '\0';
  struct Case {
    const char* name;
    std::string text;
    int exit;
    std::string message;
    std::string closing;
  };
  const Case cases[] = {
      {"a note", "Reports of the second floor.\r\n", 0,
       "b.txt: not a report (its first line is not a report's separator line); set aside\n",
       "1 report merged, 0 skipped, 0 refused, 1 set aside (not a report)"},
      {"one byte", "x", 0, "b.txt: not a report (a file of one byte); set aside\n",
       "1 report merged, 0 skipped, 0 refused, 1 set aside (not a report)"},
      {"CR alone", "\r\r\r", 0, "b.txt: not a report (nothing but line ends); set aside\n",
       "1 report merged, 0 skipped, 0 refused, 1 set aside (not a report)"},
      {"UTF-16", utf16, 0, "b.txt: not a report (UTF-16 text, which Corvale never writes); set aside\n",
       "1 report merged, 0 skipped, 0 refused, 1 set aside (not a report)"},
      {"UTF-16 without a byte-order mark", utf16.substr(2), 0,
       "b.txt: not a report (UTF-16 text, which Corvale never writes); set aside\n",
       "1 report merged, 0 skipped, 0 refused, 1 set aside (not a report)"},
      {"cut short in its first line", "-", 1, "b.txt: line 1: last line has no CR LF: the file is cut short; skipped\n",
       "1 report merged, 1 skipped, 0 refused"},
      {"cut short after it", separator + "\r\n[General", 1,
       "b.txt: line 2: last line has no CR LF: the file is cut short; skipped\n", "1 report merged, 1 skipped, 0 refused"},
      {"a report that goes wrong", separator + "\r\njunk\r\n", 1,
       "b.txt: line 2: expected [General Information]; skipped\n", "1 report merged, 1 skipped, 0 refused"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "in");
    test::WriteAll(dir.Path() / "in" / "a.txt", Fixture("win7.txt"));
    test::WriteAll(dir.Path() / "in" / "b.txt", c.text);
    std::string out, err;
    EXPECT_EQ(test::Run({(dir.Path() / "in").string()}, out, err), c.exit) << c.name << ": " << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(EndOf(err, c.closing.size() + 1), c.closing + "\n") << c.name;
    // --diff has two reports to compare, and no report is trouble.
    if (c.exit != 0) continue;
    EXPECT_EQ(test::Run({"--diff", (dir.Path() / "in" / "a.txt").string(), (dir.Path() / "in" / "b.txt").string()},
                        out, err), 2)
        << c.name;
    EXPECT_NE(err.find(": not a report ("), std::string::npos) << c.name << ": " << err;
  }
}

// An output that is not a plain file (a FIFO another user made at its name, a device) is
// refused before a report is read and never opened, whatever asks for it; "-" is standard
// output.
TEST(Share, AnOutputThatIsNotAPlainFileIsNeverOpened) {
  test::TempDir dir;
  test::WriteAll(dir / "a.txt", Fixture("win7.txt"));
#ifdef _WIN32
  const struct { std::string path, why; } cases[] = {{"NUL", "not a plain file (a device or a pipe): not opened"}};
#else
  ASSERT_EQ(mkfifo((dir / "fleet.csv").c_str(), 0666), 0);
  // Held open for reading: a run that opened the FIFO for writing would not wait, and write.
  const int reader = open((dir / "fleet.csv").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const struct { std::string path, why; } cases[] = {{dir / "fleet.csv", "a FIFO, not a plain file: not opened"},
                                                     {"/dev/null", "a character device, not a plain file: not opened"}};
#endif
  for (const auto& c : cases) {
    for (const std::vector<std::string>& option : {std::vector<std::string>{"-o"}, {"--html"}, {"--json", "-o"}}) {
      std::vector<std::string> args = option;
      args.insert(args.end(), {c.path, dir / "a.txt"});
      const std::string what = c.path + " " + option[0];
      std::string out, err;
      EXPECT_EQ(test::Run(args, out, err), 2) << what << ": " << err;
      EXPECT_EQ(err, "corvale-merge: " + c.path + ": not written: " + c.why + "\n") << what;
      EXPECT_EQ(out, "") << what;
    }
  }
#ifndef _WIN32
  char byte;
  EXPECT_LE(read(reader, &byte, 1), 0) << "the FIFO was written";
  close(reader);
#endif
  std::string out, err;
  EXPECT_EQ(test::Run({"-o", "-", dir / "a.txt"}, out, err), 0) << err;
  EXPECT_EQ(out.rfind(std::string(merge::kUtf8Bom) + "File,Machine,", 0), 0u) << out.substr(0, 80);
}

// The output's folder is looked up once: the new file is made in the folder that was there when
// the output was opened, and takes the target's name there, whatever takes the folder's name
// meanwhile. Windows does not let the folder be moved while the program holds it.
TEST(Share, TheOutputGoesToTheFolderThatWasLookedAt) {
#ifdef _WIN32
  // Wine lets a folder that a handle holds without FILE_SHARE_DELETE be moved, and finds the
  // folder a handle holds by its name again: what Windows does here cannot be shown under Wine.
  if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr) {
    GTEST_SKIP() << "under Wine, a folder held open can be moved";
  }
#endif
  test::TempDir dir;
  fs::create_directory(dir.Path() / "out");
  fs::create_directory(dir.Path() / "elsewhere");
  merge::OutputFile file;
  std::string why;
  ASSERT_TRUE(file.Open(dir.Path() / "out" / "fleet.csv", why)) << why;
  std::error_code ec;
  fs::rename(dir.Path() / "out", dir.Path() / "moved", ec);
#ifdef _WIN32
  EXPECT_TRUE(ec) << "a folder on the way was moved while the output was open";
#else
  ASSERT_FALSE(ec) << ec.message();
  fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "out");
#endif
  ASSERT_TRUE(file.Write("table\r\n"));
  ASSERT_TRUE(file.Commit(why)) << why;
#ifndef _WIN32
  EXPECT_EQ(test::ReadAll(dir.Path() / "moved" / "fleet.csv"), "table\r\n");
  EXPECT_TRUE(fs::is_empty(dir.Path() / "elsewhere"));
#else
  EXPECT_EQ(test::ReadAll(dir.Path() / "out" / "fleet.csv"), "table\r\n");
#endif
}

#ifdef _WIN32
// The running user's own symbolic link to a report is followed, as the output's is. A link of
// another account needs that account, which a test cannot make: the refusal is the same rule,
// judged on the same handle, as on Linux (output-test.py).
TEST(Share, TheRunningUsersOwnLinkToAReportIsFollowed) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "in");
  test::WriteAll(dir / "pc.txt", Fixture("win7.txt"));
  const std::wstring link = (dir.Path() / "in" / "a.txt").wstring();
  const DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  const bool made = CreateSymbolicLinkW(link.c_str(), (dir.Path() / "pc.txt").wstring().c_str(), kUnprivileged) ||
                    CreateSymbolicLinkW(link.c_str(), (dir.Path() / "pc.txt").wstring().c_str(), 0);
  const DWORD attributes = GetFileAttributesW(link.c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    // Wine 8 gives no reparse point here, and Windows makes one only for a user with the right.
    GTEST_SKIP() << "no symbolic link made here (Wine makes none): links to reports not shown";
  }
  std::string out, err;
  EXPECT_EQ(test::Run({"--long", (dir.Path() / "in").string()}, out, err), 0) << err;
  EXPECT_NE(out.find("\r\na.txt,"), std::string::npos);
}
#endif

#ifndef _WIN32
// The running user's own links among the reports are followed, a chain of them and relative
// ones too; a loop is named and skipped; a link to a FIFO is refused at once, as the FIFO is.
// (Links of other users: output-test.py, which runs as root and acts as nobody.)
TEST(Share, TheRunningUsersOwnLinksToReportsAreFollowed) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "in");
  fs::create_directory(dir.Path() / "real");
  test::WriteAll(dir.Path() / "real" / "pc.txt", Fixture("win7.txt"));
  ASSERT_EQ(mkfifo((dir.Path() / "real" / "pipe").c_str(), 0600), 0);
  fs::create_symlink("../real/pc.txt", dir.Path() / "in" / "a.txt");
  fs::create_symlink("a.txt", dir.Path() / "in" / "b.txt");
  fs::create_symlink(dir.Path() / "real" / "pc.txt", dir.Path() / "in" / "c.txt");
  fs::create_symlink("loop2.txt", dir.Path() / "in" / "loop1.txt");
  fs::create_symlink("loop1.txt", dir.Path() / "in" / "loop2.txt");
  fs::create_symlink("../real/pipe", dir.Path() / "in" / "pipe.txt");
  fs::create_directory_symlink(dir.Path() / "real", dir.Path() / "via");
  std::string out, err;
  EXPECT_EQ(test::Run({"--long", (dir.Path() / "in").string(), (dir.Path() / "via" / "pc.txt").string()}, out, err), 1)
      << err;
  for (const char* file : {"\r\na.txt,", "\r\nb.txt,", "\r\nc.txt,", "\r\npc.txt,"}) {
    EXPECT_NE(out.find(file), std::string::npos) << file;
  }
  EXPECT_NE(err.find("loop1.txt: " + std::string(std::strerror(ELOOP)) + "; skipped\n"), std::string::npos) << err;
  EXPECT_NE(err.find("pipe.txt: a FIFO, not a plain file; skipped\n"), std::string::npos) << err;
  EXPECT_NE(err.find("corvale-merge: 4 reports merged, 3 skipped, 0 refused\n"), std::string::npos) << err;
}
#endif

#ifndef _WIN32
// A file name that is not UTF-8 (a Linux name is any bytes) is read as the code page reads the
// reports, so the UTF-8 table and page stay UTF-8.
TEST(Share, FileNamesThatAreNotUtf8AreReadAsTheCodePageSays) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "in");
  test::WriteAll(dir.Path() / "in" / "PC-\xE9\x80.txt", Fixture("win7.txt"));
  // The page shows a C1 control character (U+0080 here) as messages do, as \x80.
  const struct { const char* codepage; std::string file, page; } cases[] = {
      {"1252", "PC-\xC3\xA9\xE2\x82\xAC.txt", "PC-\xC3\xA9\xE2\x82\xAC.txt"},
      {"28591", "PC-\xC3\xA9\xC2\x80.txt", "PC-\xC3\xA9\\x80.txt"},
      {"65001", "PC-\xEF\xBF\xBD\xEF\xBF\xBD.txt", "PC-\xEF\xBF\xBD\xEF\xBF\xBD.txt"},
  };
  for (const auto& c : cases) {
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{}, {"--long"}, {"--json"}, {"--html", dir / "fleet.html"}}) {
      std::vector<std::string> args = options;
      args.insert(args.end(), {"--codepage", c.codepage, (dir.Path() / "in").string()});
      const std::string what = std::string(c.codepage) + (options.empty() ? "" : " " + options[0]);
      std::string out, err;
      ASSERT_EQ(test::Run(args, out, err), 0) << what << ": " << err;
      const std::string written = options.size() == 2 ? test::ReadAll(dir / "fleet.html") : out;
      EXPECT_TRUE(merge::IsUtf8(written)) << what;
      EXPECT_NE(written.find(options.size() == 2 ? c.page : c.file), std::string::npos) << what;
    }
  }
}
#endif

// A JSON string holds any UTF-8 text: quotes, backslashes and every control character escaped
// (DEL as well, so that no line carries a terminal's byte), the rest as it is.
TEST(Json, StringsEscapeWhatJsonAndTerminalsMustNotSeeRaw) {
  const struct { const char* name; std::string text, json; } cases[] = {
      {"plain", "PC-042", "\"PC-042\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"controls", std::string("\x00\x01\t\n\x1b[31m\x1f\x7f", 11), "\"\\u0000\\u0001\\u0009\\u000a\\u001b[31m\\u001f\\u007f\""},
      {"text beyond ASCII", "\xE2\x82\xAC\xC2\x9D", "\"\xE2\x82\xAC\xC2\x9D\""},
  };
  for (const auto& c : cases) {
    std::string out;
    merge::AppendJsonString(out, c.text);
    EXPECT_EQ(out, c.json) << c.name;
  }
}

// A newer report of a machine that is refused never stands as the machine's newest: its real
// report is what each mode shows. One with a fact Corvale never writes is refused only by the
// wide table (the long table, JSON and the page take every fact); one past a bound, by all.
TEST(Share, ARefusedReportNeverChoosesAMachinesNewest) {
  const auto now = fs::file_time_type::clock::now();
  const std::string longPath(16 * 1024, 'x');
  const struct { const char* name; std::string newer; bool wideOnly; const char* why; } kinds[] = {
      {"an invented label", Replace(WithMachine("PC1"), "\t Revision", "\t Only Here : 1\r\n\t Revision"), true,
       "General/Processor/Only Here is no fact a Corvale report writes"},
      {"a cell past its bound", Replace(WithMachine("PC1"), "\t Path: ", "\t Path: " + longPath), false,
       "line longer than 16 KiB; refused"},
  };
  for (const auto& kind : kinds) {
    test::TempDir dir;
    fs::create_directory(dir.Path() / "in");
    const fs::path real = dir.Path() / "in" / "pc1.txt", newer = dir.Path() / "in" / "pc1-new.txt";
    test::WriteAll(real, WithMachine("PC1"));
    test::WriteAll(newer, kind.newer);
    test::WriteAll(dir.Path() / "in" / "pc2.txt", WithMachine("PC2"));
    fs::last_write_time(real, now - std::chrono::hours(2));
    fs::last_write_time(newer, now - std::chrono::hours(1));
    const std::string in = (dir.Path() / "in").string(), page = dir / "fleet.html";
    const std::vector<std::vector<std::string>> modes = {
        {"--latest", in}, {"--latest", "--long", in}, {"--latest", "--json", in},
        {"--latest", "--html", page, in}, {"--html", page, in}};
    for (const auto& args : modes) {
      const bool html = args[1] == "--html" || args[0] == "--html";
      const bool refused = !kind.wideOnly || args.size() == 2;
      const std::string what = std::string(kind.name) + ", " + args[0] + " " + args[1];
      std::string out, err;
      EXPECT_EQ(test::Run(args, out, err), refused ? 1 : 0) << what << ": " << err;
      if (!refused) continue;  // the newer report is a report like any other here
      EXPECT_NE(err.find("pc1-new.txt: "), std::string::npos) << what << ": " << err;
      EXPECT_NE(err.find(kind.why), std::string::npos) << what << ": " << err;
      const std::string older = args[0] == "--latest" ? ", 0 older left out" : "";
      EXPECT_EQ(EndOf(err, 50), EndOf("corvale-merge: 2 reports merged, 0 skipped, 1 refused" + older + "\n", 50))
          << what;
      std::string written = out;
      if (html) {
        written = AllMachines(WithoutLeftOut(test::ReadAll(page)));
        EXPECT_NE(written.find("<td>PC1</td>"), std::string::npos) << what;
      }
      EXPECT_NE(written.find("pc1.txt"), std::string::npos) << what << ": PC1's real report";
      EXPECT_NE(written.find("pc2.txt"), std::string::npos) << what;
      EXPECT_EQ(written.find("pc1-new.txt"), std::string::npos) << what;
    }
  }
}

// Bytes a terminal acts on, and bytes that are not UTF-8, in a path named on the command line
// (a file, a folder, one that is not there) are shown escaped, as a report's text is.
TEST(Share, PathsNamedOnTheCommandLineAreShownEscaped) {
  test::TempDir dir;
  test::WriteAll(dir / "good.txt", Fixture("win7.txt"));
  std::vector<std::string> named = {dir / "good.txt", dir / "gone\x1b[2J\x07.txt"};
  std::vector<std::string> shown = {dir / "gone\\x1b[2J\\x07.txt: "};
#ifndef _WIN32
  // A Linux name is any bytes: a C1 CSI alone (not UTF-8), and one in UTF-8.
  test::WriteAll(dir / "a\x9b" "31m.txt", std::string(69, '-') + "\r\njunk\r\n");
  fs::create_directory(dir.Path() / "empty\xc2\x9b" "31m");
  named.insert(named.end(), {dir / "a\x9b" "31m.txt", dir / "empty\xc2\x9b" "31m"});
  shown.insert(shown.end(), {dir / "a\\x9b31m.txt: line 2: ", dir / "empty\\x9b31m: no *.txt report"});
#endif
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, {"--long"}, {"--json"}, {"--html", dir / "fleet.html"}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), named.begin(), named.end());
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 1) << err;
    for (const std::string& s : shown) {
      EXPECT_NE(err.find("corvale-merge: " + s), std::string::npos) << s << "\n" << err;
    }
    EXPECT_TRUE(AllShown(err)) << err;
  }
}

// What shows a terminal or the eye something else: control characters and bytes that are not
// UTF-8 as \xNN, the format characters (and only they: U+200A, U+2065, U+206A are letters'
// spacing and are not) as \u202E, in JSON as JSON escapes; the cut counts characters.
TEST(Shown, EachKindOfTextEscapesWhatItMust) {
  using merge::ShowAs;
  const struct { const char* name; std::string text; ShowAs as; std::size_t max; std::string shown; } cases[] = {
      {"plain, tab, backslash", "PC-042\t\\x", ShowAs::Text, merge::kWholeText, "PC-042\t\\x"},
      {"C0 and DEL", "\x1b[2J\x07\x7f", ShowAs::Text, merge::kWholeText, "\\x1b[2J\\x07\\x7f"},
      {"C1 in UTF-8", "\xc2\x9b" "31m\xc2\xa0", ShowAs::Text, merge::kWholeText, "\\x9b31m\xc2\xa0"},
      {"bytes not UTF-8", "a\x9b\xe2\x80\xc0\xaf\xed\xa0\x80z", ShowAs::Text, merge::kWholeText,
       "a\\x9b\\xe2\\x80\\xc0\\xaf\\xed\\xa0\\x80z"},
      {"format characters at each end of each range", "\xe2\x80\x8b\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xae\xe2\x81\xa0"
       "\xe2\x81\xa4\xe2\x81\xa6\xe2\x81\xa9\xef\xbb\xbf", ShowAs::Text, merge::kWholeText,
       "\\u200B\\u200F\\u202A\\u202E\\u2060\\u2064\\u2066\\u2069\\uFEFF"},
      {"their neighbours", "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xef\xbb\xbe",
       ShowAs::Text, merge::kWholeText, "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xa9\xe2\x80\xaf\xe2\x81\xa5\xe2\x81\xaa\xef\xbb\xbe"},
      {"HTML", "<b a='1'>&\"\xe2\x80\xae\xc2\x85", ShowAs::Html, merge::kWholeText,
       "&lt;b a=&#39;1&#39;&gt;&amp;&quot;\\u202E\\x85"},
      {"JSON", "\"\\\x1b\xe2\x80\xae\xef\xbb\xbf\xc2\x85", ShowAs::Json, merge::kWholeText,
       "\\\"\\\\\\u001b\\u202e\\ufeff\xc2\x85"},
      {"a cell: only format characters", "=\x1b\t\xe2\x80\x8b", ShowAs::Cell, merge::kWholeText, "=\x1b\t\\u200B"},
      {"cut at a character", "\xc3\xa4\xc3\xb6\xc3\xbc", ShowAs::Text, 2, "\xc3\xa4\xc3\xb6\xe2\x80\xa6"},
      {"cut after an escape", "ab\xe2\x80\xae" "cd", ShowAs::Html, 3, "ab\\u202E\xe2\x80\xa6"},
      {"not cut at its length", "abc", ShowAs::Html, 3, "abc"},
  };
  for (const auto& c : cases) {
    std::string out;
    merge::AppendShown(out, c.text, c.as, c.max);
    EXPECT_EQ(out, c.shown) << c.name;
  }
  const std::pair<std::string, std::string> looks[] = {
      {"\xe2\x80\xae" "240-CP", "PC-042"},
      {"PC\xe2\x80\x8b-042\xef\xbb\xbf", "PC-042"},
      {"P\xe2\x80\xae" "-C\xe2\x80\xac" "042", "PC-042"},
      {"\xe2\x80\xae\xc3\xa9" "1", "1\xc3\xa9"},
      {"PC-042", "PC-042"},
  };
  for (const auto& [name, look] : looks) EXPECT_EQ(merge::AsItLooks(name), look) << name;
}

// A Machine Name of U+202E and "240-CP" shows as "PC-042": every output shows its U+202E
// escaped, the page lists it beside PC-042 as a name more than one file gives (with one that
// differs from PC-042 only by a zero-width space), and --latest keeps them three machines.
TEST(Share, ANameThatShowsAsAnotherIsEscapedAndListedBesideIt) {
  test::TempDir dir;
  fs::create_directory(dir.Path() / "in");
  const std::string rlo = "\xe2\x80\xae", zwsp = "\xe2\x80\x8b";
  test::WriteAll(dir.Path() / "in" / "pc-042.txt", WithMachine("PC-042"));
  test::WriteAll(dir.Path() / "in" / "evil.txt",
                 Replace(WithMachine(rlo + "240-CP"), "\t\t Volume Name: \r\n", "\t\t Volume Name: Data" + rlo + "\r\n"));
  test::WriteAll(dir.Path() / "in" / "evil2.txt", WithMachine("PC" + zwsp + "-042"));
  // A file whose name holds one, and which is no report: named on standard error.
  test::WriteAll(dir.Path() / "in" / fs::u8path("x" + rlo + ".txt"), std::string(69, '-') + "\r\njunk\r\n");
  const std::string in = (dir.Path() / "in").string(), page = dir / "fleet.html";
  for (const std::vector<std::string>& mode :
       {std::vector<std::string>{}, {"--latest"}, {"--long"}, {"--json"}, {"--html", page}}) {
    std::vector<std::string> args = mode;
    args.insert(args.end(), {"--codepage", "65001", in});
    const std::string what = mode.empty() ? "wide" : mode[0];
    std::string out, err;
    EXPECT_EQ(test::Run(args, out, err), 1) << what << ": " << err;
    EXPECT_NE(err.find("x\\u202E.txt: line 2: "), std::string::npos) << what << ": " << err;
    EXPECT_EQ(err.find(rlo), std::string::npos) << what << ": " << err;
    const std::string written = mode.size() == 2 ? test::ReadAll(page) : out;
    EXPECT_EQ(written.find(rlo), std::string::npos) << what;
    EXPECT_EQ(written.find(zwsp), std::string::npos) << what;
    const std::string escaped = what == "--json" ? "\\u202e240-CP" : "\\u202E240-CP";
    EXPECT_NE(written.find(escaped), std::string::npos) << what;
    EXPECT_NE(written.find(what == "--json" ? "Data\\u202e" : "Data\\u202E"), std::string::npos) << what;
    EXPECT_NE(written.find(what == "--json" ? "PC\\u200b-042" : "PC\\u200B-042"), std::string::npos) << what;
    if (what == "--latest") {
      EXPECT_EQ(test::Split(out, "\r\n").size(), 5u) << "a header, three rows, an end: " << out;
    }
  }
  const std::string shared = test::ReadAll(page);
  const std::size_t from = shared.find("<table id=\"shared-names\">");
  ASSERT_NE(from, std::string::npos);
  const std::string list = shared.substr(from, shared.find("</table>", from) - from);
  EXPECT_NE(list.find("<tr><td>PC-042<br>"), std::string::npos) << list;
  EXPECT_NE(list.find("\\u202E240-CP"), std::string::npos) << list;
  EXPECT_NE(list.find("PC\\u200B-042"), std::string::npos) << list;
  EXPECT_NE(list.find("<td class=\"n\">3</td>"), std::string::npos) << list;
  // With --raw the wide table keeps the text as the report has it.
  std::string out, err;
  EXPECT_EQ(test::Run({"--raw", "--codepage", "65001", in}, out, err), 1) << err;
  EXPECT_NE(out.find(rlo + "240-CP"), std::string::npos);
}

}  // namespace
