// The inputs listed and named (in messages and in File), and each one read as UTF-8.
#include "Inputs.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <string_view>
#include <system_error>
#include <type_traits>

#include "Files.h"
#include "Report.h"
#include "Shown.h"

namespace merge {

namespace fs = std::filesystem;

namespace {

using Char = InputList::Char;
using Name = InputList::Name;
constexpr Char kSeparator = fs::path::preferred_separator;

// Whether a file name ends in ".txt", in any letter case.
bool HasTxtExtension(std::basic_string_view<Char> name) {
  if (name.size() < 4) return false;
  const char ext[] = ".txt";
  for (std::size_t i = 0; i < 4; ++i) {
    const auto c = name[name.size() - 4 + i];
    // Lowercase ASCII letters lie 32 above their capitals: 't' is 116 and 'T' is 84. The dot at i
    // == 0 gets no such second form, since '.' - 32 is 14, a control character that would
    // otherwise match.
    if (c != ext[i] && c != ext[i] - 32 * (i > 0)) return false;
  }
  return true;
}

// Path order: part by part, so "a/z.txt" comes before "a b.txt" and "a.txt/..."; within a part
// by the code of each character.
bool PathLess(const Char* a, const Char* b) {
  using Unsigned = std::make_unsigned_t<Char>;
  // The end of a name ranks 0, the separator 1 and other characters from 3 up. For "a/z.txt" and
  // "a b.txt" the second character decides: '/' gives 1, the blank 32 + 2 = 34, so the folder's
  // file comes first. Going through Unsigned keeps bytes above 0x7F after ASCII where char is
  // signed.
  const auto rank = [](Char c) -> unsigned long {
    if (c == 0) return 0;
    if (c == kSeparator) return 1;
    return static_cast<unsigned long>(static_cast<Unsigned>(c)) + 2;
  };
  // Both names must end in a NUL, which stops the loop. Equal names give false, as std::sort
  // requires of its comparison.
  for (;; ++a, ++b) {
    if (*a != *b) return rank(*a) < rank(*b);
    if (*a == 0) return false;
  }
}

}  // namespace

#ifdef _WIN32
// A Windows file name can hold an unpaired surrogate, which has no UTF-8 form and makes the
// conversion throw.
std::string NameOf(const fs::path& path, Codepage) {
  try {
    return path.u8string();
  } catch (const std::exception&) {
    return "(name not valid Unicode)";
  }
}
#else
std::string NameOf(const fs::path& path, Codepage codepage) {
  const std::string& name = path.native();
  if (IsUtf8(name)) return name;
  std::string text;
  ConvertToUtf8(name, codepage, text);
  return text;
}
#endif

void Say(std::FILE* err, std::string_view text) {
  std::string line = "corvale-merge: ";
  AppendShown(line, text);
  line += '\n';
  std::fputs(line.c_str(), err);
}

void Skipped(std::FILE* err, const std::string& shown, const std::string& why, const char* outcome) {
  Say(err, shown + ": " + why + "; " + outcome);
}

std::string FolderLabel(const std::string& named) {
  std::error_code ec;
  fs::path path = fs::absolute(fs::path(named), ec);
  if (ec) path = fs::path(named);
  path = path.lexically_normal();
  // "reports/now/" still ends in a separator after normalising, so its filename is empty; the
  // parent path is "reports/now", which yields "now". A root such as "/" has no name even then,
  // and the label falls back to the path as named.
  if (!path.has_filename()) path = path.parent_path();
  const std::string label = NameOf(path.filename());
  return label.empty() ? named : label;
}

bool ReadInput(const fs::path::value_type* path, Codepage codepage, std::string& raw,
               std::string& text, std::int64_t& mtime, std::string& why, bool& tooLarge) {
  if (!ReadRegularFile(path, kMaxReportBytes, raw, mtime, why, tooLarge)) return false;
  ConvertToUtf8(raw, codepage, text);
  return true;
}

bool InputList::Read(std::size_t i, Codepage codepage, std::string& raw, std::string& text, std::int64_t& mtime,
                     std::string& why, Unread& unread) const {
  // The temporary path lives until the call returns, so its c_str() stays valid throughout. Though
  // this method is const, it changes the shared reader_, which has no lock.
  if (!reader_.Read(NativePath(i).c_str(), kMaxReportBytes, raw, mtime, why, unread)) return false;
  ConvertToUtf8(raw, codepage, text);
  return true;
}

// named is kept by reference, so the caller's vector must outlive the list and stay unchanged.
InputList::InputList(const std::vector<std::string>& named, bool recursive, bool prefixFolders,
                     std::FILE* err, Codepage codepage)
    : named_(named), err_(err), labels_(named.size()), codepage_(codepage) {
  for (std::uint32_t root = 0; root < named.size(); ++root) {
    // Recorded before the root adds its entries; a folder that adds none shares its start with the
    // next root.
    roots_.emplace_back(entries_.size(), root);
    std::error_code ec;
    // A path that is missing or cannot be examined also counts as no folder. It stays in the list
    // as an input, and the failure shows when it is read.
    if (!fs::is_directory(fs::path(named[root]), ec)) {
      entries_.push_back(kItself);
      continue;
    }
    if (prefixFolders) labels_[root] = FolderLabel(named[root]) + "/";
    ListFolder(root, recursive);
  }
}

void InputList::ListFolder(std::uint32_t root, bool recursive) {
  const fs::path folder(named_[root]);
  const std::size_t first = entries_.size();
  std::vector<Name> pending = {Name()};
  bool unreadable = false;
  while (!pending.empty()) {
    const Name sub = std::move(pending.back());
    pending.pop_back();
    const fs::path here = sub.empty() ? folder : folder / sub;
    std::error_code ec;
    // An error while stepping ends this folder's listing, but names already found stay in the
    // list. The type checks below use their own error code, so one odd entry does not end the
    // loop.
    for (fs::directory_iterator it(here, ec), end; !ec && it != end; it.increment(ec)) {
      const Name& whole = it->path().native();
      const Char separators[] = {kSeparator, '/', 0};
      const std::size_t slash = whole.find_last_of(separators);
      const std::basic_string_view<Char> name =
          std::basic_string_view<Char>(whole).substr(slash == Name::npos ? 0 : slash + 1);
      std::error_code typeError;
      if (it->is_directory(typeError)) {
        // A link to a folder is not followed: it could lead back up the tree or out of it.
        if (recursive && !it->is_symlink(typeError)) {
          pending.push_back(sub.empty() ? Name(name) : sub + kSeparator + Name(name));
        }
        continue;
      }
      // A FIFO or a device named *.txt is kept, to be named and refused.
      if (!HasTxtExtension(name)) continue;
      // An offset rather than a pointer, because names_ may move as it grows.
      entries_.push_back(names_.size());
      if (!sub.empty()) {
        names_ += sub;
        names_ += kSeparator;
      }
      names_.append(name.data(), name.size());
      names_ += Char(0);
    }
    if (ec) {
      Skipped(err_, sub.empty() ? named_[root] : NameOf(here, codepage_), "folder not readable: " + ec.message());
      skipped_ = unreadable = true;
      ++foldersSkipped_;
    }
  }
  if (entries_.size() == first) {
    // A folder that failed to open has already been reported and counted above.
    if (!unreadable) {
      Skipped(err_, named_[root], "no *.txt report in this folder");
      ++foldersSkipped_;
    }
    skipped_ = true;
    return;
  }
  // Sorts this root's entries alone, leaving earlier roots in the order named. Just the offsets
  // move; names_ stays put.
  std::sort(entries_.begin() + static_cast<std::ptrdiff_t>(first), entries_.end(),
            [this](std::size_t a, std::size_t b) { return PathLess(names_.data() + a, names_.data() + b); });
}

std::uint32_t InputList::RootOf(std::size_t i) const {
  // With roots_ (0,0), (3,1), (3,2), where root 1 is an empty folder, entry 2 finds (3,1) and
  // steps back to root 0; entry 3 finds the end and steps back to root 2. The first root starts at
  // 0, so for i below Size() there is an element to step back to.
  const auto after = std::upper_bound(roots_.begin(), roots_.end(), i,
                                      [](std::size_t at, const auto& r) { return at < r.first; });
  return std::prev(after)->second;
}

InputList::Name InputList::NativePath(std::size_t i) const {
  const std::uint32_t root = RootOf(i);
  Name path = fs::path(named_[root]).native();
  if (entries_[i] == kItself) return path;
  if (!path.empty() && path.back() != kSeparator && path.back() != '/') path += kSeparator;
  path += names_.data() + entries_[i];
  return path;
}

std::string InputList::File(std::size_t i) const {
  const std::uint32_t root = RootOf(i);
  if (entries_[i] == kItself) return NameOf(fs::path(named_[root]).filename());
  std::string file = NameOf(fs::path(Name(names_.data() + entries_[i])), codepage_);
  // Done on the UTF-8 text, where a backslash byte is never part of a longer character. Where '/'
  // is the separator, a backslash belongs to the name and stays.
  if (kSeparator != '/') std::replace(file.begin(), file.end(), static_cast<char>(kSeparator), '/');
  return labels_[root] + file;
}

std::string InputList::Shown(std::size_t i) const {
  const std::uint32_t root = RootOf(i);
  if (entries_[i] == kItself) return named_[root];
  return NameOf(fs::path(named_[root]) / fs::path(Name(names_.data() + entries_[i])), codepage_);
}

}  // namespace merge
