// The reports a merge reads, in order: every path named; for a folder, its *.txt files sorted by
// name. A fleet's folder can hold any number of reports: it is read in batches of the next names
// in order, each batch one pass over the folder, so the list held has the same size for any
// folder. A report added to the folder during the merge under a name already passed is not read.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace merge {

// A name as UTF-8.
std::string NameOf(const std::filesystem::path& path);

// Prints "corvale-merge: NAME: WHY; skipped".
void Skipped(std::FILE* err, const std::string& shown, const std::string& why);

class InputWalker {
 public:
  using Char = std::filesystem::path::value_type;
  using Name = std::basic_string<Char>;

  // About 8,192 names at a time: a few hundred kilobytes.
  static constexpr std::size_t kBatch = 8192;

  // named: the paths as the user named them. A folder that gives no report is named on err.
  InputWalker(const std::vector<std::string>& named, std::FILE* err, std::size_t batch = kBatch)
      : named_(named), err_(err), batchSize_(batch) {}

  // Moves to the next input; false when there is none.
  bool Next();

  // The input's native path; its file name, for the File cell; its name in messages (as the
  // user named it, or the folder as named and the file in it).
  const Name& NativePath();
  std::string FileName() const;
  std::string Shown() const;

  // Whether a folder named gave no report.
  bool SomeSkipped() const { return skipped_; }

 private:
  bool NextBatch();

  const std::vector<std::string>& named_;
  std::FILE* err_;
  std::size_t batchSize_;
  std::size_t place_ = static_cast<std::size_t>(-1);
  std::filesystem::path path_;
  bool inFolder_ = false, started_ = false, more_ = false, skipped_ = false;
  Name last_;                // the last name given from the folder
  std::vector<Name> batch_;  // the names to give, sorted; one empty name: the path itself
  std::size_t pos_ = 0;
  Name native_;
};

}  // namespace merge
