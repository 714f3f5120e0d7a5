// The tests' helpers (see TestUtil.h): files, fixtures, the command run in-process, CSV read back.
#include "TestUtil.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "Merge.h"

namespace fs = std::filesystem;

namespace test {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, std::string_view data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

std::string Fixture(const std::string& name) { return ReadAll(fs::path(MERGE_FIXTURES) / name); }

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

std::vector<fs::path> Fixtures() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(MERGE_FIXTURES)) {
    if (entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  path_ = fs::temp_directory_path() /
          ("corvale-merge-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
  fs::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

namespace {
std::string Drain(std::FILE* f) {
  std::string text;
  std::rewind(f);
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  return text;
}
}  // namespace

int Run(const std::vector<std::string>& args, std::string& out, std::string& err) {
  std::FILE* o = std::tmpfile();
  std::FILE* e = std::tmpfile();
  const int code = merge::RunMerge(args, o, e);
  out = Drain(o);
  err = Drain(e);
  return code;
}

bool ParseCsv(std::string_view text, std::vector<std::vector<std::string>>& records,
              std::string& why) {
  records.clear();
  std::vector<std::string> record;
  std::string field;
  std::size_t i = 0;
  while (i < text.size()) {
    field.clear();
    if (text[i] == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) { why = "unterminated quoted field"; return false; }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') { field += '"'; i += 2; continue; }
          ++i;
          break;
        }
        field += text[i++];
      }
    } else {
      while (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n') {
        if (text[i] == '"') { why = "quote inside an unquoted field"; return false; }
        field += text[i++];
      }
    }
    record.push_back(field);
    if (i < text.size() && text[i] == ',') { ++i; continue; }
    if (text.substr(i, 2) != "\r\n") { why = "record not ended by CR LF at byte " + std::to_string(i); return false; }
    i += 2;
    records.push_back(record);
    record.clear();
  }
  return true;
}

std::vector<std::string> Split(std::string_view text, std::string_view separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, at - start));
    start = at + separator.size();
  }
}

std::string_view WithoutBom(std::string_view text) {
  return text.substr(0, 3) == merge::kUtf8Bom ? text.substr(3) : text;
}

}  // namespace test
