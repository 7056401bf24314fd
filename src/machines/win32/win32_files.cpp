#include "machines/win32/win32_files.h"

#include <windows.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <optional>

#include "machines/win32/wide_text.h"

namespace vx::win32 {

namespace {

constexpr const char* kLinkReason = "the file is a symbolic link";
constexpr const char* kReadOnlyReason = "the file is read-only";
constexpr const char* kFolderReason = "Is a directory";
constexpr const char* kNotRegularReason = "not a regular file";

// A handle closed when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { close(); }
  HANDLE get() const { return h_; }
  void reset(HANDLE h) {
    close();
    h_ = h;
  }
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  // Closes now; false when the close itself failed.
  bool close() {
    if (!valid()) return true;
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// Opens what stands at `path` without following a reparse point; a folder
// opens too, so that it can be told apart.
HANDLE open_entry(const std::wstring& path, DWORD access) {
  return ::CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Why the entry open at `file` is no regular file, or "" when it is one.
std::string not_regular(HANDLE file) {
  if (::GetFileType(file) != FILE_TYPE_DISK) return kNotRegularReason;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) == 0) return error_text(::GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return kLinkReason;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return kFolderReason;
  return "";
}

// The folder part of `path` with its separator ("" when it has none) and
// its file name. Both separators count.
std::size_t last_separator(const std::string& path) { return path.find_last_of("/\\"); }

std::string folder_of(const std::string& path) {
  const std::size_t at = last_separator(path);
  return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

std::string name_of(const std::string& path) {
  const std::size_t at = last_separator(path);
  return at == std::string::npos ? path : path.substr(at + 1);
}

bool read_number(std::string_view& text, unsigned long long largest, unsigned long long& value) {
  std::size_t digits = 0;
  value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    value = value * 10 + static_cast<unsigned>(text[digits] - '0');
    if (value > largest) return false;
    ++digits;
  }
  if (digits == 0 || (digits > 1 && text[0] == '0')) return false;
  text.remove_prefix(digits);
  return true;
}

// Whether the process `pid` has ended (or never was).
bool process_gone(unsigned long pid) {
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  ::CloseHandle(process);
  return ended;
}

// Removes what saves killed half way left beside `path`: new files of our
// own name pattern whose process no longer runs. A save of another copy of
// the game going on right now is left alone.
void remove_leftovers(const std::string& path) {
  const std::string folder = folder_of(path);
  const std::string base = name_of(path);
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW(wide(folder + "." + base + ".*.new").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) continue;
    const std::string name = narrow(found.cFileName);
    const unsigned long saver = saver_of(name, base);
    if (saver == 0 || saver == ::GetCurrentProcessId() || !process_gone(saver)) continue;
    ::DeleteFileW(wide(folder + name).c_str());
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
}

// Whether what stands at `path` may be replaced: nothing, or a regular file
// that the player may read (else its scores were never loaded, and
// replacing it would lose them) and write, without the read-only attribute.
bool may_replace(const std::wstring& path, std::string& reason) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (missing(error)) return true;  // nothing there (or the folder fails later)
    reason = error_text(error);
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    reason = kLinkReason;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    reason = kFolderReason;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    reason = kReadOnlyReason;
    return false;
  }
  Handle file(open_entry(path, GENERIC_READ | GENERIC_WRITE));
  if (!file.valid()) {
    reason = error_text(::GetLastError());
    return false;
  }
  reason = not_regular(file.get());
  return reason.empty();
}

// The lock of the saves in the folder of a file, held for as long as it
// lives (win32_files.h, update_file).
class FolderLock {
 public:
  static constexpr DWORD kWaitMs = 1000;

