// The command line read into Options, and the usage text of --help and of a usage error.
#include "Options.h"

#include "ExitCode.h"
#include "Inputs.h"

namespace merge {

namespace {

const char kUsage[] =
    "usage: corvale-merge [--codepage N] [-r] [--latest] [--raw] [--bytes] [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-r] [--latest] --long [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-r] [--latest] --json [-o FILE] PATH...\n"
    "       corvale-merge [--codepage N] [-r] [--latest] [--stale-days N] --html FILE\n"
    "                     [--since BEFORE] PATH...\n"
    "       corvale-merge [--codepage N] [-o FILE] [--all] --diff A.txt B.txt\n"
    "       corvale-merge [--codepage N] [-r] [--raw | --json] [-o FILE] [--all]\n"
    "                     --changes BEFORE AFTER\n"
    "       corvale-merge --help | --version\n"
    "\n"
    "Merges Corvale reports into one CSV table (UTF-8, CR LF). A PATH that is a folder stands\n"
    "for every *.txt file in it, in path order.\n"
    "The wide table, for spreadsheets: one row per report, File (the path in the folder named,\n"
    "after the folder's name when several are named), Machine and Report Time (the file's\n"
    "last-write time, UTC), then one column per fact; a drive's facts are keyed by its letter\n"
    "(Disk/C:/Bytes Free). It begins with the UTF-8 byte-order mark, so that Excel reads it as\n"
    "UTF-8 (the long table and JSON have none). Where a spreadsheet's cell could begin a formula\n"
    "(= + - @ first, after blanks or quotes, at a value's start or after a ; tab, CR or LF in\n"
    "it; a tab or CR first) the cell gets an apostrophe there, so that no spreadsheet runs it,\n"
    "whether it reads the file at commas, at semicolons or at tabs.\n"
    "  --raw          no apostrophe: every cell exactly as the report has it\n"
    "  --bytes        sizes as whole numbers of bytes, in columns named \"... (bytes)\"\n"
    "  --long         the long table, for databases: one row per fact, always raw:\n"
    "                 File,Machine,Report Time,Category,Block,Key,Label,Seq,Value,Bytes\n"
    "  --json         JSON Lines, for jq and log pipelines: one object per report, one a line,\n"
    "                 with File, Machine, Report Time and each fact by its name (an array where\n"
    "                 a report gives it more than once), sizes also in bytes (\"... (bytes)\")\n"
    "  -r             the reports in the folders' subfolders too (links to folders not followed)\n"
    "  --latest       only each machine's newest report (by Report Time, then by path)\n"
    "  --html FILE    the fleet page instead, one self-contained HTML file: counts, charts, the\n"
    "                 fixed drives under 10 % free, the stale machines, the Machine Names of\n"
    "                 more than one file, and a table of all machines, each by its newest report\n"
    "  --stale-days N a machine whose newest report is more than N days older than the run's\n"
    "                 clock is stale (default 7)\n"
    "  --since BEFORE the page begins with what changed since BEFORE, a copy of the share (as\n"
    "                 --changes compares it with the PATHs): the machines changed, new and no\n"
    "                 longer reporting, and the changes, the biggest first (the memory total,\n"
    "                 the processor, a fixed drive added, gone or resized, the OS line); the\n"
    "                 closing line and the exit codes are then those of --changes\n"
    "--diff prints the facts that differ between two reports; used and free memory and disk\n"
    "space are left out unless --all is given.\n"
    "--changes compares two copies of the share (each folder read as --latest reads it, the\n"
    "machines by their Machine Names): one CSV row per change, Machine,Change,Fact,Before,After,\n"
    "Before (bytes),After (bytes),Before File,Before Report Time,After File,After Report Time;\n"
    "Change is new or gone for a machine (Fact empty), changed, new or gone for a fact. As the\n"
    "wide table, it begins with the byte-order mark and the apostrophe guards it (--raw leaves\n"
    "the apostrophe out); --json writes one object per machine that changed instead, without\n"
    "the mark. The live figures (used and free memory, a drive's used, free and quota bytes)\n"
    "are left out unless --all is given. The closing line counts the machines compared,\n"
    "changed, new and gone as well; the exit codes are a merge's.\n"
    "  -o FILE        write to FILE instead of standard output; FILE is replaced only by a\n"
    "                 whole new table, and left as it was on any failure. A symbolic link that\n"
    "                 another user put in a folder others may write to is not followed, and a\n"
    "                 FIFO or a device is not opened: nothing is read or written (the same for\n"
    "                 --html); - is standard output\n"
    "  --codepage N   the reports' code page: 1252 (default), 28591 (latin-1), 65001 (utf-8)\n"
    "A report that holds more than one report may (32,768 facts, a name of 1,024 bytes, 2 MiB\n"
    "of names, 4 MiB in all, a Machine Name of 255 characters), dated more than a day after the\n"
    "run's clock or before 1601, or (for the wide table) with a fact Corvale never writes, is\n"
    "refused alone, and never stands as its machine's newest report (--latest, --html). A\n"
    "file whose first line is not a report's separator line is set aside as not a report. The\n"
    "last line on standard error counts the reports merged, skipped (and the folders named that\n"
    "gave none), refused and set aside.\n"
    "Control characters, bytes that are not UTF-8 (as \\xNN) and the invisible and bidirectional\n"
    "format characters (as \\u202E) are shown escaped on standard error, in the tables (format\n"
    "characters only; not with --raw), in JSON and on the page.\n"
    "Exit code: 0 every report merged; 1 some skipped or refused (each named on standard\n"
    "error); 2 nothing merged, a usage error, or no output written. --diff: 0 the same,\n"
    "1 different, 2 trouble.\n";

#ifndef CORVALE_VERSION
#error "CORVALE_VERSION is set by CMakeLists.txt from the project's version"
#endif

// The largest --stale-days: a century.
constexpr int kMaxStaleDays = 36500;

// A whole number of days from 0 to kMaxStaleDays; -1 for anything else.
int ParseDays(const std::string& text) {
  if (text.empty() || text.size() > 5) return -1;
  int days = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    days = days * 10 + (c - '0');
  }
  return days <= kMaxStaleDays ? days : -1;
}

}  // namespace

