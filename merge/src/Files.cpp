// Files.h's calls, Win32 in the Windows builds and POSIX otherwise: one half of the file each.
#include "Files.h"

#include <vector>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <aclapi.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace merge {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
std::string Reason(DWORD code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n > 0 && text != nullptr ? std::string(text, n) : "";
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) {
    reason.pop_back();
  }
  if (reason.empty()) reason = "Windows error " + std::to_string(code);
  return reason;
}

// FILETIME counts 100 ns from 1601; 11,644,473,600 seconds lie between 1601 and 1970.
std::int64_t UnixSeconds(const FILETIME& t) {
  const std::uint64_t ticks = (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
}
#else
std::string Reason(int code) { return std::strerror(code); }

const char* TypeName(mode_t mode) {
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "not a plain file";
}
#endif

std::string TooLarge(std::size_t limit) {
  return "larger than " + std::to_string(limit >> 20) + " MiB: not a Corvale report";
}

// A name beside the target that no one else uses: its own process and a counter.
// The new file not yet committed, for the signal handler: set before the file is made and
// cleared after it took the target's name, so the handler never leaves it behind.
#ifdef _WIN32
wchar_t* volatile g_newFile = nullptr;
#else
char* volatile g_newFile = nullptr;
#endif
std::sig_atomic_t volatile g_newFileSet = 0;

void NoteNewFile(const fs::path& path) {
  g_newFileSet = 0;
  static std::vector<fs::path::value_type> room;
  room.assign(path.native().begin(), path.native().end());
  room.push_back(0);
  g_newFile = room.data();
  g_newFileSet = 1;
}

void ForgetNewFile() { g_newFileSet = 0; }

fs::path TempBeside(const fs::path& target, int attempt) {
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
#ifdef _WIN32
  const unsigned long pid = GetCurrentProcessId();
#else
  const unsigned long pid = static_cast<unsigned long>(getpid());
#endif
  fs::path name = target.filename();
  name += "." + std::to_string(pid) + "-" + std::to_string(attempt) + ".tmp";
  return folder / (fs::path(".") += name);
}

}  // namespace

#ifdef _WIN32

namespace {
BOOL WINAPI OnConsoleEvent(DWORD) {
  // The file is open with FILE_SHARE_DELETE: it goes when the process ends and closes it.
  if (g_newFileSet) DeleteFileW(g_newFile);
  return FALSE;  // the next handler ends the process as it would have
}
}  // namespace

void RemoveNewFileOnSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool ReadRegularFile(const fs::path::value_type* path, std::size_t limit, std::string& data,
                     std::int64_t& mtime, std::string& why, bool& tooLarge) {
  tooLarge = false;
  const HANDLE h = CreateFileW(path, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    why = Reason(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = false;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    why = "not a plain file (a device or a pipe)";
  } else if (!GetFileInformationByHandle(h, &info)) {
    why = Reason(GetLastError());
  } else if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = "a folder";
  } else if (info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    why = TooLarge(limit);
    tooLarge = true;
  } else {
    mtime = UnixSeconds(info.ftLastWriteTime);
    data.clear();
    char chunk[64 * 1024];
    ok = true;
    for (;;) {
      DWORD n = 0;
      if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
        why = Reason(GetLastError());
        ok = false;
        break;
      }
      if (n == 0) break;
      data.append(chunk, n);
      if (data.size() > limit) {
        why = TooLarge(limit);
        tooLarge = true;
        ok = false;
        break;
      }
    }
  }
  CloseHandle(h);
  return ok;
}

OutputFile::~OutputFile() { Discard(); }

namespace {
// The account that owns a file's security descriptor, as "DOMAIN\\name".
std::string AccountName(PSID sid) {
  char name[256], domain[256];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return "another account";
  return domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
}

// Whether a reparse point (a symbolic link, a junction) may be written through: it is the
// running user's or the Administrators'. Where the system does not say who owns it, it is
// taken as it always was.
bool MayFollow(const fs::path& target, std::string& why) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
  const HANDLE h = CreateFileW(target.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) return true;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool known = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                                     nullptr, &descriptor) == ERROR_SUCCESS && owner != nullptr;
  CloseHandle(h);
  bool trusted = !known;
  HANDLE token = nullptr;
  if (known && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    union { TOKEN_USER user; char room[512]; } info;
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, &info, sizeof info, &size)) trusted = EqualSid(owner, info.user.User.Sid);
    CloseHandle(token);
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (known && !trusted &&
      AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    trusted = EqualSid(owner, admins);
    FreeSid(admins);
  }
  if (!trusted) {
    std::string name;
    try {
      name = target.u8string();
    } catch (const std::exception&) {
      name = "a name not valid Unicode";
    }
    why = name + " is a link (reparse point) of " + AccountName(owner) +
          ", not of the user running this: not followed, nothing written";
  }
  if (descriptor != nullptr) LocalFree(descriptor);
  return trusted;
}

