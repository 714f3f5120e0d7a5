// Output: where the run's output goes, the -o (or --html) file or standard output.
//
// The file is replaced only by a whole output (OutputFile, Files.h).
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "Files.h"
#include "TextOut.h"

namespace merge {

// Standard output as a place for the table.
class StreamOut : public TextOut {
 public:
  explicit StreamOut(std::FILE* file) : file_(file) {}
  bool Write(std::string_view data) override;
  // Flushes; false, with the reason of the first failure, when any write failed.
  bool Finish(std::string& why);

 private:
  void Fail();
  std::FILE* file_;
  bool failed_ = false;
  std::string why_;
};

// The -o file or standard output.
class Output {
 public:
  // name: the file, or "" or "-" for standard output.
  Output(const std::string& name, std::FILE* out) : name_(name == "-" ? "" : name), stream_(out) {}
  // Opens the file, if one is named; false, the reason on err, when it cannot be written.
  bool Open(std::FILE* err);
  TextOut& Text() { return name_.empty() ? static_cast<TextOut&>(stream_) : file_; }
  std::string Name() const { return name_.empty() ? "standard output" : name_; }
  // Puts the output in place; false, with the reason of the first failure on err, when any write
  // failed or the output cannot be put in place.
  bool Finish(std::FILE* err);
  // Nothing to write: an earlier file stays.
  void NotWritten(std::FILE* err, const std::string& why);

 private:
  std::string name_;
  StreamOut stream_;
  OutputFile file_;
};

}  // namespace merge
