// The run's output: standard output, or the -o file put in place only when whole (see Files.h).
#include "Output.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "Inputs.h"

namespace merge {

bool StreamOut::Write(std::string_view data) {
  if (failed_) return false;
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) Fail();
  return !failed_;
}

bool StreamOut::Finish(std::string& why) {
  if (!failed_ && std::fflush(file_) != 0) Fail();
  why = why_;
  return !failed_;
}

void StreamOut::Fail() {
  failed_ = true;
  why_ = std::strerror(errno);
}

bool Output::Open(std::FILE* err) {
  if (name_.empty()) return true;
  std::string why;
  if (file_.Open(std::filesystem::path(name_), why)) return true;
  Say(err, name_ + ": not written: " + why);
  return false;
}

bool Output::Finish(std::FILE* err) {
  std::string why;
  if (name_.empty() ? stream_.Finish(why) : file_.Commit(why)) return true;
  if (name_.empty()) {
    Say(err, "standard output: " + why);
  } else {
    Say(err, name_ + ": not written: " + why + "; the file that was there is left as it was");
  }
  return false;
}

void Output::NotWritten(std::FILE* err, const std::string& why) {
  file_.Discard();
  Say(err, name_.empty() ? why + "; nothing written" : why + "; " + name_ + " not written");
}

}  // namespace merge
