/*
 * Reads a recording whole into memory within limits of size and waiting, and writes one through a
 * temporary file. For writing, open checks the target and creates the temporary file beside it,
 * write appends records, and commit renames the file into place while its handle stays open, so
 * later records go on into the same file. The destructor removes a temporary file that was not
 * committed. Devices and pipes skip the temporary file and are written directly.
 */
#include "machines/win32/recording_file.h"

#include <windows.h>

#include "machines/win32/wide_text.h"
#include "machines/win32/win32_clock.h"
#include "machines/win32/win32_files.h"

namespace vx::win32 {

namespace {

std::string cannot(const char* what, const std::string& path, const std::string& reason) {
  return std::string("cannot ") + what + " " + path + ": " + reason;
}

std::string too_large(const std::string& path) {
  return cannot("read", path,
                "larger than " + std::to_string(kMaxRecordingBytes / (1024 * 1024)) + " MiB, more than any recording");
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The volume and file index of what is open at `file`: the same pair, the
// same file, whatever names lead to it.
struct FileId {
  DWORD volume = 0;
  DWORD high = 0;
  DWORD low = 0;
  bool known = false;
  // Two unknown ids are not equal, so two files that cannot be opened are never taken for the same
  // one.
  bool operator==(const FileId& o) const { return known && o.known && volume == o.volume && high == o.high && low == o.low; }
};

FileId id_of(const std::wstring& path) {
  FileId id;
  // No access rights are asked for, as only the identity is wanted; backup semantics let a folder
  // be opened as well.
  HANDLE file = ::CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return id;
  BY_HANDLE_FILE_INFORMATION info{};
  if (::GetFileInformationByHandle(file, &info) != 0)
    id = FileId{info.dwVolumeSerialNumber, info.nFileIndexHigh, info.nFileIndexLow, true};
  ::CloseHandle(file);
  return id;
}

}  // namespace

// On failure the text is left empty, even when part of the recording had been read.
bool read_recording(const std::string& path, std::string& text, std::string& error) {
  text.clear();
  const std::wstring name = wide(path);
  // Opening a folder this way fails with a general access error, so it is looked for first to give
  // a clear reason.
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    error = cannot("read", path, "Is a directory");
    return false;
  }
  HANDLE file = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = cannot("read", path, error_text(::GetLastError()));
    return false;
  }
  struct Closer {
    HANDLE h;
    ~Closer() { ::CloseHandle(h); }
  } closer{file};
  // Consoles and devices such as NUL are refused here.
  const DWORD type = ::GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_PIPE) {
    error = cannot("read", path, "not a file");
    return false;
  }
  // A file's size is known in advance, so a large one is refused before any of it is read; a pipe
  // is held to the limit only by the count in the loop.
  if (type == FILE_TYPE_DISK) {
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(file, &size) != 0 && static_cast<std::uint64_t>(size.QuadPart) > kMaxRecordingBytes) {
      error = too_large(path);
      return false;
    }
  }
  // The time runs from the start of the reading, but is looked at only while a pipe is empty.
  const std::int64_t give_up = monotonic_ns() + std::int64_t{kRecordingStreamSeconds} * 1'000'000'000;
  char buffer[64 * 1024];
  for (;;) {
    if (type == FILE_TYPE_PIPE) {
      // A pipe with nothing to read yet: wait for it a while, never for ever.
      DWORD ready = 0;
      if (::PeekNamedPipe(file, nullptr, 0, nullptr, &ready, nullptr) == 0) {
        const DWORD why = ::GetLastError();
        if (why == ERROR_BROKEN_PIPE) return true;  // its writer has finished
        error = cannot("read", path, error_text(why));
        text.clear();
        return false;
      }
      if (ready == 0) {
        if (monotonic_ns() > give_up) {
          error = cannot("read", path,
                         "it did not end within " + std::to_string(kRecordingStreamSeconds) + " seconds");
          text.clear();
          return false;
        }
        ::Sleep(10);
        continue;
      }
    }
    // For a pipe there are bytes waiting by now, so this returns with what is there and does not
    // block.
    DWORD got = 0;
    if (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) == 0) {
      const DWORD why = ::GetLastError();
      if (why == ERROR_BROKEN_PIPE) return true;
      error = cannot("read", path, error_text(why));
      text.clear();
      return false;
    }
    if (got == 0) return true;
    // Compared before appending, so the text never grows past the limit; exactly
    // kMaxRecordingBytes is still accepted.
    if (text.size() + got > kMaxRecordingBytes) {
      error = too_large(path);
      text.clear();
      return false;
    }
    text.append(buffer, got);
  }
}