  explicit FolderLock(const std::string& path) {
    std::wstring folder = full_path(wide(path));
    folder.resize(folder.find_last_of(L'\\') == std::wstring::npos ? 0 : folder.find_last_of(L'\\'));
    mutex_ = ::CreateMutexW(nullptr, FALSE, folder_lock_name(folder).c_str());
    if (mutex_ == nullptr) return;
    const DWORD waited = ::WaitForSingleObject(mutex_, kWaitMs);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock() {
    if (held_) ::ReleaseMutex(mutex_);
    if (mutex_ != nullptr) ::CloseHandle(mutex_);
  }

 private:
  HANDLE mutex_ = nullptr;
  bool held_ = false;
};

bool write_all(HANDLE file, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
    if (::WriteFile(file, bytes.data(), chunk, &written, nullptr) == 0) {
      error = ::GetLastError();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

std::wstring full_path(const std::wstring& path) {
  const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring out(size, L'\0');
  const DWORD length = ::GetFullPathNameW(path.c_str(), size, out.data(), nullptr);
  out.resize(length);
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  ::CharUpperBuffW(out.data(), static_cast<DWORD>(out.size()));
  return out;
}

std::wstring folder_lock_name(const std::wstring& folder) {
  // FNV-1a over the path's UTF-16 units.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const wchar_t c : folder) {
    hash ^= static_cast<std::uint16_t>(c);
    hash *= 0x100000001b3ULL;
  }
  wchar_t hex[17];
  for (int i = 15; i >= 0; --i, hash >>= 4) hex[i] = L"0123456789abcdef"[hash & 0xF];
  hex[16] = L'\0';
  return std::wstring(L"VIRXANEL high scores ") + hex;
}

bool update_file(const std::string& path, const FileUpdate& update, std::string& reason) {
  // Every copy of the game that saves in this folder waits here for the
  // others: the file is read and replaced by one at a time.
  const FolderLock lock(path);
  return apply_update(read_file(path), update, reason,
                      [&](const std::string& bytes) { return replace_file(path, bytes, reason); });
}

std::string temporary_name(const std::string& base, unsigned long pid, unsigned counter) {
  return "." + base + "." + std::to_string(pid) + "." + std::to_string(counter) + ".new";
}

unsigned long saver_of(std::string_view name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  if (name.substr(0, prefix.size()) != prefix) return 0;
  name.remove_prefix(prefix.size());
  unsigned long long pid = 0, counter = 0;
  if (!read_number(name, ULONG_MAX, pid) || pid == 0 || name.substr(0, 1) != ".") return 0;
  name.remove_prefix(1);
  if (!read_number(name, UINT_MAX, counter) || name != ".new") return 0;
  return static_cast<unsigned long>(pid);
}

StoredFile read_file(const std::string& path) {
  StoredFile result;
  Handle file(open_entry(wide(path), GENERIC_READ));
  if (!file.valid()) {
    const DWORD error = ::GetLastError();
    if (missing(error)) {
      result.status = StoredFile::Status::kMissing;
    } else {
      result.reason = error_text(error);
    }
    return result;
  }
  result.reason = not_regular(file.get());
  if (!result.reason.empty()) {
    result.symbolic_link = result.reason == kLinkReason;
    return result;
  }
  // One byte beyond the limit tells whether the file goes on.
  const std::size_t want = Machine::kReadLimit + 1;
  result.bytes.resize(want);
  std::size_t have = 0;
  while (have < want) {
    DWORD got = 0;
    if (::ReadFile(file.get(), result.bytes.data() + have, static_cast<DWORD>(want - have), &got, nullptr) == 0) {
      result.bytes.clear();
      result.reason = error_text(::GetLastError());
      return result;
    }
    if (got == 0) break;
    have += got;
  }
  result.bytes.resize(have);
  result.cut = result.bytes.size() > Machine::kReadLimit;
  if (result.cut) result.bytes.resize(Machine::kReadLimit);
  result.status = StoredFile::Status::kRead;
  return result;
}

bool replace_file(const std::string& path, std::string_view bytes, std::string& reason) {
  const std::wstring target = wide(path);
  if (!may_replace(target, reason)) return false;
  remove_leftovers(path);

  static std::atomic<unsigned> counter{0};
  const std::string prefix = folder_of(path);
  const std::string base = name_of(path);
  std::wstring temp;
  Handle file;
  DWORD error = 0;
  for (int attempt = 0; attempt < 1000 && !file.valid(); ++attempt) {
    temp = wide(prefix + temporary_name(base, ::GetCurrentProcessId(), counter++));
    file.reset(::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      error = ::GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
  }
  if (!file.valid()) {
    reason = error_text(error);
    return false;
  }
  // Whole on the disk, and closed, before it takes the old file's place.
  bool ok = write_all(file.get(), bytes, error);
  if (ok && ::FlushFileBuffers(file.get()) == 0) {
    error = ::GetLastError();
    ok = false;
  }
  if (!file.close() && ok) {
    error = ::GetLastError();
    ok = false;
  }
  if (ok && ::MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = ::GetLastError();
    ok = false;
  }
  if (!ok) {
    ::DeleteFileW(temp.c_str());
    reason = error_text(error);
    return false;
  }
  return true;
}

}  // namespace vx::win32