// Whether every reparse point on the way to the target, a folder's or its own, may be followed.
bool LinksOnTheWay(const fs::path& target, std::string& why) {
  fs::path walked;
  for (const fs::path& part : target) {
    walked /= part;
    if (!MayFollow(walked, why)) return false;
  }
  return true;
}
}  // namespace

bool OutputFile::Open(const fs::path& target, std::string& why) {
  target_ = target;
  if (!LinksOnTheWay(target, why)) return false;
  // A device (NUL, CON) cannot be replaced: it is written directly.
  HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) {
    if (GetFileType(h) != FILE_TYPE_DISK) {
      handle_ = h;
      direct_ = true;
      return true;
    }
    CloseHandle(h);
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TempBeside(target, attempt);
    NoteNewFile(temp_);
    // Shared for deletion only, so that Ctrl+C can remove it while it is open.
    h = CreateFileW(temp_.c_str(), GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      return true;
    }
    ForgetNewFile();
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      why = "cannot make a new file beside it: " + Reason(error);
      temp_.clear();
      return false;
    }
  }
  why = "cannot make a new file beside it: every name tried is taken";
  temp_.clear();
  return false;
}

bool OutputFile::Write(std::string_view data) {
  while (!failed_ && !data.empty()) {
    const DWORD size = data.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(data.size());
    DWORD n = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), data.data(), size, &n, nullptr) || n == 0) {
      why_ = Reason(GetLastError());
      failed_ = true;
    }
    data.remove_prefix(n);
  }
  return !failed_;
}

