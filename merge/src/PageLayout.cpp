// The fleet page laid out: its head, figures, charts, lists and the table of all machines.
#include "PageLayout.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

#include "Json.h"
#include "PageScript.h"
#include "Sha256.h"
#include "Shown.h"
#include "UtcTime.h"

namespace merge {

namespace pagecells {

// The comma goes before a digit when the digits left, that one included, are a multiple of three,
// and i > 0 keeps one from leading the number. 1234567 gets them at i = 1 (six left) and i = 4
// (three left), giving 1,234,567; 123456 gets only the one at i = 3.
std::string Thousands(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Shown(std::string_view text, std::size_t maxChars) {
  std::string out;
  AppendShown(out, text, ShowAs::Text, maxChars);
  return out;
}

// The escaping runs over the finished JSON, not the text, so the backslashes it adds are not
// themselves escaped. JSON.parse in the page's script turns the escapes back, so the reader sees
// the text unchanged.
void AppendData(std::string& out, std::string_view text) {
  std::string json;
  AppendJsonString(json, text);
  for (char c : json) {
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      out += "\\u0026";
    } else {
      out += c;
    }
  }
}

std::string Html(std::string_view text, std::size_t maxChars) {
  std::string out;
  AppendHtml(out, text, maxChars);
  return out;
}

std::string Time(std::int64_t seconds) {
  const std::string utc = FormatUtc(seconds);
  return "<time datetime=\"" + utc + "\">" + utc + "</time>";
}

}  // namespace pagecells

using namespace pagecells;

// The page lists the files left out as it lists the rest.
static_assert(kLeftOutKept == kMaxListRows);

namespace {

// Takes a fraction, not a percentage: 0.125 gives 12.5 %.
std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", share * 100);
  return text;
}

// A sum of bytes as the reports write sizes: units of 1024, two decimals.
std::string Size(double bytes) {
  static const char* const kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB", "EB"};
  double value = bytes;
  std::size_t unit = 0;
  // 1536 bytes is divided once and shows as 1.50 KB. Testing both signs lets a negative sum scale
  // too, and the check on unit stops at EB, so a larger value just grows in that unit.
  while ((value >= 1024 || value <= -1024) && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", value, kUnits[unit]);
  return text;
}

// One row of a chart. The tone must not be null, since AppendChart reads its first character to
// decide whether to write a class at all.
struct Bar {
  std::string label;
  std::size_t count;
  const char* tone;  // the rect's class: "" or low, mid, none
};

// A horizontal bar chart, as SVG: each bar's label on the left (cut short, whole in its
// tooltip), its count and share of the whole on the right.
void AppendChart(std::string& out, const char* id, const std::string& caption,
                 const std::vector<Bar>& bars, std::size_t whole) {
  // Labels end at 270, eight short of the bars at 278. The longest bar ends at 278 + 220 = 498 and
  // its count starts at 504, which leaves 96 units for the count and share. Changing one of these
  // figures shifts the room left for the others.
  constexpr int kWidth = 600, kLabels = 270, kBarsAt = 278, kBarRoom = 220, kRow = 22;
  // Starts at 1, not 0, so that a chart with no bars or only zero counts does not divide by zero
  // below.
  std::size_t largest = 1;
  for (const Bar& b : bars) largest = std::max(largest, b.count);
  // The 6 is a margin of 3 above the first row, where y starts, and 3 below the last.
  const int height = static_cast<int>(bars.size()) * kRow + 6;
  // The id and caption go in as they are, so they must be the page's own words; the bars' labels
  // can come from reports and go through Html.
  out += "<figure id=\"" + std::string(id) + "\"><figcaption>" + caption + "</figcaption>";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
         " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" + Html(caption) + "\">";
  int y = 3;
  for (const Bar& b : bars) {
    // Scaled to the largest bar and rounded to the nearest unit: with a largest of 40, a count of
    // 10 is 55 wide. One machine against 1,000 rounds to 0, so the next line lifts it to 1 and it
    // stays visible.
    int width = static_cast<int>(static_cast<double>(b.count) * kBarRoom / static_cast<double>(largest) + 0.5);
    if (b.count > 0 && width < 1) width = 1;
    // The share is of the whole, not of the largest bar, so a bar of full width may well say 20.0
    // %. An empty whole gives 0.
    const double share = whole > 0 ? static_cast<double>(b.count) / static_cast<double>(whole) : 0;
    out += "<g class=\"bar\"><title>" + Html(b.label) + "</title>";
    out += "<text x=\"" + std::to_string(kLabels) + "\" y=\"" + std::to_string(y + 14) +
           "\" text-anchor=\"end\">" + Html(b.label, 40) + "</text>";
    out += "<rect";
    if (*b.tone != '\0') out += " class=\"" + std::string(b.tone) + "\"";
    out += " x=\"" + std::to_string(kBarsAt) + "\" y=\"" + std::to_string(y + 2) + "\" width=\"" +
           std::to_string(width) + "\" height=\"16\"/>";
    out += "<text class=\"count\" x=\"" + std::to_string(kBarsAt + width + 6) + "\" y=\"" +
           std::to_string(y + 14) + "\">" + Thousands(b.count) + " (" + Percent(share) + ")</text></g>";
    y += kRow;
  }
  out += "</svg></figure>";
}

// A list's table: its header, its rows, and how many more there were.
void AppendList(std::string& out, const char* id, const char* header, RowList& list,
                const char* noneText) {
  // Read before TakeSorted, so that the count does not depend on what taking the rows leaves in
  // the list.
  const std::size_t total = list.Total();
  const std::vector<std::string> rows = list.TakeSorted();
  // The paragraph carries the table's id, so the id is in the page whether or not there are rows.
  if (rows.empty()) {
    out += "<p class=\"none\" id=\"" + std::string(id) + "\">" + noneText + "</p>";
    return;
  }
  out += "<table id=\"" + std::string(id) + "\"><thead><tr>" + header + "</tr></thead><tbody>";
  // Rows are finished markup and go in as they are: their text must already be escaped when they
  // are added to the list.
  for (const std::string& row : rows) out += row;
  out += "</tbody></table>";
  if (total > rows.size()) {
    out += "<p class=\"more\">and " + Thousands(total - rows.size()) +
           " more, not shown here (the CSV tables hold every one)</p>";
  }
}

}  // namespace

void AppendHtml(std::string& out, std::string_view text, std::size_t maxChars) {
  AppendShown(out, text, ShowAs::Html, maxChars);
}

// Builds the page in order, top to bottom, and takes the rows out of the lists on the way, so it
// belongs after the last machine has been added. Returns false if any piece could not be written.
bool FleetPage::Write(TextOut& out, const PageCounts& counts, const std::vector<LeftOut>& leftOut,
                      std::size_t leftOutTotal) {
  std::string page;
  bool written = true;
  // The page goes out in pieces of about a megabyte.
  const auto flush = [&](bool always) {
    if (!always && page.size() < (1 << 20)) return;
    if (written) written = out.Write(page);
    page.clear();
  };

  page += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  // Nothing loads from anywhere: no fonts, images, frames or connections; only this style and
  // this script, named by their digests.
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'sha256-" +
          Sha256Base64(kPageStyle) + "'; script-src 'sha256-" + Sha256Base64(kPageScript) +
          "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<meta name=\"generator\" content=\"corvale-merge " CORVALE_VERSION "\">\n";
  page += "<title>Corvale fleet: " + Thousands(machines_) + " machine" + (machines_ == 1 ? "" : "s") + "</title>\n";
  // The style goes in byte for byte as it was hashed above. Even a line break added between the
  // tags would change the digest, and the browser would then refuse the style.
  page += "<style>" + std::string(kPageStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>Corvale fleet</h1>\n<p class=\"made\">Made by corvale-merge " CORVALE_VERSION " at " +
          Time(now_) + ". Times are the reports' last-write times, UTC.</p>\n";

  page += "<ul class=\"figures\">";
  // The value is written as markup, because some callers pass a time element from Time.
  const auto figure = [&](const char* id, const std::string& value, const std::string& what) {
    page += "<li><b id=\"" + std::string(id) + "\">" + value + "</b> " + what + "</li>";
  };
  figure("machines", Thousands(machines_), machines_ == 1 ? "machine" : "machines");
  figure("merged", Thousands(counts.merged), counts.merged == 1 ? "report merged" : "reports merged");
  figure("skipped", Thousands(counts.skipped), "skipped");
  figure("refused", Thousands(counts.refused), "refused");
  if (counts.latest) figure("older", Thousands(counts.older), "older reports left out (--latest)");
  figure("memory", Size(memory_), "of memory in all (" + Thousands(memoryGiven_) + " machines)");
  // With no machines there is no newest or oldest time to show.
  if (machines_ > 0) {
    figure("newest", Time(newest_), "newest report");
    figure("oldest", Time(oldest_), "oldest report");
  }
  page += "</ul>\n";
  if (leftOutTotal > 0) {
    page += "<details id=\"left-out\"><summary>" + Thousands(leftOutTotal) + " file" +
            (leftOutTotal == 1 ? "" : "s") + " left out</summary>"
            "<table><thead><tr><th>File</th><th></th><th>Why</th></tr></thead><tbody>";
    for (const LeftOut& l : leftOut) {
      page += "<tr><td>" + Html(l.file) + "</td><td>" + Html(l.outcome) + "</td><td>" + Html(l.why) + "</td></tr>";
    }
    page += "</tbody></table>";
    // The list may hold fewer files than were left out: with 1,200 left out and 1,000 listed, the
    // note says 200 more.
    if (leftOutTotal > leftOut.size()) {
      page += "<p class=\"more\">and " + Thousands(leftOutTotal - leftOut.size()) +
              " more, each named on standard error</p>";
    }
    page += "</details>\n";
  }

  if (since_) {
    // What changed since the copy named: the counts, then the changes, the biggest kinds first.
    page += "<h2 id=\"since\">What changed since " + Html(sinceName_) + "</h2><p class=\"note\">Each machine by its "
            "newest report, here and there, by its Machine Name; the live figures (used and free memory, a "
            "drive's used, free and quota bytes) left out. --changes lists every change.</p><ul class=\"figures\">";
    figure("since-changed", Thousands(sinceCounts_.changed), sinceCounts_.changed == 1 ? "machine changed" : "machines changed");
    figure("since-new", Thousands(sinceCounts_.added), "new");
    figure("since-gone", Thousands(sinceCounts_.gone), "no longer reporting");
    figure("since-compared", Thousands(sinceCounts_.compared), "compared");
    page += "</ul>\n";
    AppendList(page, "changes", "<th>Machine</th><th>Fact</th><th>Before</th><th></th><th>After</th>", changes_,
               "None: no machine changed, none is new and none gone.");
    page += "\n";
  }

  // The charts: each machine counted once, by its newest report.
  page += "<h2>The fleet</h2><div class=\"charts\">";
  // Both charts are built alike. Largest reports through rest what its 15 values do not cover, and
  // that becomes one last grey bar.
  for (int chart = 0; chart < 2; ++chart) {
    const Tally& tally = chart == 0 ? os_ : processors_;
    std::size_t rest = 0;
    std::vector<Bar> bars;
    for (auto& [value, count] : tally.Largest(15, rest)) bars.push_back({value, count, ""});
    if (rest > 0) bars.push_back({"(other)", rest, "none"});
    AppendChart(page, chart == 0 ? "chart-os" : "chart-processor",
                chart == 0 ? "Machines per OS version" : "Machines per processor", bars, machines_);
  }
  // Labels match memoryBands_ by position, so a band added or moved here must change where the
  // machines are counted too.
  static const char* const kMemoryBands[] = {"1 GB or less", "1 to 2 GB", "2 to 4 GB", "4 to 8 GB",
                                             "8 to 16 GB", "16 to 32 GB", "32 to 64 GB", "over 64 GB",
                                             "not given"};
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < std::size(kMemoryBands); ++i) {
    // A band of sizes is drawn even at zero, to keep the scale whole; the last, for sizes not
    // given, appears only when it has machines.
    if (i + 1 < std::size(kMemoryBands) || memoryBands_[i] > 0) {
      bars.push_back({kMemoryBands[i], memoryBands_[i], i + 1 == std::size(kMemoryBands) ? "none" : ""});
    }
  }
  AppendChart(page, "chart-memory", "Machines by total physical memory (each band up to its upper figure)",
              bars, machines_);
  static const char* const kFreeBands[] = {"under 5 %", "5 to 10 %", "10 to 25 %", "25 % or more",
                                           "size not given"};
  static const char* const kFreeTones[] = {"low", "mid", "", "", "none"};
  bars.clear();
  // Summed over all bands, those without a size included, before the caption needs it. It is also
  // the chart's whole, so the shares are of drives, not of machines.
  std::size_t drives = 0;
  for (std::size_t i = 0; i < std::size(kFreeBands); ++i) {
    drives += freeBands_[i];
    if (i + 1 < std::size(kFreeBands) || freeBands_[i] > 0) bars.push_back({kFreeBands[i], freeBands_[i], kFreeTones[i]});
  }
  AppendChart(page, "chart-free", "Fixed drives by free share of their size (" + Thousands(drives) + " drives)",
              bars, drives);
  page += "</div>\n";
  flush(false);

  page += "<h2>Fixed drives under 10 % free, the fullest first</h2>";
  // The header and the rows' cells are written apart, so a column added to one must be added to
  // the other.
  AppendList(page, "low-space",
             "<th>Machine</th><th>Drive</th><th>Label</th><th class=\"n\">Free</th><th class=\"n\">Total</th>"
             "<th class=\"n\">Free %</th><th>File</th>",
             lowSpace_, "None.");
  page += "\n<h2>Machines whose newest report is older than " + std::to_string(staleDays_) + " day" +
          (staleDays_ == 1 ? "" : "s") + ", the oldest first</h2>";
  AppendList(page, "stale", "<th>Machine</th><th>Report Time</th><th class=\"n\">Days old</th><th>File</th>",
             stale_, "None.");
  page += "\n<h2>Machine Names given by more than one file</h2>";
  AppendList(page, "shared-names",
             "<th>Machine</th><th class=\"n\">Files</th><th>Newest (shown here)</th><th>Others</th>",
             shared_, "None: each Machine Name comes from one file.");
  flush(false);

  // The table of all machines drawn by the page itself, for a browser without scripts: its first
  // rows, in machine order. A browser with scripts reads the noscript element as plain text,
  // which costs it next to nothing.
  page += "\n<h2>All machines</h2><p class=\"note\">Each machine by its newest report. A click on a "
          "column's header sorts by it.</p>";
  const std::size_t total = all_.Total();
  std::vector<std::string> rows = all_.TakeSorted();
  // The script gives its own table the id all as well. The two do not clash, since with scripts on
  // this one is only text.
  page += "<noscript><table id=\"all\"><thead><tr><th>Machine</th><th>OS</th><th>Processor</th>"
          "<th class=\"n\">Memory</th><th>Drives</th><th>Report Time</th><th>File</th></tr></thead><tbody>\n";
  for (std::string& row : rows) {
    page += row;
    page += '\n';
    // Swapping with an empty string gives the row's memory back, which clear() need not do. The
    // vector keeps its length, so rows.size() still holds below.
    std::string().swap(row);
    flush(false);
  }
  page += "</tbody></table>";
  if (total > rows.size()) {
    page += "<p class=\"more\">and " + Thousands(total - rows.size()) +
            " more machines, not shown here (with scripts on, the page shows every one; the CSV tables "
            "hold every one)</p>";
  }
  // The script draws its table into the empty all-place element. The texts are one array that the
  // records point into by index, so their order must stay as it is: a record with 4 in its second
  // place shows texts[4] as its OS.
  page += "</noscript>\n<div id=\"all-place\"></div>\n<script type=\"application/json\" id=\"machine-texts\">[";
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (i > 0) page += ',';
    AppendData(page, texts_[i]);
  }
  page += "]</script>\n";
  // The machines in blocks of a thousand: a browser reads many small blocks much faster than
  // one of tens of megabytes.
  std::vector<std::string> records = data_.TakeSorted();
  // Each record is a JSON array the script reads by position: 0 the machine, 1 to 3 indexes of the
  // OS, processor and memory texts, 4 the memory to sort by, 5 the drives, 6 the drives' sort
  // number, 7 the time in seconds or as text, 8 the file, where 1 means the machine's name plus
  // .txt.
  for (std::size_t i = 0; i < records.size(); ++i) {
    // With 2,500 records, i = 0 opens the first block, 1000 and 2000 close one and open the next,
    // and the line after the loop closes the third. With none, no block is written and the script
    // finds no machines.
    if (i % 1000 == 0) page += i == 0 ? "<script type=\"application/json\" class=\"machine-data\">[" :
                                        "]</script>\n<script type=\"application/json\" class=\"machine-data\">[";
    if (i % 1000 != 0) page += ',';
    // A drive within a record holds its name, its free space as text, the index of its size text,
    // its free share in tenths of a percent, and the index of a closing text. A share of 125 shows
    // as 12.5 %; a negative one leaves the figures out.
    page += records[i];
    std::string().swap(records[i]);
    flush(false);
  }
  if (!records.empty()) page += "]</script>";
  // The script runs as soon as it is read, so it must follow the elements and data blocks it looks
  // up. Like the style, it must match its digest byte for byte.
  page += "\n<script>" + std::string(kPageScript) + "</script>\n</body></html>\n";
  // Sends what is left, however little.
  flush(true);
  return written;
}

}  // namespace merge
