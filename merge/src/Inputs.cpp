#include "Inputs.h"

#include <algorithm>
#include <exception>
#include <string_view>
#include <system_error>

namespace merge {

namespace fs = std::filesystem;

namespace {

// Whether a file name ends in ".txt", in any letter case.
bool HasTxtExtension(std::basic_string_view<fs::path::value_type> name) {
  if (name.size() < 4) return false;
  const char ext[] = ".txt";
  for (std::size_t i = 0; i < 4; ++i) {
    const auto c = name[name.size() - 4 + i];
    if (c != ext[i] && c != ext[i] - 32 * (i > 0)) return false;
  }
  return true;
}

}  // namespace

// A Windows file name can hold an unpaired surrogate, which has no UTF-8 form and makes the
// conversion throw.
std::string NameOf(const fs::path& path) {
  try {
    return path.u8string();
  } catch (const std::exception&) {
    return "(name not valid Unicode)";
  }
}

void Skipped(std::FILE* err, const std::string& shown, const std::string& why) {
  std::fprintf(err, "corvale-merge: %s: %s; skipped\n", shown.c_str(), why.c_str());
}

bool InputWalker::Next() {
  for (;;) {
    if (++pos_ < batch_.size()) return true;
    if (inFolder_ && more_ && NextBatch()) return true;
    inFolder_ = false;
    if (place_ + 1 >= named_.size()) return false;
    path_ = fs::path(named_[++place_]);
    batch_.clear();
    pos_ = 0;
    std::error_code ec;
    if (!fs::is_directory(path_, ec)) {
      batch_.emplace_back();  // the path itself
      return true;
    }
    inFolder_ = true;
    started_ = false;
    if (NextBatch()) return true;
  }
}

// Reads the next names of the folder after the last one given; false when there are none.
bool InputWalker::NextBatch() {
  batch_.clear();
  pos_ = 0;
  more_ = false;
  const auto keepFirst = [this] {
    std::nth_element(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(batchSize_),
                     batch_.end());
    batch_.resize(batchSize_);
    more_ = true;
  };
  std::error_code ec;
  for (fs::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
    // Each pass looks at every name of the folder: only the name's own text is looked at.
    const Name& whole = it->path().native();
    const Char separators[] = {fs::path::preferred_separator, '/', 0};
    const std::size_t slash = whole.find_last_of(separators);
    const std::basic_string_view<Char> name =
        std::basic_string_view<Char>(whole).substr(slash == Name::npos ? 0 : slash + 1);
    if (!HasTxtExtension(name) || (started_ && name <= last_)) continue;
    // Subfolders are passed over; a FIFO or a device named *.txt is named and refused.
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    batch_.emplace_back(name);
    if (batch_.size() == 2 * batchSize_) keepFirst();
  }
  if (batch_.size() > batchSize_) keepFirst();

  if (ec) {
    batch_.clear();
    more_ = false;
    Skipped(err_, named_[place_], "folder not readable: " + ec.message());
    skipped_ = true;
    return false;
  }
  if (batch_.empty()) {
    if (!started_) {
      Skipped(err_, named_[place_], "no *.txt report in this folder");
      skipped_ = true;
    }
    return false;
  }
  std::sort(batch_.begin(), batch_.end());
  last_ = batch_.back();
  started_ = true;
  return true;
}

const InputWalker::Name& InputWalker::NativePath() {
  native_ = path_.native();
  const Name& name = batch_[pos_];
  if (!name.empty()) {
    if (!native_.empty() && native_.back() != fs::path::preferred_separator) {
      native_ += fs::path::preferred_separator;
    }
    native_ += name;
  }
  return native_;
}

std::string InputWalker::FileName() const {
  const Name& name = batch_[pos_];
  if (name.empty()) return NameOf(path_.filename());
#ifdef _WIN32
  return NameOf(fs::path(name));
#else
  return name;
#endif
}

std::string InputWalker::Shown() const {
  const Name& name = batch_[pos_];
  return name.empty() ? named_[place_] : NameOf(path_ / fs::path(name));
}

}  // namespace merge