bool OutputFile::Commit(std::string& why) {
  HANDLE h = static_cast<HANDLE>(handle_);
  if (!failed_ && !direct_ && !FlushFileBuffers(h)) {
    why_ = Reason(GetLastError());
    failed_ = true;
  }
  handle_ = nullptr;
  if (!CloseHandle(h) && !failed_) {
    why_ = Reason(GetLastError());
    failed_ = true;
  }
  if (!failed_ && !direct_ &&
      !MoveFileExW(temp_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    why_ = Reason(GetLastError());
    failed_ = true;
  }
  if (failed_) {
    Discard();
    why = why_;
    return false;
  }
  ForgetNewFile();
  temp_.clear();
  return true;
}

void OutputFile::Discard() {
  if (handle_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
  if (!temp_.empty()) {
    DeleteFileW(temp_.c_str());
    ForgetNewFile();
    temp_.clear();
  }
}

#else

namespace {
extern "C" void OnSignal(int signal) {
  if (g_newFileSet) unlink(g_newFile);
  // Ends the process as the signal would have, with the usual exit status for it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

std::string UserName(uid_t uid) {
  const struct passwd* user = getpwuid(uid);
  const std::string id = "uid " + std::to_string(static_cast<unsigned long>(uid));
  return user != nullptr ? std::string(user->pw_name) + " (" + id + ")" : id;
}

// Whether a link may be followed: it is the running user's or root's, or its folder is one
// that no one but its owner may write to, or the folder's owner made it. The kernel applies
// this rule (fs.protected_symlinks) only when it follows a link in a sticky shared folder;
// this program reads the links itself, so it applies the rule here, to every folder.
bool MayFollow(const fs::path& link, const struct stat& st, std::string& why) {
  if (st.st_uid == geteuid() || st.st_uid == 0) return true;
  fs::path folder = link.parent_path();
  if (folder.empty()) folder = ".";
  struct stat at;
  if (stat(folder.c_str(), &at) == 0 && ((at.st_mode & (S_IWGRP | S_IWOTH)) == 0 || at.st_uid == st.st_uid)) {
    return true;
  }
  why = link.string() + " is a symbolic link of " + UserName(st.st_uid) +
        " in a folder others may write to: not followed, nothing written";
  return false;
}

// Whether every link on the way to path, a folder's or its own, may be followed.
bool LinksOnTheWay(const fs::path& path, std::string& why) {
  fs::path walked;
  for (const fs::path& part : path) {
    walked /= part;
    struct stat st;
    if (lstat(walked.c_str(), &st) != 0) return true;  // the rest does not exist yet
    if (S_ISLNK(st.st_mode) && !MayFollow(walked, st, why)) return false;
  }
  return true;
}

// The file a link points to, following every link on the way; false (with why) for a loop or
// a link that may not be followed.
bool FollowLinks(const fs::path& target, fs::path& file, std::string& why) {
  file = target;
  for (int hops = 0; hops < 40; ++hops) {
    if (!LinksOnTheWay(file, why)) return false;
    struct stat st;
    if (lstat(file.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::error_code ec;
    const fs::path next = fs::read_symlink(file, ec);
    if (ec) {
      why = ec.message();
      return false;
    }
    file = next.is_absolute() ? next : file.parent_path() / next;
  }
  why = Reason(ELOOP);
  return false;
}
}  // namespace

void RemoveNewFileOnSignals() {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action, old;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // A signal ignored when the program started (nohup, a background job) stays ignored.
    if (sigaction(signal, &action, &old) == 0 && old.sa_handler == SIG_IGN) {
      sigaction(signal, &old, nullptr);
    }
  }
}

bool ReadRegularFile(const fs::path::value_type* path, std::size_t limit, std::string& data,
                     std::int64_t& mtime, std::string& why, bool& tooLarge) {
  tooLarge = false;
  struct stat st;
  // Looked at before it is opened: opening a FIFO for reading waits for a writer.
  if (stat(path, &st) != 0) {
    why = Reason(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = std::string(TypeName(st.st_mode)) + ", not a plain file";
    return false;
  }
  // Non-blocking as well, should the name have become a FIFO since.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    why = Reason(errno);
    return false;
  }
  bool ok = false;
  if (fstat(fd, &st) != 0) {
    why = Reason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = std::string(TypeName(st.st_mode)) + ", not a plain file";
  } else if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    why = TooLarge(limit);
    tooLarge = true;
  } else {
    mtime = static_cast<std::int64_t>(st.st_mtime);
    // Room for one byte more than the file had: a short read is then its end, with no second
    // call to find it, and a file that grew beyond the limit meanwhile is still caught.
    std::size_t size = 0, room = static_cast<std::size_t>(st.st_size) + 1;
    ok = true;
    for (;;) {
      data.resize(room);
      const ssize_t n = read(fd, &data[size], room - size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = Reason(errno);
        ok = false;
        break;
      }
      size += static_cast<std::size_t>(n);
      if (size > limit) {
        why = TooLarge(limit);
        tooLarge = true;
        ok = false;
        break;
      }
      if (size < room) break;
      room = std::min(room * 2, limit + 1);
    }
    data.resize(size);
  }
  close(fd);
  return ok;
}

OutputFile::~OutputFile() { Discard(); }

namespace {
// The new table keeps the owner, group and mode of the one it replaces. Only root may give a
// file away; anyone may give it one of their own groups; where neither is allowed, the file
// stays the process's own, as any new file would be. The owner goes first: a change of owner
// clears the set-user-ID bit that the mode may then set again.
void KeepOwnerAndMode(int fd, const struct stat& was) {
  if (fchown(fd, was.st_uid, was.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), was.st_gid) != 0) {
    errno = 0;
  }
  fchmod(fd, was.st_mode & 07777);
}
}  // namespace

bool OutputFile::Open(const fs::path& target, std::string& why) {
  if (!FollowLinks(target, target_, why)) return false;
  struct stat st;
  const bool exists = stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    why = Reason(EISDIR);
    return false;
  }
  if (exists && !S_ISREG(st.st_mode)) {
    // A device or a pipe (/dev/null, /dev/stdout) cannot be replaced: it is written directly.
    fd_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
      why = Reason(errno);
      return false;
    }
    direct_ = true;
    return true;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TempBeside(target_, attempt);
    NoteNewFile(temp_);
    fd_ = open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      if (exists) KeepOwnerAndMode(fd_, st);
      return true;
    }
    ForgetNewFile();
    if (errno != EEXIST) {
      why = "cannot make a new file beside it: " + Reason(errno);
      temp_.clear();
      return false;
    }
  }
  why = "cannot make a new file beside it: every name tried is taken";
  temp_.clear();
  return false;
}

bool OutputFile::Write(std::string_view data) {
  while (!failed_ && !data.empty()) {
    const ssize_t n = write(fd_, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      why_ = Reason(n < 0 ? errno : EIO);
      failed_ = true;
      break;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return !failed_;
}

bool OutputFile::Commit(std::string& why) {
  if (!failed_ && !direct_ && fsync(fd_) != 0) {
    why_ = Reason(errno);
    failed_ = true;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && !failed_) {
    why_ = Reason(errno);
    failed_ = true;
  }
  if (!failed_ && !direct_ && rename(temp_.c_str(), target_.c_str()) != 0) {
    why_ = Reason(errno);
    failed_ = true;
  }
  if (failed_) {
    Discard();
    why = why_;
    return false;
  }
  ForgetNewFile();
  temp_.clear();
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlink(temp_.c_str());
    ForgetNewFile();
    temp_.clear();
  }
}

#endif

}  // namespace merge