int Usage(std::FILE* err, const std::string& message) {
  Say(err, message);
  std::fprintf(err, "\n%s", kUsage);
  return kExitTrouble;
}

int ParseOptions(const std::vector<std::string>& args, Options& options, std::FILE* out,
                 std::FILE* err) {
  bool onlyPaths = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyPaths || a.empty() || a[0] != '-' || a == "-") {
      options.paths.push_back(a);
    } else if (a == "--") {
      onlyPaths = true;
    } else if (a == "-h" || a == "--help") {
      std::fputs(kUsage, out);
      return kExitOk;
    } else if (a == "--version") {
      std::fputs("corvale-merge " CORVALE_VERSION "\n", out);
      return kExitOk;
    } else if (a == "-o" || a == "--codepage" || a == "--html" || a == "--stale-days" || a == "--since") {
      if (i + 1 == args.size()) return Usage(err, a + " needs a value");
      const std::string& value = args[++i];
      if (a == "-o" || a == "--html") {
        if (value.empty()) return Usage(err, a + " needs a file name");
        (a == "-o" ? options.output : options.html) = value;
      } else if (a == "--since") {
        if (value.empty()) return Usage(err, "--since needs a folder");
        options.since = value;
      } else if (a == "--stale-days") {
        options.staleDays = ParseDays(value);
        if (options.staleDays < 0) {
          return Usage(err, "--stale-days takes a whole number of days from 0 to " + std::to_string(kMaxStaleDays));
        }
      } else if (!ParseCodepage(value, options.codepage)) {
        return Usage(err, "code page " + value + " is not supported");
      }
    } else if (a == "--diff") {
      options.diff = true;
    } else if (a == "--changes") {
      options.changes = true;
    } else if (a == "--all") {
      options.all = true;
    } else if (a == "--raw") {
      options.raw = true;
    } else if (a == "--long") {
      options.longTable = true;
    } else if (a == "--bytes") {
      options.bytes = true;
    } else if (a == "-r" || a == "--recursive") {
      options.recursive = true;
    } else if (a == "--latest") {
      options.latest = true;
    } else if (a == "--json") {
      options.json = true;
    } else {
      return Usage(err, "unknown option " + a);
    }
  }
  if (options.diff && options.paths.size() != 2) return Usage(err, "--diff takes two reports");
  if (options.changes) {
    if (options.paths.size() != 2) return Usage(err, "--changes takes two folders: BEFORE and AFTER");
    if (options.diff || options.longTable || !options.html.empty() || options.staleDays >= 0) {
      return Usage(err, "--changes writes the changes, not --diff, --long or a page");
    }
    if (options.bytes) return Usage(err, "--changes gives every size in bytes already: no --bytes");
  }
  if (options.all && !options.diff && !options.changes) return Usage(err, "--all goes with --diff or --changes");
  if (options.diff && (options.raw || options.longTable || options.bytes || options.recursive ||
                       options.latest)) {
    return Usage(err, "--raw, --long, --bytes, -r and --latest make tables, not a --diff");
  }
  if (options.json && (options.diff || options.raw || options.longTable || options.bytes || !options.html.empty())) {
    return Usage(err, "--json writes JSON Lines, not a table, a page or a --diff");
  }
  if (options.longTable && options.bytes) {
    return Usage(err, "--bytes is for the wide table: the long table has its Bytes column");
  }
  if (!options.html.empty() && (options.diff || options.raw || options.longTable || options.bytes)) {
    return Usage(err, "--html makes the fleet page, not a table or a --diff");
  }
  if (!options.html.empty() && !options.output.empty()) {
    return Usage(err, "--html names the page's file; -o is for the tables");
  }
  if (options.staleDays >= 0 && options.html.empty()) return Usage(err, "--stale-days goes with --html");
  if (!options.since.empty() && options.html.empty()) {
    return Usage(err, "--since goes with --html (--changes compares two folders in a table)");
  }
  if (options.paths.empty()) return Usage(err, "no report named");
  return -1;
}

}  // namespace merge
