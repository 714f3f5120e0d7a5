// Files.h's calls, Win32 in the Windows builds and POSIX otherwise: one half of the file each.
#include "Files.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <aclapi.h>
#include <ntsecapi.h>
#else
#include <fcntl.h>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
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

// 64 random bits as 16 hex digits, from the system's generator, for a new file's name that
// another user of the folder cannot make in advance; false where the system gave none.
bool RandomHex(std::string& text) {
  std::uint64_t bits = 0;
#ifdef _WIN32
  if (!RtlGenRandom(&bits, sizeof bits)) return false;
#else
  ssize_t n;
  do {
    n = getrandom(&bits, sizeof bits, 0);
  } while (n < 0 && errno == EINTR);
  if (n != static_cast<ssize_t>(sizeof bits)) return false;
#endif
  static const char kHex[] = "0123456789abcdef";
  text.clear();
  for (int i = 0; i < 16; ++i, bits >>= 4) text += kHex[bits & 15];
  return true;
}

// How many random names a new file tries before the run gives up; one is taken only by a rare
// chance, as no one can know them in advance.
constexpr int kTempTries = 100;

}  // namespace

#ifdef _WIN32

namespace {

// The new file not yet committed, for the console handler: set before the file is made and
// cleared after it took the target's name, so the handler never leaves it behind.
wchar_t* volatile g_newFile = nullptr;
std::sig_atomic_t volatile g_newFileSet = 0;

void NoteNewFile(const std::wstring& path) {
  g_newFileSet = 0;
  static std::vector<wchar_t> room;
  room.assign(path.begin(), path.end());
  room.push_back(0);
  g_newFile = room.data();
  g_newFileSet = 1;
}

void ForgetNewFile() { g_newFileSet = 0; }

BOOL WINAPI OnConsoleEvent(DWORD) {
  // The file is open with FILE_SHARE_DELETE: it goes when the process ends and closes it.
  if (g_newFileSet) DeleteFileW(g_newFile);
  return FALSE;  // the next handler ends the process as it would have
}

std::string Shown(const std::wstring& path) {
  try {
    return fs::path(path).u8string();
  } catch (const std::exception&) {
    return "a name not valid Unicode";
  }
}

// The account that owns a file's security descriptor, as "DOMAIN\\name".
std::string AccountName(PSID sid) {
  char name[256], domain[256];
  DWORD nameSize = sizeof name, domainSize = sizeof domain;
  SID_NAME_USE use;
  if (!LookupAccountSidA(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) return "another account";
  return domainSize > 0 ? std::string(domain) + "\\" + name : std::string(name);
}

// Whether the reparse point (a symbolic link, a junction) open as h may be followed: it is the
// running user's or the Administrators'. Where the system does not say who owns it, it is
// taken as it always was. owner: its account, when it may not.
bool MayFollow(HANDLE h, std::string& owner) {
  PSID sid = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  const bool known = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &sid, nullptr, nullptr,
                                     nullptr, &descriptor) == ERROR_SUCCESS && sid != nullptr;
  bool trusted = !known;
  HANDLE token = nullptr;
  if (known && OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    union { TOKEN_USER user; char room[512]; } info;
    DWORD size = 0;
    if (GetTokenInformation(token, TokenUser, &info, sizeof info, &size)) trusted = EqualSid(sid, info.user.User.Sid);
    CloseHandle(token);
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (known && !trusted &&
      AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    trusted = EqualSid(sid, admins);
    FreeSid(admins);
  }
  if (!trusted) owner = AccountName(sid);
  if (descriptor != nullptr) LocalFree(descriptor);
  return trusted;
}

void CloseAll(std::vector<void*>& handles) {
  for (void* h : handles) CloseHandle(static_cast<HANDLE>(h));
  handles.clear();
}

// Opened to be looked at and held: a name held without FILE_SHARE_DELETE cannot be renamed,
// replaced or removed by anyone while the program holds it, so a path through held folders
// reaches the folders that were looked at.
HANDLE OpenToLook(const std::wstring& path, DWORD access, DWORD share, bool followLink) {
  return CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | (followLink ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

// What a path led to: held, every folder on the way (the root first, the last name's folder
// last); last, what the last name holds, open (without following a link there) when it exists.
struct Place {
  std::vector<void*> held;
  HANDLE last = INVALID_HANDLE_VALUE;
  std::wstring folder, name;  // the last name's folder, as reached through the held ones, and the name
  std::string shown;          // for messages: the link refused
  bool exists = false;
  bool link = false;          // the last name is a reparse point that may be followed
  bool device = false;        // the path names a device, not a file ("NUL", "\\.\COM1")
  BY_HANDLE_FILE_INFORMATION info {};
  ~Place() {
    CloseAll(held);
    if (last != INVALID_HANDLE_VALUE) CloseHandle(last);
  }
};

enum class Walked { Ok, Failed, LinkRefused };

// Follows the path's folders one by one from its root, each opened without following a link
// and held; a reparse point among them is judged on its own handle (MayFollow) and, when it may
// be followed, opened again through it and held as well. A reparse point as the last name is
// judged the same way. Each is opened for READ_CONTROL: a reparse point whose owner cannot be
// read would be taken as trusted.
Walked Walk(const std::wstring& path, Place& place, std::string& why) {
  std::vector<wchar_t> room(32768);
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(room.size()), room.data(), nullptr);
  if (n == 0 || n >= room.size()) {
    why = Reason(n == 0 ? GetLastError() : ERROR_FILENAME_EXCED_RANGE);
    return Walked::Failed;
  }
  const std::wstring full(room.data(), n);
  // The root: a drive ("C:\"), a share ("\\server\share\"), or a drive as "\\?\C:\". Anything
  // else in the "\\.\" or "\\?\" spaces is a device.
  std::size_t root = 0;
  if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\') {
    root = 3;
  } else if (full.rfind(L"\\\\?\\", 0) == 0 && full.size() >= 7 && full[5] == L':' && full[6] == L'\\') {
    root = 7;
  } else if (full.rfind(L"\\\\", 0) == 0 && full.rfind(L"\\\\.\\", 0) != 0 && full.rfind(L"\\\\?\\", 0) != 0) {
    const std::size_t server = full.find(L'\\', 2);
    const std::size_t share = server == std::wstring::npos ? server : full.find(L'\\', server + 1);
    root = share == std::wstring::npos ? full.size() : share + 1;
  } else {
    place.exists = place.device = true;
    return Walked::Ok;
  }
  std::wstring here = full.substr(0, root);
  const HANDLE top = OpenToLook(here, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
  if (top == INVALID_HANDLE_VALUE) {
    why = Shown(here) + ": " + Reason(GetLastError());
    return Walked::Failed;
  }
  place.held.push_back(top);
  std::size_t at = root;
  while (at < full.size()) {
    std::size_t end = full.find(L'\\', at);
    if (end == std::wstring::npos) end = full.size();
    const std::wstring name = full.substr(at, end - at);
    at = end + 1;
    if (name.empty()) continue;
    const bool last = at >= full.size();
    const std::wstring folder = here;
    here = (here.back() == L'\\' ? here : here + L'\\') + name;
    // Held without FILE_SHARE_DELETE, nothing else can take this name meanwhile; a link that may
    // be followed is the running user's or the Administrators', which no one else may rewrite.
    const HANDLE h = OpenToLook(here, FILE_READ_ATTRIBUTES | READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE, false);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (last && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)) {
        place.folder = folder;
        place.name = name;
        return Walked::Ok;
      }
      why = (last ? "" : Shown(here) + ": ") + Reason(error);
      return Walked::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info)) {
      why = Reason(GetLastError());
      CloseHandle(h);
      return Walked::Failed;
    }
    const bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    std::string owner;
    if (reparse && !MayFollow(h, owner)) {
      CloseHandle(h);
      place.shown = Shown(here);
      why = "a link (reparse point) of " + owner + ", not of the user running this";
      return Walked::LinkRefused;
    }
    if (last) {
      place.last = h;
      place.folder = folder;
      place.name = name;
      place.exists = true;
      place.link = reparse;
      place.info = info;
      return Walked::Ok;
    }
    place.held.push_back(h);
    if (reparse) {
      // The folder it leads to, held in its turn.
      const HANDLE through = OpenToLook(here, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, true);
      if (through == INVALID_HANDLE_VALUE) {
        why = Shown(here) + ": " + Reason(GetLastError());
        return Walked::Failed;
      }
      place.held.push_back(through);
      if (!GetFileInformationByHandle(through, &info)) info.dwFileAttributes = 0;
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      why = Shown(here) + ": " + Reason(ERROR_DIRECTORY);
      return Walked::Failed;
    }
  }
  // The path ends in a folder.
  place.exists = true;
  place.info.dwFileAttributes = FILE_ATTRIBUTE_DIRECTORY;
  place.folder = here;
  return Walked::Ok;
}

