// The files the program reads and writes, through the system's own calls: POSIX natively,
// Win32 in the Windows builds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "Table.h"

namespace merge {

// Reads a whole regular file of at most limit bytes into data, with its last-write time in
// seconds since 1970 (UTC). Anything but a regular file (a FIFO, a device, a socket, a folder)
// is refused at once, never waited on. On failure why holds the reason, in the system's words
// where the system gave one.
bool ReadRegularFile(const std::filesystem::path::value_type* path, std::size_t limit, std::string& data,
                     std::int64_t& mtime, std::string& why);

// "2026-12-17T10:22:00Z" for seconds since 1970 (UTC).
std::string FormatUtc(std::int64_t seconds);

// A file written whole or not at all: the text goes to a new file in the target's folder, which
// takes the target's name only when Commit finds every byte written and flushed. Until then,
// and after any failure, a file that had the target's name is left as it was, to the byte.
// A target that exists and is not a regular file (a device such as /dev/null or NUL) is written
// directly.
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
