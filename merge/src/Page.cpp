// The fleet page: each machine's facts gathered, then the HTML with its charts, lists and table.
#include "Page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Json.h"
#include "Labels.h"
#include "Sha256.h"
#include "Shown.h"
#include "Table.h"
#include "UtcTime.h"

namespace merge {

namespace {

// The page's style and script, each named by its digest in the Content-Security-Policy, so
// that no other style or script (nor any inline handler) can run, whatever a report holds.
const char kStyle[] =
    "body{font:14px/1.45 'Segoe UI',system-ui,Arial,sans-serif;margin:24px;color:#1f2328;"
    "background:#fff}"
    "h1{font-size:22px;margin:0 0 2px}"
    "h2{font-size:17px;margin:28px 0 8px;padding-bottom:3px;border-bottom:1px solid #d0d7de}"
    ".made,.more,.none,.note{color:#59636e}.made{margin:0 0 14px}"
    ".figures{display:flex;flex-wrap:wrap;gap:6px 28px;list-style:none;padding:0;margin:0 0 10px}"
    ".figures b{font-size:20px}"
    "table{border-collapse:collapse}"
    "th,td{text-align:left;padding:3px 10px;border-bottom:1px solid #e3e6ea;vertical-align:top}"
    "th{background:#f3f5f7;font-weight:600}.n{text-align:right;white-space:nowrap}td time{white-space:nowrap}"
    ".charts{display:flex;flex-wrap:wrap;gap:18px 24px}figure{margin:0}"
    "figcaption{font-weight:600;margin-bottom:4px}"
    "svg text{font:12px 'Segoe UI',system-ui,Arial,sans-serif;fill:#1f2328}"
    "rect{fill:#3d6fb4}rect.low{fill:#c62828}rect.mid{fill:#ef8f00}rect.none{fill:#9aa3ad}"
    "details{margin:6px 0}summary{cursor:pointer}"
    ".sortable th{cursor:pointer;user-select:none}"
    ".sortable th[aria-sort=ascending]::after{content:' \\25B2'}"
    ".sortable th[aria-sort=descending]::after{content:' \\25BC'}"
    "#filter{margin:2px 10px 8px 0;padding:4px 6px;width:22em;font:inherit}"
    "td.drives{white-space:pre-line}";

// Draws the table of all machines from the page's data block (every machine, however many):
// only the rows in view and a little more, more as the page scrolls down, so that a fleet of
// 100,000 is on the screen at once. A click on a header (or Enter on it) sorts every machine
// by that column (again: the other way), by number for memory and drives, else by text; the
// filter box keeps the machines whose row holds its text and says how many of all it shows.
// The table says data-drawn="all" when its first rows are drawn. With scripts off the page
// shows the plain table in its noscript element instead.
const char kScript[] =
    "(function(){'use strict';"
    "var place=document.getElementById('all-place'),textBlock=document.getElementById('machine-texts');"
    "if(!place||!textBlock)return;"
    "var texts=JSON.parse(textBlock.textContent),all=[];"
    "Array.prototype.forEach.call(document.querySelectorAll('script.machine-data'),function(s){"
    "Array.prototype.push.apply(all,JSON.parse(s.textContent));});"
    "var order=all.map(function(m,k){return k;}),view=order.slice();"
    "var drawn=0,search=null,sorted=-1,up=true,CHUNK=200;"
    "var table=document.createElement('table'),body=table.createTBody(),head=table.createTHead().insertRow();"
    "table.id='all';table.className='sortable';"
    "var ths=['Machine','OS','Processor','Memory','Drives','Report Time','File'].map(function(h,i){"
    "var th=document.createElement('th');th.textContent=h;if(i===3)th.className='n';th.tabIndex=0;"
    "head.appendChild(th);th.addEventListener('click',function(){sortBy(i);});"
    "th.addEventListener('keydown',function(e){if(e.key==='Enter')sortBy(i);});return th;});"
    "var box=document.createElement('input'),shown=document.createElement('span');"
    "box.type='search';box.id='filter';box.placeholder='Filter: any text of a row';"
    "box.setAttribute('aria-label','Filter the machines');shown.id='shown';shown.className='note';"
    "place.appendChild(box);place.appendChild(shown);place.appendChild(table);"
    "function time(t){return typeof t==='number'?new Date(t*1000).toISOString().slice(0,19)+'Z':t;}"
    "function file(m){return m[8]===1?m[0]+'.txt':m[8];}"
    "function drives(m){return m[5].map(function(d){return d[0]+':'+(d[3]<0?'':' '+d[1]+' free of '+texts[d[2]]+"
    "' ('+Math.floor(d[3]/10)+'.'+d[3]%10+' %)')+texts[d[4]];}).join('\\n');}"
    "function cell(tr,text){var td=tr.insertCell();td.textContent=text;return td;}"
    "function row(m){var tr=document.createElement('tr');cell(tr,m[0]);cell(tr,texts[m[1]]);cell(tr,texts[m[2]]);"
    "var td=cell(tr,texts[m[3]]);td.className='n';td.setAttribute('data-v',m[4]);"
    "td=cell(tr,drives(m));td.className='drives';td.setAttribute('data-v',m[6]);"
    "var t=document.createElement('time'),at=time(m[7]);t.dateTime=at;t.textContent=at;tr.insertCell().appendChild(t);"
    "cell(tr,file(m));return tr;}"
    "function more(){var f=document.createDocumentFragment(),end=Math.min(view.length,drawn+CHUNK);"
    "for(;drawn<end;++drawn)f.appendChild(row(all[view[drawn]]));body.appendChild(f);}"
    "function low(){return window.innerHeight+window.scrollY>=document.documentElement.scrollHeight-1500;}"
    "function draw(){body.textContent='';drawn=0;more();while(drawn<view.length&&low())more();"
    "table.setAttribute('data-drawn','all');}"
    "window.addEventListener('scroll',function(){while(drawn<view.length&&low())more();});"
    "var collator=new Intl.Collator(undefined,{numeric:true,sensitivity:'base'});"
    "function key(m,i){switch(i){case 0:return m[0];case 1:case 2:return texts[m[i]];case 3:return m[4];"
    "case 4:return m[6];case 5:return typeof m[7]==='number'?m[7]:(m[7].charAt(0)==='-'?-Infinity:Infinity);"
    "default:return file(m);}}"
    "function sortBy(i){up=sorted===i?!up:true;sorted=i;var number=i>=3&&i<=5,"
    "keys=all.map(function(m){return key(m,i);});"
    "order.sort(function(a,b){var x=keys[a],y=keys[b],d=number?(x<y?-1:x>y?1:0):collator.compare(x,y);"
    "return(up?d:-d)||a-b;});"
    "ths.forEach(function(th,h){th.setAttribute('aria-sort',h===i?(up?'ascending':'descending'):'none');});"
    "filter();}"
    "function filter(){var q=box.value.toLowerCase();"
    "if(q&&!search)search=all.map(function(m){return[m[0],texts[m[1]],texts[m[2]],texts[m[3]],drives(m),"
    "time(m[7]),file(m)].join('\\n').toLowerCase();});"
    "view=q?order.filter(function(k){return search[k].indexOf(q)>=0;}):order.slice();"
    "shown.textContent=q?view.length+' of '+all.length+' shown':'';draw();}"
    "box.addEventListener('input',filter);draw();})();";

// The table of all machines drawn by the page itself, for a browser without scripts: its first
// rows, in machine order. A browser with scripts reads the noscript element as plain text,
// which costs it next to nothing.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

std::string Thousands(std::uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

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
  while ((value >= 1024 || value <= -1024) && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.2f %s", value, kUnits[unit]);
  return text;
}

// Whether part is less than a 1/n share of whole (whole > 0), in whole numbers: part * n <
// whole could overflow for the sizes a hostile report may give.
bool ShareBelow(std::int64_t part, std::int64_t whole, std::int64_t n) {
  const std::int64_t q = whole / n, r = whole % n;
  return part < q || (part == q && r > 0);
}

// A drive's free share in tenths of a percent, rounded so that the figure shown agrees with
// the band and the list the drive is in: 9.995 % is "9.9 %" on the list of drives under 10 %,
// never "10.0 %". The edges are decided exactly (ShareBelow), the rest by the quotient.
long long FreeTenths(std::int64_t free, std::int64_t total) {
  // More free than the whole, or less than nothing, only a hand-made report says.
  const double share = std::min(std::max(static_cast<double>(free) / static_cast<double>(total), 0.0), 1000.0);
  long long tenths = static_cast<long long>(share * 1000 + 0.5);
  static const struct { long long tenths; std::int64_t n; } kEdges[] = {{50, 20}, {100, 10}, {250, 4}};
  for (const auto& edge : kEdges) {
    const bool below = ShareBelow(free, total, edge.n);
    if (below && tenths >= edge.tenths) tenths = edge.tenths - 1;
    if (!below && tenths < edge.tenths) tenths = edge.tenths;
  }
  return tenths;
}

std::string FreeShare(std::int64_t free, std::int64_t total) {
  const long long tenths = FreeTenths(free, total);
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " %";
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// A report's text as the page shows it, before any markup (AppendShown), at most maxChars
// characters (then "…").
std::string Shown(std::string_view text, std::size_t maxChars = kMaxShownChars) {
  std::string out;
  AppendShown(out, text, ShowAs::Text, maxChars);
  return out;
}

// Appends text (already as Shown makes it) as a JSON string of the page's data block: its < >
// and & escaped as well, so that no text can end the block or begin markup in it.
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

std::string Html(std::string_view text, std::size_t maxChars = kMaxShownChars) {
  std::string out;
  AppendHtml(out, text, maxChars);
  return out;
}

// Whole days from then to now (then < now), for any two times: their difference can pass the
// largest signed number (a last-write time of -2^63), never the largest unsigned one.
std::uint64_t DaysOld(std::int64_t now, std::int64_t then) {
  return (static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(then)) / kDay;
}

// A time as the tables write it, in a <time> element.
std::string Time(std::int64_t seconds) {
  const std::string utc = FormatUtc(seconds);
  return "<time datetime=\"" + utc + "\">" + utc + "</time>";
}

struct Bar {
  std::string label;
  std::size_t count;
  const char* tone;  // the rect's class: "" or low, mid, none
};

// A horizontal bar chart, as SVG: each bar's label on the left (cut short, whole in its
// tooltip), its count and share of the whole on the right.
void AppendChart(std::string& out, const char* id, const std::string& caption,
                 const std::vector<Bar>& bars, std::size_t whole) {
  constexpr int kWidth = 600, kLabels = 270, kBarsAt = 278, kBarRoom = 220, kRow = 22;
  std::size_t largest = 1;
  for (const Bar& b : bars) largest = std::max(largest, b.count);
  const int height = static_cast<int>(bars.size()) * kRow + 6;
  out += "<figure id=\"" + std::string(id) + "\"><figcaption>" + caption + "</figcaption>";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) +
         " " + std::to_string(height) + "\" role=\"img\" aria-label=\"" + Html(caption) + "\">";
  int y = 3;
  for (const Bar& b : bars) {
    int width = static_cast<int>(static_cast<double>(b.count) * kBarRoom / static_cast<double>(largest) + 0.5);
    if (b.count > 0 && width < 1) width = 1;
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
  const std::size_t total = list.Total();
  const std::vector<std::string> rows = list.TakeSorted();
  if (rows.empty()) {
    out += "<p class=\"none\" id=\"" + std::string(id) + "\">" + noneText + "</p>";
    return;
  }
  out += "<table id=\"" + std::string(id) + "\"><thead><tr>" + header + "</tr></thead><tbody>";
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

void RowList::Add(double number, std::string text, std::string html) {
  ++total_;
  Row row{number, std::move(text), std::move(html)};
  if (heap_.size() < limit_) {
    heap_.push_back(std::move(row));
    std::push_heap(heap_.begin(), heap_.end());
  } else if (limit_ > 0 && row < heap_.front()) {
    std::pop_heap(heap_.begin(), heap_.end());
    heap_.back() = std::move(row);
    std::push_heap(heap_.begin(), heap_.end());
  }
}

std::vector<std::string> RowList::TakeSorted() {
  std::sort_heap(heap_.begin(), heap_.end());
  std::vector<std::string> html;
  html.reserve(heap_.size());
  for (Row& row : heap_) html.push_back(std::move(row.html));
  heap_.clear();
  return html;
}

void Tally::Add(std::string_view value) {
  const std::string key(value);
  const auto at = counts_.find(key);
  if (at != counts_.end()) {
    ++at->second;
  } else if (counts_.size() < kMaxChartValues) {
    counts_.emplace(key, 1);
  } else {
    ++other_;
  }
}

std::vector<std::pair<std::string, std::size_t>> Tally::Largest(std::size_t n, std::size_t& rest) const {
  std::vector<std::pair<std::string, std::size_t>> all(counts_.begin(), counts_.end());
  std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  rest = other_;
  for (std::size_t i = n; i < all.size(); ++i) rest += all[i].second;
  if (all.size() > n) all.resize(n);
  return all;
}

FleetPage::FleetPage(std::int64_t now, int staleDays) : now_(now), staleDays_(staleDays) {}

void FleetPage::Clear() {
  hasMachine_ = hasOs_ = hasProcessor_ = hasMemory_ = false;
  machine_.clear();
  osText_.clear();
  processor_.clear();
  memoryText_.clear();
  for (Drive& d : drives_) d = Drive();
}

void FleetPage::OnFact(const Fact& fact) {
  if (fact.seq != 1) return;
  const std::string_view value = fact.value;
  if (fact.category == kGeneral) {
    if (IsMachineName(fact)) {
      machine_.assign(value.data(), value.size());
      hasMachine_ = true;
    } else if (fact.block == kOsVersion && fact.label.empty()) {
      osText_ = TrimBlanks(value);
      hasOs_ = true;
    } else if (fact.block == kProcessor && fact.label == kProcessorName) {
      processor_ = TrimBlanks(value);
      hasProcessor_ = true;
    } else if (fact.block == kMemoryInformation && fact.label == kTotalPhysicalMemory) {
      memoryText_ = TrimBlanks(value);
      // A size below nothing is no size: it would take from the fleet's sum.
      hasMemory_ = SizeInBytes(fact, memoryBytes_) && memoryBytes_ >= 0;
    }
    return;
  }
  // A drive's facts: the reader keys only a drive block, by a letter from A to Z.
  if (fact.category != kDisk || fact.key.size() != 2) return;
  Drive& d = drives_[fact.key[0] - 'A'];
  d.used = true;
  if (fact.label.empty()) {
    d.type = TrimBlanks(value);
    d.fixed = d.type == kFixedDisk;
  } else if (fact.label == kVolumeName) {
    d.label = TrimBlanks(value);
  } else if (fact.label == kBytesTotal) {
    d.totalText = TrimBlanks(value);
    d.hasTotal = SizeInBytes(fact, d.total);
  } else if (fact.label == kBytesFree) {
    d.freeText = TrimBlanks(value);
    d.hasFree = SizeInBytes(fact, d.free);
  }
}

bool FleetPage::AddMachine(std::string_view file, std::int64_t time, std::string_view text,
                           ReportError& error) {
  Clear();
  if (!reader_.Read(text, *this, error)) {
    Clear();
    return false;
  }
  if (machines_ == 0 || time > newest_) newest_ = time;
  if (machines_ == 0 || time < oldest_) oldest_ = time;
  ++machines_;

  const std::string machine = hasMachine_ && !IsNoName(machine_) ? Html(machine_) : "(no machine name)";
  const std::string fileCell = "<td>" + Html(file) + "</td>";
  os_.Add(hasOs_ ? osText_ : "(not given)");
  processors_.Add(hasProcessor_ ? processor_ : "(not given)");

  // Memory in bands that end at a power of two, the end included: a machine of 8 GB, which
  // Windows reports as a little less, is in the band up to 8 GB.
  std::size_t band = 8;
  if (hasMemory_) {
    memory_ += static_cast<double>(memoryBytes_);
    ++memoryGiven_;
    band = 0;
    while (band < 7 && memoryBytes_ > (kGiB << band)) ++band;
  }
  ++memoryBands_[band];

  // The drives: each fixed one in its band of free space and, under 10 %, on the list of the
  // fullest; the smallest share of free space is the drives cell's sort key.
  std::string drives;
  std::string drivesData;  // the drives for the data block: [letter, free, total, tenths, rest]
  double leastShare = 2;
  for (int i = 0; i < 26; ++i) {
    const Drive& d = drives_[i];
    if (!d.used) continue;
    const std::string letter = std::string(1, static_cast<char>('A' + i)) + ":";
    const std::string label = d.label.empty() ? "" : "\xE2\x80\x9C" + Html(d.label, 64) + "\xE2\x80\x9D";  // “label”
    if (!drives.empty()) drives += "<br>";
    drives += letter;
    const bool sized = d.hasTotal && d.hasFree && d.total > 0;
    const double share = sized ? static_cast<double>(d.free) / static_cast<double>(d.total) : 0;
    std::string rest;  // the type of a drive that is not fixed, and the label
    if (sized) drives += " " + Html(d.freeText, 32) + " free of " + Html(d.totalText, 32) + " (" + FreeShare(d.free, d.total) + ")";
    if (!d.fixed && !d.type.empty()) {
      drives += " " + Html(d.type, 64);
      rest += " " + Shown(d.type, 64);
    }
    if (!label.empty()) {
      drives += " " + label;
      rest += " \xE2\x80\x9C" + Shown(d.label, 64) + "\xE2\x80\x9D";
    }
    drivesData += drivesData.empty() ? "[[" : ",[";
    AppendData(drivesData, letter.substr(0, 1));
    drivesData += ',';
    AppendData(drivesData, sized ? Shown(d.freeText, 32) : "");
    drivesData += "," + std::to_string(TextNumber(sized ? Shown(d.totalText, 32) : "")) + "," +
                  std::to_string(sized ? FreeTenths(d.free, d.total) : -1) + "," + std::to_string(TextNumber(rest)) + "]";
    if (!d.fixed) continue;
    if (!sized) {
      ++freeBands_[4];
      continue;
    }
    leastShare = std::min(leastShare, share);
    if (ShareBelow(d.free, d.total, 20)) {
      ++freeBands_[0];
    } else if (ShareBelow(d.free, d.total, 10)) {
      ++freeBands_[1];
    } else if (ShareBelow(d.free, d.total, 4)) {
      ++freeBands_[2];
    } else {
      ++freeBands_[3];
    }
    if (ShareBelow(d.free, d.total, 10)) {
      lowSpace_.Add(share, machine_ + '\n' + letter,
                    "<tr><td>" + machine + "</td><td>" + letter + "</td><td>" + Html(d.label, 64) + "</td><td class=\"n\">" +
                        Html(d.freeText, 32) + "</td><td class=\"n\">" + Html(d.totalText, 32) +
                        "</td><td class=\"n\">" + FreeShare(d.free, d.total) + "</td>" + fileCell + "</tr>");
    }
  }

  if (time < now_ - staleDays_ * kDay) {
    stale_.Add(static_cast<double>(time), machine_,
               "<tr><td>" + machine + "</td><td>" + Time(time) + "</td><td class=\"n\">" +
                   Thousands(DaysOld(now_, time)) + "</td>" + fileCell + "</tr>");
  }

  // The plain table is not sorted: its cells carry no sort keys.
  std::string row = "<tr><td>" + machine + "</td><td>" + Html(hasOs_ ? osText_ : "") + "</td><td>" +
                    Html(hasProcessor_ ? processor_ : "") + "</td><td class=\"n\">" + Html(memoryText_, 32) +
                    "</td><td>" + drives + "</td><td>" + FormatUtc(time) + "</td>" + fileCell + "</tr>";
  // The first rows as a plain table (for a browser without scripts), and every machine in the
  // data block that the page's script draws its table from.
  const std::string key = machine_ + '\n' + std::string(file);
  all_.Add(0, key, std::move(row));
  const std::string shownMachine = hasMachine_ && !IsNoName(machine_) ? Shown(machine_) : "(no machine name)";
  const std::string shownFile = Shown(file);
  std::string record = "[";
  AppendData(record, shownMachine);
  record += "," + std::to_string(TextNumber(Shown(hasOs_ ? osText_ : ""))) + "," +
            std::to_string(TextNumber(Shown(hasProcessor_ ? processor_ : ""))) + "," +
            std::to_string(TextNumber(Shown(memoryText_, 32))) + "," +
            std::to_string(hasMemory_ ? memoryBytes_ : -1) + ",";
  record += drivesData.empty() ? "[]" : drivesData + "]";
  char least[32];
  std::snprintf(least, sizeof least, ",%.6g,", leastShare);
  record += least;
  // A time as a number where a script's Date shows it as the tables do (years 0 to 9999).
  if (time >= -62167219200LL && time <= 253402300799LL) {
    record += std::to_string(time);
  } else {
    AppendData(record, FormatUtc(time));
  }
  record += ',';
  // Most shares name each report after its machine (%COMPUTERNAME%.txt): 1 stands for that.
  if (shownFile == shownMachine + ".txt") {
    record += '1';
  } else {
    AppendData(record, shownFile);
  }
  record += ']';
  data_.Add(0, key, std::move(record));
  return true;
}

std::size_t FleetPage::TextNumber(const std::string& text) {
  const auto placed = textNumbers_.try_emplace(text, texts_.size());
  if (placed.second) texts_.push_back(text);
  return placed.first->second;
}

void FleetPage::AddSharedName(const SharedName& name) {
  std::string others;
  for (const std::string& file : name.others) {
    if (!others.empty()) others += "<br>";
    others += Html(file);
  }
  const std::size_t more = name.files - 1 - name.others.size();
  if (more > 0) others += "<br>and " + Thousands(more) + " more";
  std::string machines;
  for (const std::string& machine : name.machines) {
    if (!machines.empty()) machines += "<br>";
    machines += Html(machine);
  }
  shared_.Add(0, name.machines.front(),
              "<tr><td>" + machines + "</td><td class=\"n\">" + Thousands(name.files) +
                  "</td><td>" + Html(name.newest) + "<br>" + Time(name.newestTime) + "</td><td>" +
                  others + "</td></tr>");
}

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
          Sha256Base64(kStyle) + "'; script-src 'sha256-" + Sha256Base64(kScript) +
          "'; img-src 'none'; base-uri 'none'; form-action 'none'\">\n";
  page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  page += "<meta name=\"generator\" content=\"corvale-merge " CORVALE_VERSION "\">\n";
  page += "<title>Corvale fleet: " + Thousands(machines_) + " machine" + (machines_ == 1 ? "" : "s") + "</title>\n";
  page += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  page += "<h1>Corvale fleet</h1>\n<p class=\"made\">Made by corvale-merge " CORVALE_VERSION " at " +
          Time(now_) + ". Times are the reports' last-write times, UTC.</p>\n";

  page += "<ul class=\"figures\">";
  const auto figure = [&](const char* id, const std::string& value, const std::string& what) {
    page += "<li><b id=\"" + std::string(id) + "\">" + value + "</b> " + what + "</li>";
  };
  figure("machines", Thousands(machines_), machines_ == 1 ? "machine" : "machines");
  figure("merged", Thousands(counts.merged), counts.merged == 1 ? "report merged" : "reports merged");
  figure("skipped", Thousands(counts.skipped), "skipped");
  figure("refused", Thousands(counts.refused), "refused");
  if (counts.latest) figure("older", Thousands(counts.older), "older reports left out (--latest)");
  figure("memory", Size(memory_), "of memory in all (" + Thousands(memoryGiven_) + " machines)");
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
    if (leftOutTotal > leftOut.size()) {
      page += "<p class=\"more\">and " + Thousands(leftOutTotal - leftOut.size()) +
              " more, each named on standard error</p>";
    }
    page += "</details>\n";
  }

  // The charts: each machine counted once, by its newest report.
  page += "<h2>The fleet</h2><div class=\"charts\">";
  for (int chart = 0; chart < 2; ++chart) {
    const Tally& tally = chart == 0 ? os_ : processors_;
    std::size_t rest = 0;
    std::vector<Bar> bars;
    for (auto& [value, count] : tally.Largest(15, rest)) bars.push_back({value, count, ""});
    if (rest > 0) bars.push_back({"(other)", rest, "none"});
    AppendChart(page, chart == 0 ? "chart-os" : "chart-processor",
                chart == 0 ? "Machines per OS version" : "Machines per processor", bars, machines_);
  }
  static const char* const kMemoryBands[] = {"1 GB or less", "1 to 2 GB", "2 to 4 GB", "4 to 8 GB",
                                             "8 to 16 GB", "16 to 32 GB", "32 to 64 GB", "over 64 GB",
                                             "not given"};
  std::vector<Bar> bars;
  for (std::size_t i = 0; i < std::size(kMemoryBands); ++i) {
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

  page += "\n<h2>All machines</h2><p class=\"note\">Each machine by its newest report. A click on a "
          "column's header sorts by it.</p>";
  const std::size_t total = all_.Total();
  std::vector<std::string> rows = all_.TakeSorted();
  page += "<noscript><table id=\"all\"><thead><tr><th>Machine</th><th>OS</th><th>Processor</th>"
          "<th class=\"n\">Memory</th><th>Drives</th><th>Report Time</th><th>File</th></tr></thead><tbody>\n";
  for (std::string& row : rows) {
    page += row;
    page += '\n';
    std::string().swap(row);
    flush(false);
  }
  page += "</tbody></table>";
  if (total > rows.size()) {
    page += "<p class=\"more\">and " + Thousands(total - rows.size()) +
            " more machines, not shown here (with scripts on, the page shows every one; the CSV tables "
            "hold every one)</p>";
  }
  page += "</noscript>\n<div id=\"all-place\"></div>\n<script type=\"application/json\" id=\"machine-texts\">[";
  for (std::size_t i = 0; i < texts_.size(); ++i) {
    if (i > 0) page += ',';
    AppendData(page, texts_[i]);
  }
  page += "]</script>\n";
  // The machines in blocks of a thousand: a browser reads many small blocks much faster than
  // one of tens of megabytes.
  std::vector<std::string> records = data_.TakeSorted();
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i % 1000 == 0) page += i == 0 ? "<script type=\"application/json\" class=\"machine-data\">[" :
                                        "]</script>\n<script type=\"application/json\" class=\"machine-data\">[";
    if (i % 1000 != 0) page += ',';
    page += records[i];
    std::string().swap(records[i]);
    flush(false);
  }
  if (!records.empty()) page += "]</script>";
  page += "\n<script>" + std::string(kScript) + "</script>\n</body></html>\n";
  flush(true);
  return written;
}

}  // namespace merge