bool ReadOpen(HANDLE h, std::size_t limit, std::string& data, std::int64_t& mtime, std::string& why, Unread& unread) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    why = "not a plain file (a device or a pipe)";
    return false;
  }
  if (!GetFileInformationByHandle(h, &info)) {
    why = Reason(GetLastError());
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = "a folder";
    return false;
  }
  if (info.nFileSizeHigh != 0 || info.nFileSizeLow > limit) {
    why = TooLarge(limit);
    unread = Unread::TooLarge;
    return false;
  }
  mtime = UnixSeconds(info.ftLastWriteTime);
  data.clear();
  char chunk[64 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(h, chunk, sizeof chunk, &n, nullptr)) {
      why = Reason(GetLastError());
      return false;
    }
    if (n == 0) return true;
    data.append(chunk, n);
    if (data.size() > limit) {
      why = TooLarge(limit);
      unread = Unread::TooLarge;
      return false;
    }
  }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

void RemoveNewFileOnSignals() { SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
  CloseAll(held_);
  folder_.clear();
}

bool FileReader::Read(const wchar_t* path, std::size_t limit, std::string& data, std::int64_t& mtime,
                      std::string& why, Unread& unread) {
  unread = Unread::Failed;
  const std::wstring whole(path);
  const std::size_t slash = whole.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : whole.substr(0, slash + 1);
  const std::wstring name = whole.substr(slash == std::wstring::npos ? 0 : slash + 1);
  if (held_.empty() || folder != folder_) {
    Close();
    Place place;
    switch (Walk(folder.empty() ? L"." : folder, place, why)) {
      case Walked::Ok: break;
      case Walked::LinkRefused:
        why = place.shown + " is " + why + ": not followed";
        unread = Unread::LinkNotFollowed;
        return false;
      case Walked::Failed: return false;
    }
    if (!place.exists || (place.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      why = Reason(ERROR_DIRECTORY);
      return false;
    }
    std::swap(held_, place.held);
    if (place.last != INVALID_HANDLE_VALUE) {
      held_.push_back(place.last);  // the folder itself
      place.last = INVALID_HANDLE_VALUE;
    }
    folder_ = folder;
  }
  // The report itself: a reparse point is judged on its own handle before it is followed.
  HANDLE h = OpenToLook(whole, GENERIC_READ, kShareAll, false);
  if (h == INVALID_HANDLE_VALUE) {
    why = Reason(GetLastError());
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    std::string owner;
    const bool may = MayFollow(h, owner);
    CloseHandle(h);
    if (!may) {
      why = Shown(whole) + " is a link (reparse point) of " + owner + ", not of the user running this: not followed";
      unread = Unread::LinkNotFollowed;
      return false;
    }
    h = CreateFileW(whole.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      why = Reason(GetLastError());
      return false;
    }
  }
  const bool ok = ReadOpen(h, limit, data, mtime, why, unread);
  CloseHandle(h);
  return ok;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const fs::path& target, std::string& why) {
  Place place;
  switch (Walk(target.native(), place, why)) {
    case Walked::Ok: break;
    case Walked::LinkRefused: why = place.shown + " is " + why + ": not followed, nothing written"; return false;
    case Walked::Failed: return false;
  }
  if (place.exists && (place.info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    why = Reason(ERROR_DIRECTORY);
    return false;
  }
  if (place.device || (place.exists && GetFileType(place.last) != FILE_TYPE_DISK)) {
    why = "not a plain file (a device or a pipe): not opened";
    return false;
  }
  // Closed before the new file takes its name, which it could not while the program held it.
  if (place.last != INVALID_HANDLE_VALUE) CloseHandle(place.last);
  place.last = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    std::string random;
    if (!RandomHex(random)) {
      why = "cannot make a new file beside it: the system gave no random name";
      return false;
    }
    temp_ = L"." + place.name + L"." + std::wstring(random.begin(), random.end()) + L".tmp";
    const std::wstring path = (place.folder.back() == L'\\' ? place.folder : place.folder + L'\\') + temp_;
    NoteNewFile(path);
    // Shared for deletion only, so that Ctrl+C can remove it while it is open; DELETE, so that
    // it can be renamed by its handle. CREATE_NEW makes it or fails, whatever holds the name.
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      std::swap(held_, place.held);
      folder_ = place.folder;
      name_ = place.name;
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

namespace {
// FILE_RENAME_INFORMATION: a new name within the folder open as root, replacing what holds it.
struct RenameInfo {
  BOOLEAN replace;
  HANDLE root;
  ULONG length;  // of name, in bytes
  WCHAR name[1];
};

// Gives the open file h the name within the folder held as root, replacing whatever holds it.
// By NtSetInformationFile, which SetFileInformationByHandle (Vista and later) rests on: Windows
// XP has it too, and Wine's SetFileInformationByHandle reads the name as a path of the current
// folder, which a name relative to root is not.
DWORD RenameWithin(HANDLE h, HANDLE root, const std::wstring& name) {
  std::vector<char> room(sizeof(RenameInfo) + name.size() * sizeof(WCHAR));
  RenameInfo* info = reinterpret_cast<RenameInfo*>(room.data());
  info->replace = TRUE;
  info->root = root;
  info->length = static_cast<ULONG>(name.size() * sizeof(WCHAR));
  std::memcpy(info->name, name.data(), info->length);
  struct IoStatus {
    union {
      LONG status;
      void* pointer;
    };
    ULONG_PTR information;
  } io;
  using SetInformation = LONG(WINAPI*)(HANDLE, IoStatus*, void*, ULONG, int);
  using ToError = ULONG(WINAPI*)(LONG);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto setInformation =
      reinterpret_cast<SetInformation>(reinterpret_cast<void*>(GetProcAddress(ntdll, "NtSetInformationFile")));
  const auto toError = reinterpret_cast<ToError>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlNtStatusToDosError")));
  if (setInformation == nullptr || toError == nullptr) return ERROR_CALL_NOT_IMPLEMENTED;
  constexpr int kFileRenameInformation = 10;  // FILE_INFORMATION_CLASS
  const LONG status = setInformation(h, &io, info, static_cast<ULONG>(room.size()), kFileRenameInformation);
  return status >= 0 ? ERROR_SUCCESS : toError(status);
}
}  // namespace

bool OutputFile::Commit(std::string& why) {
  HANDLE h = static_cast<HANDLE>(handle_);
  if (!failed_ && !FlushFileBuffers(h)) {
    why_ = Reason(GetLastError());
    failed_ = true;
  }
  // Renamed by its handle, within the folder held: whatever the name holds now is replaced.
  if (!failed_) {
    const DWORD error = RenameWithin(h, static_cast<HANDLE>(held_.back()), name_);
    if (error != ERROR_SUCCESS) {
      why_ = Reason(error);
      failed_ = true;
    }
  }
  handle_ = nullptr;
  if (!CloseHandle(h) && !failed_) {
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
  Release();
  return true;
}

void OutputFile::Discard() {
  if (handle_ != nullptr) {
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
  if (!temp_.empty()) {
    DeleteFileW(((folder_.back() == L'\\' ? folder_ : folder_ + L'\\') + temp_).c_str());
    ForgetNewFile();
    temp_.clear();
  }
  Release();
}

void OutputFile::Release() { CloseAll(held_); }

#else

namespace {

// The new file not yet committed, for the signal handler: its folder and name, set before the
// file is made and cleared after it took the target's name, so the handler never leaves it
// behind.
int volatile g_newFolder = -1;
char* volatile g_newFile = nullptr;
std::sig_atomic_t volatile g_newFileSet = 0;

void NoteNewFile(int folder, const std::string& name) {
  g_newFileSet = 0;
  static std::vector<char> room;
  room.assign(name.begin(), name.end());
  room.push_back(0);
  g_newFolder = folder;
  g_newFile = room.data();
  g_newFileSet = 1;
}

void ForgetNewFile() { g_newFileSet = 0; }

extern "C" void OnSignal(int signal) {
  if (g_newFileSet) unlinkat(g_newFolder, g_newFile, 0);
  // Ends the process as the signal would have, with the usual exit status for it.
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// A handle the walk holds, closed when it goes.
class Held {
 public:
  explicit Held(int fd = -1) : fd_(fd) {}
  Held(const Held&) = delete;
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) close(fd_);
      fd_ = other.Release();
    }
    return *this;
  }
  ~Held() {
    if (fd_ >= 0) close(fd_);
  }
  int Fd() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// What a path led to: the folder that holds its last name, held open, and what the name holds
// (never a link). A path that ends in a folder itself ("/", "a/.") has no name; held is then
// that folder.
struct Place {
  Held folder;
  Held held;          // what the name holds, as an O_PATH handle, when it exists
  std::string name;
  std::string shown;  // the path as followed, for messages
  bool exists = false;
  struct stat st {};
};

enum class Walked { Ok, Failed, LinkRefused };

std::string UserName(uid_t uid) {
  const struct passwd* user = getpwuid(uid);
  const std::string id = "uid " + std::to_string(static_cast<unsigned long>(uid));
  return user != nullptr ? std::string(user->pw_name) + " (" + id + ")" : id;
}

bool OthersMayWrite(const struct stat& folder) { return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Whether a link may be followed: it is the running user's or root's, or its folder is one
// that no one but its owner may write to, or the folder's owner made it. The kernel applies
// this rule (fs.protected_symlinks) only when it follows a link in a sticky shared folder;
// this program reads the links itself, so it applies the rule here, to every folder.
bool MayFollow(const struct stat& link, const struct stat& folder) {
  return link.st_uid == geteuid() || link.st_uid == 0 || !OthersMayWrite(folder) || folder.st_uid == link.st_uid;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Follows path name by name from start (a folder held open, or -1: the root or the current
// folder, as the path begins) through handles: each name is opened without following it, looked
// at through the handle, and a link among them is judged (MayFollow, on that handle and its
// folder's) and read through the same handle. shown: start's path, for messages. LinkRefused:
// why says whose the link is, place.shown which link it was.
Walked Walk(int start, std::string todo, std::string shown, Place& place, std::string& why) {
  Held folder(start >= 0 ? fcntl(start, F_DUPFD_CLOEXEC, 0) : open(todo.rfind('/', 0) == 0 ? "/" : ".", kFolderFlags));
  if (folder.Fd() < 0) {
    why = Reason(errno);
    return Walked::Failed;
  }
  if (start < 0 && todo.rfind('/', 0) == 0) shown = "/";
  for (int links = 0;;) {
    const std::size_t begin = todo.find_first_not_of('/');
    if (begin == std::string::npos) {
      // The path ends in a folder.
      if (fstat(folder.Fd(), &place.st) != 0) {
        why = Reason(errno);
        return Walked::Failed;
      }
      place.shown = shown;
      place.exists = true;
      place.held = std::move(folder);
      return Walked::Ok;
    }
    const std::size_t end = std::min(todo.find('/', begin), todo.size());
    const std::string name = todo.substr(begin, end - begin);
    todo.erase(0, end);
    const bool last = todo.find_first_not_of('/') == std::string::npos;
    if (name == ".") continue;
    const std::string here = Join(shown, name);
    if (name == "..") {
      Held up(openat(folder.Fd(), "..", kFolderFlags));
      if (up.Fd() < 0) {
        why = here + ": " + Reason(errno);
        return Walked::Failed;
      }
      folder = std::move(up);
      shown = here;
      continue;
    }
    Held held(openat(folder.Fd(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    if (held.Fd() < 0) {
      if (errno == ENOENT && last) {
        place.folder = std::move(folder);
        place.name = name;
        place.shown = here;
        place.exists = false;
        return Walked::Ok;
      }
      why = (last ? "" : here + ": ") + Reason(errno);
      return Walked::Failed;
    }
    if (fstat(held.Fd(), &st) != 0) {
      why = Reason(errno);
      return Walked::Failed;
    }
    if (S_ISLNK(st.st_mode)) {
      struct stat at;
      if (fstat(folder.Fd(), &at) != 0) {
        why = Reason(errno);
        return Walked::Failed;
      }
      if (!MayFollow(st, at)) {
        why = "a symbolic link of " + UserName(st.st_uid) + " in a folder others may write to";
        place.shown = here;
        return Walked::LinkRefused;
      }
      if (++links > 40) {
        why = Reason(ELOOP);
        return Walked::Failed;
      }
      // The link the handle holds, not whatever the name holds by now.
      char target[PATH_MAX];
      const ssize_t n = readlinkat(held.Fd(), "", target, sizeof target);
      if (n <= 0 || n == static_cast<ssize_t>(sizeof target)) {
        why = Reason(n < 0 ? errno : n == 0 ? ENOENT : ENAMETOOLONG);
        return Walked::Failed;
      }
      todo = todo.empty() ? std::string(target, static_cast<std::size_t>(n))
                          : std::string(target, static_cast<std::size_t>(n)) + "/" + todo;
      if (target[0] == '/') {
        folder = Held(open("/", kFolderFlags));
        if (folder.Fd() < 0) {
          why = Reason(errno);
          return Walked::Failed;
        }
        shown = "/";
      }
      continue;
    }
    if (last) {
      place.folder = std::move(folder);
      place.held = std::move(held);
      place.name = name;
      place.shown = here;
      place.exists = true;
      place.st = st;
      return Walked::Ok;
    }
    if (!S_ISDIR(st.st_mode)) {
      why = here + ": " + Reason(ENOTDIR);
      return Walked::Failed;
    }
    folder = std::move(held);
    shown = here;
  }
}

// A link refused, in the words of a message.
std::string LinkRefused(const Place& place, const std::string& why) { return place.shown + " is " + why; }

// Reads the regular file open as fd (at most limit bytes).
bool ReadOpen(int fd, std::size_t limit, std::string& data, std::int64_t& mtime, std::string& why, Unread& unread) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    why = Reason(errno);
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    why = std::string(TypeName(st.st_mode)) + ", not a plain file";
    return false;
  }
  if (static_cast<std::uintmax_t>(st.st_size) > limit) {
    why = TooLarge(limit);
    unread = Unread::TooLarge;
    return false;
  }
  mtime = static_cast<std::int64_t>(st.st_mtime);
  // Room for one byte more than the file had: a short read is then its end, with no second
  // call to find it, and a file that grew beyond the limit meanwhile is still caught.
  std::size_t size = 0, room = static_cast<std::size_t>(st.st_size) + 1;
  bool ok = true;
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
      unread = Unread::TooLarge;
      ok = false;
      break;
    }
    if (size < room) break;
    room = std::min(room * 2, limit + 1);
  }
  data.resize(size);
  return ok;
}

// Opened without following a link and without waiting: a FIFO opened for reading would wait
// for a writer.
constexpr int kReadFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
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

namespace {
// The walk for a report: a link it may not follow is named and set aside.
bool WalkToRead(int start, const std::string& todo, const std::string& shown, Place& place, std::string& why,
                Unread& unread) {
  switch (Walk(start, todo, shown, place, why)) {
    case Walked::Ok: return true;
    case Walked::LinkRefused:
      why = LinkRefused(place, why) + ": not followed";
      unread = Unread::LinkNotFollowed;
      return false;
    case Walked::Failed: break;
  }
  return false;
}
}  // namespace

FileReader::~FileReader() { Close(); }

void FileReader::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  folder_.clear();
}

bool FileReader::Read(const char* path, std::size_t limit, std::string& data, std::int64_t& mtime,
                      std::string& why, Unread& unread) {
  unread = Unread::Failed;
  const std::string whole(path);
  const std::size_t slash = whole.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : whole.substr(0, slash + 1);
  const std::string name = whole.substr(slash == std::string::npos ? 0 : slash + 1);
  if (fd_ < 0 || folder != folder_) {
    Close();
    Place place;
    if (!WalkToRead(-1, folder.empty() ? "." : folder, "", place, why, unread)) return false;
    if (!S_ISDIR(place.st.st_mode) || place.held.Fd() < 0) {
      why = Reason(ENOTDIR);
      return false;
    }
    fd_ = place.held.Release();
    folder_ = folder;
  }
  Held file(name.empty() ? -1 : openat(fd_, name.c_str(), kReadFlags));
  if (file.Fd() < 0 && (name.empty() || errno == ELOOP)) {
    // A link (or a name such as "..") that the walk judges before anything is opened.
    Place place;
    if (!WalkToRead(fd_, name, folder, place, why, unread)) return false;
    if (!place.exists) {
      why = Reason(ENOENT);
      return false;
    }
    file = Held(place.name.empty() ? -1 : openat(place.folder.Fd(), place.name.c_str(), kReadFlags));
    if (place.name.empty()) errno = EISDIR;
  }
  if (file.Fd() < 0) {
    why = errno == EISDIR ? "a folder, not a plain file" : Reason(errno);
    return false;
  }
  return ReadOpen(file.Fd(), limit, data, mtime, why, unread);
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
  Place place;
  switch (Walk(-1, target.native(), "", place, why)) {
    case Walked::Ok: break;
    case Walked::LinkRefused: why = LinkRefused(place, why) + ": not followed, nothing written"; return false;
    case Walked::Failed: return false;
  }
  if (place.exists && (S_ISDIR(place.st.st_mode) || place.name.empty())) {
    why = Reason(EISDIR);
    return false;
  }
  if (place.exists && !S_ISREG(place.st.st_mode)) {
    why = std::string(TypeName(place.st.st_mode)) + ", not a plain file: not opened";
    return false;
  }
  struct stat at;
  if (fstat(place.folder.Fd(), &at) != 0) {
    why = Reason(errno);
    return false;
  }
  // Another user's file in a folder others may write to gives the new file nothing: the user
  // could have put it there for the admin's table to become theirs.
  const uid_t owner = place.st.st_uid;
  const bool keep = place.exists && (owner == geteuid() || owner == 0 || !OthersMayWrite(at));
  for (int attempt = 0; attempt < kTempTries; ++attempt) {
    std::string random;
    if (!RandomHex(random)) {
      why = "cannot make a new file beside it: the system gave no random name";
      return false;
    }
    temp_ = "." + place.name + "." + random + ".tmp";
    NoteNewFile(place.folder.Fd(), temp_);
    fd_ = openat(place.folder.Fd(), temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      if (keep) KeepOwnerAndMode(fd_, place.st);
      folder_ = place.folder.Release();
      name_ = place.name;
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
  if (!failed_ && fsync(fd_) != 0) {
    why_ = Reason(errno);
    failed_ = true;
  }
  const int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0 && !failed_) {
    why_ = Reason(errno);
    failed_ = true;
  }
  // Within the folder held: whatever the name holds now is replaced, never followed.
  if (!failed_ && renameat(folder_, temp_.c_str(), folder_, name_.c_str()) != 0) {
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
  Release();
  return true;
}

void OutputFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_.empty()) {
    unlinkat(folder_, temp_.c_str(), 0);
    ForgetNewFile();
    temp_.clear();
  }
  Release();
}

void OutputFile::Release() {
  if (folder_ >= 0) close(folder_);
  folder_ = -1;
}

#endif

bool ReadRegularFile(const fs::path::value_type* path, std::size_t limit, std::string& data,
                     std::int64_t& mtime, std::string& why, bool& tooLarge) {
  FileReader reader;
  Unread unread = Unread::Failed;
  const bool ok = reader.Read(path, limit, data, mtime, why, unread);
  tooLarge = !ok && unread == Unread::TooLarge;
  return ok;
}

}  // namespace merge
