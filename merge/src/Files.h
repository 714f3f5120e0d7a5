// The file system: a report read, the output written whole, its new file removed on Ctrl+C.
//
// Through the system's own calls: POSIX natively, Win32 in the Windows builds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "TextOut.h"

namespace merge {

// Reads a whole regular file of at most limit bytes into data, with its last-write time in
// seconds since 1970 (UTC). Anything but a regular file (a FIFO, a device, a socket, a folder)
// is refused at once, never waited on. On failure why holds the reason, in the system's words
// where the system gave one, and tooLarge says whether it was only too large.
bool ReadRegularFile(const std::filesystem::path::value_type* path, std::size_t limit, std::string& data,
                     std::int64_t& mtime, std::string& why, bool& tooLarge);

// Makes SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and closing the console on Windows)
// remove the new file of an OutputFile not yet committed before the process ends as the signal
// ends it.
void RemoveNewFileOnSignals();

// A file written whole or not at all: the text goes to a new file in the target's folder, which
// takes the target's name only when Commit finds every byte written and flushed. Until then,
// and after any failure, a file that had the target's name is left as it was, to the byte.
// A target that exists and is not a regular file (a device such as /dev/null or NUL) is written
// directly. A target that is a symbolic link keeps it: the file it points to is replaced, by a
// new file in that file's folder. The new file takes the mode of the one it replaces, and its
// owner and group where the process may set them.
class OutputFile : public TextOut {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() override;  // removes the new file unless it was committed

  bool Open(const std::filesystem::path& target, std::string& why);
  bool Write(std::string_view data) override;  // false from the first failure on
  bool Commit(std::string& why);
  void Discard();

 private:
  std::filesystem::path target_, temp_;
  bool direct_ = false;
  bool failed_ = false;
  std::string why_;
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace merge
