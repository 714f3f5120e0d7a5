// Helpers shared by the tests: fixtures, temporary folders, an independent CSV reader.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Table.h"

namespace test {

// Collects what a table writes.
struct StringOut : merge::TextOut {
  std::string text;
  bool Write(std::string_view data) override {
    text.append(data.data(), data.size());
    return true;
  }
};

std::string ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, std::string_view data);

// The text of one report under tests/fixtures.
std::string Fixture(const std::string& name);

// The text with the first "from" replaced; a "from" that is not there fails the test.
std::string Replace(std::string text, const std::string& from, const std::string& to);

// The real reports under tests/fixtures, sorted by name.
std::vector<std::filesystem::path> Fixtures();

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::string operator/(std::string_view name) const { return (path_ / std::string(name)).string(); }

 private:
  std::filesystem::path path_;
};

// Runs the command in-process; out and err receive what it wrote.
int Run(const std::vector<std::string>& args, std::string& out, std::string& err);

// Parses RFC 4180 text with CR LF record ends; false (with why) on any deviation.
bool ParseCsv(std::string_view text, std::vector<std::vector<std::string>>& records,
              std::string& why);

// The text after the UTF-8 byte-order mark that begins the wide table; the text itself where
// it does not begin with one.
std::string_view WithoutBom(std::string_view text);

std::vector<std::string> Split(std::string_view text, std::string_view separator);

}  // namespace test
