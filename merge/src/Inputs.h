// The reports a merge reads: the paths named, each folder's *.txt files, in path order.
//
// In order: every path named; for a folder, its *.txt files (with recursive, those of its
// subfolders as well, links to folders not followed) in path order.
// Each folder is listed once, at the start, and only the names are kept: a few dozen bytes a
// report, so a share of any size costs one listing of it. A report added to the folder during
// the merge is not read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Codepage.h"
#include "Files.h"

namespace merge {

// A name as UTF-8. A name that is not (a Linux file name is any bytes) is read as the
// reports' code page reads their text, so the tables and the page stay valid UTF-8.
std::string NameOf(const std::filesystem::path& path, Codepage codepage = Codepage::Windows1252);

// Writes "corvale-merge: TEXT" and a line end to err, the text as AppendShown (Shown.h) shows
// it for a terminal: no control or format character, and no byte that is not UTF-8, raw.
void Say(std::FILE* err, std::string_view text);

// Says "NAME: WHY; skipped" (or refused, or another outcome).
void Skipped(std::FILE* err, const std::string& shown, const std::string& why,
             const char* outcome = "skipped");

// The name a folder's reports carry in File when several folders are named: the folder's own
// name ("now" for "reports/now/" or for "." inside it).
std::string FolderLabel(const std::string& named);

// Reads one input as UTF-8 text, with its last-write time; false with why when it cannot
// (tooLarge: only because it is larger than a report may be). raw keeps the bytes as read.
bool ReadInput(const std::filesystem::path::value_type* path, Codepage codepage, std::string& raw,
               std::string& text, std::int64_t& mtime, std::string& why, bool& tooLarge);

class InputList {
 public:
  using Char = std::filesystem::path::value_type;
  using Name = std::basic_string<Char>;

  // named: the paths as the user named them. A folder that gives no report, or one that cannot
  // be read, is named on err. prefixFolders: File begins with the folder's label.
  // codepage: how a file name that is not UTF-8 is read.
  InputList(const std::vector<std::string>& named, bool recursive, bool prefixFolders, std::FILE* err,
            Codepage codepage = Codepage::Windows1252);

  std::size_t Size() const { return entries_.size(); }
  // The input's native path; its File cell (the path relative to the folder named, "/" between
  // its parts); its name in messages (as the user named it, or the folder as named and the
  // path in it).
  Name NativePath(std::size_t i) const;
  std::string File(std::size_t i) const;
  std::string Shown(std::size_t i) const;

  // Reads input i as ReadInput does, holding its folder open for the next one (FileReader).
  bool Read(std::size_t i, Codepage codepage, std::string& raw, std::string& text, std::int64_t& mtime,
            std::string& why, Unread& unread) const;

  // Whether a folder named gave no report or could not be read whole.
  bool SomeSkipped() const { return skipped_; }
  // The folders that could not be read or gave no report, each skipped.
  std::size_t FoldersSkipped() const { return foldersSkipped_; }

 private:
  static constexpr std::size_t kItself = static_cast<std::size_t>(-1);
  void ListFolder(std::uint32_t root, bool recursive);
  // The path named that entry i comes from.
  std::uint32_t RootOf(std::size_t i) const;

  const std::vector<std::string>& named_;
  std::FILE* err_;
  std::vector<std::string> labels_;  // per path named: "" or the folder's label and "/"
  Name names_;                       // the relative paths, each ended by a NUL
  // Per input, where its relative path begins in names_, or kItself for a path named itself.
  std::vector<std::size_t> entries_;
  // Per path named, in order: its first entry.
  std::vector<std::pair<std::size_t, std::uint32_t>> roots_;
  bool skipped_ = false;
  std::size_t foldersSkipped_ = 0;
  Codepage codepage_;
  mutable FileReader reader_;
};

}  // namespace merge