// Closed before deleting, so that the file is gone at once. A stream has no temporary path, and a
// committed file now bears the recording's own name; neither is deleted.
RecordingFile::~RecordingFile() {
  if (handle_ != nullptr) ::CloseHandle(handle_);
  if (!temp_path_.empty() && !committed_) ::DeleteFileW(temp_path_.c_str());
}

bool RecordingFile::open(const std::string& path, const std::string& keep, std::string& error, int /*screen_fd*/) {
  path_ = path;
  const std::wstring name = wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (!exists) {
    // Only a missing last name may pass: a missing folder gives another error and is refused here.
    const DWORD why = ::GetLastError();
    if (why != ERROR_FILE_NOT_FOUND) {
      error = cannot("write", path, error_text(why));
      return false;
    }
    // There is no file to identify yet, so the names are compared instead.
    if (full_path(name) == full_path(wide(keep))) {
      // The high-score file is not there yet, but the game makes it there.
      error = cannot("write", path, "it is the high-score file");
      return false;
    }
  } else {
    // Compared by identity, so a link or another spelling of the high-score file is caught too.
    if (id_of(name) == id_of(wide(keep))) {
      error = cannot("write", path, "it is the high-score file");
      return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = cannot("write", path, "Is a directory");
      return false;
    }
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      error = cannot("write", path, "the file is read-only");
      return false;
    }
    // Opened to learn whether writing is allowed and what kind of thing this is; OPEN_EXISTING
    // leaves the contents untouched.
    HANDLE file = ::CreateFileW(name.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      error = cannot("write", path, error_text(::GetLastError()));
      return false;
    }
    if (::GetFileType(file) != FILE_TYPE_DISK) {
      // A device or a pipe: nothing there is lost by writing to it.
      handle_ = file;
      stream_ = true;
      return true;
    }
    // Beside the file itself, where a link points.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      ::CloseHandle(file);
      file = INVALID_HANDLE_VALUE;
    }
    std::wstring target(MAX_PATH, L'\0');
    DWORD length = 0;
    if (file != INVALID_HANDLE_VALUE) {
      // When the buffer is too small, the result is the size needed with the terminator: for 300
      // the buffer grows to 301 and the second call returns 299. If the call fails, the length is
      // 0 and the path stays as given.
      length = ::GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
      if (length >= target.size()) {
        target.resize(length + 1);
        length = ::GetFinalPathNameByHandleW(file, target.data(), static_cast<DWORD>(target.size()), 0);
      }
      ::CloseHandle(file);
    }
    if (length > 0 && length < target.size()) {
      target.resize(length);
      // From here on the link's target is the path, so the rename replaces the target and the link
      // remains.
      path_ = narrow(target);
    }
  }

  const std::size_t slash = path_.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  DWORD create_error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // For "runs\a.txt", process 42 and the first attempt, this is "runs\.a.txt.42.0.recording".
    // Being in the same folder, it can take the final name by a rename alone.
    temp_path_ = wide(folder + "." + base + "." + std::to_string(::GetCurrentProcessId()) + "." +
                      std::to_string(attempt) + ".recording");
    // Shared for deleting: the commit renames it while it is open.
    HANDLE file = ::CreateFileW(temp_path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      handle_ = file;
      return true;
    }
    // Only a name already taken is worth another number; any other error would come back each
    // time.
    create_error = ::GetLastError();
    if (create_error != ERROR_FILE_EXISTS && create_error != ERROR_ALREADY_EXISTS) break;
  }
  // Cleared so that the destructor does not delete a file this object did not create.
  temp_path_.clear();
  error = cannot("write", path, error_text(create_error));
  return false;
}

void RecordingFile::write(std::string_view line) {
  // After the first failure later records are dropped, so none follows a gap; failure_ keeps the
  // first reason.
  if (handle_ == nullptr || !failure_.empty()) return;
  while (!line.empty()) {
    DWORD written = 0;
    if (::WriteFile(handle_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) == 0) {
      failure_ = cannot("write", path_, error_text(::GetLastError()));
      return;
    }
    line.remove_prefix(written);
  }
}

bool RecordingFile::commit(std::string& error) {
  // A repeated call after success returns true without renaming again.
  if (handle_ == nullptr || committed_) return committed_;
  // If the rename fails, committed_ stays false: the old file remains at the path and the
  // destructor removes the temporary one.
  if (!stream_ && ::MoveFileExW(temp_path_.c_str(), wide(path_).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = cannot("write", path_, error_text(::GetLastError()));
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace vx::win32
