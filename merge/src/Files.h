// The file system: a report read, the output written whole, its new file removed on Ctrl+C.
//
// Through the system's own calls: POSIX natively, Win32 in the Windows builds. A path is
// followed once, name by name, through folders the program holds open: what is read or
// replaced is what was looked at, whatever another user puts at a name meanwhile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "TextOut.h"

namespace merge {

// Why a file was not read: any failure, only its size, or a link on the way to it that another
// user put in a folder others may write to.
enum class Unread : std::uint8_t { Failed, TooLarge, LinkNotFollowed };

// Reads whole regular files, one after another, holding open the folder of the last one: the
// reports of one folder cost one walk to it. A symbolic link on the way (the file's own or a
// folder's) is followed only when it is the running user's or root's, or its folder is one
// that no one but its owner may write to, or the folder's owner made it (on Windows: a reparse
// point of the running user or the Administrators); the file itself is opened without
// following a link and without waiting, and judged by what was opened, so that anything but a
// regular file (a FIFO, a device, a socket, a folder) is refused at once.
class FileReader {
 public:
  FileReader() = default;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  // Reads a file of at most limit bytes into data, with its last-write time in seconds since
  // 1970 (UTC). On failure why holds the reason, in the system's words where the system gave
  // one, and unread what kind of failure it was.
  bool Read(const std::filesystem::path::value_type* path, std::size_t limit, std::string& data,
            std::int64_t& mtime, std::string& why, Unread& unread);

 private:
  void Close();
  std::filesystem::path::string_type folder_;  // the folder held, as named
#ifdef _WIN32
  std::vector<void*> held_;  // it and every folder on the way to it
#else
  int fd_ = -1;
#endif
};

// One file read as FileReader reads it; tooLarge: only because it is larger than limit.
bool ReadRegularFile(const std::filesystem::path::value_type* path, std::size_t limit, std::string& data,
                     std::int64_t& mtime, std::string& why, bool& tooLarge);

// Makes SIGINT, SIGTERM and SIGHUP (Ctrl+C, Ctrl+Break and closing the console on Windows)
// remove the new file of an OutputFile not yet committed before the process ends as the signal
// ends it.
void RemoveNewFileOnSignals();

// A file written whole or not at all. The target's path is followed once, through folders held
// open, by the rule FileReader follows links by: a link that may not be followed stops the
// output before anything is read. A target that is a symbolic link keeps it: the file it points
// to is replaced. The text goes to a new file made in the target's folder under a name no one
// can guess, which takes the target's name (within the folder held) only when Commit finds
// every byte written and flushed; whatever another user put at the name meanwhile is replaced,
// never followed or opened. Until then, and after any failure, a file that had the target's
// name is left as it was, to the byte. A target that exists and is not a regular file (a FIFO,
// a device such as /dev/null or NUL, a socket) is refused and never opened.
// On Linux the new file takes the mode of the one it replaces, and its owner and group where the
// process may set them; not when the file was another user's (neither the running user nor
// root) in a folder others may write to: then it is the running user's, with the mode a new
// file gets. On Windows the new file is always the running user's, with the folder's
// permissions, and a reparse point at the target's name is replaced itself.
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
  void Release();
  bool failed_ = false;
  std::string why_;
#ifdef _WIN32
  std::vector<void*> held_;     // every folder on the way, the target's last
  std::wstring folder_;         // the target's folder, as reached through them
  std::wstring name_, temp_;    // the target's name and the new file's, in that folder
  void* handle_ = nullptr;
#else
  int folder_ = -1;             // the target's folder
  std::string name_, temp_;     // the target's name and the new file's, in that folder
  int fd_ = -1;
#endif
};

}  // namespace merge
