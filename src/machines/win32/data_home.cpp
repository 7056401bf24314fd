/*
 * Finds the game's data folder and makes a folder ready for use, level by level. The two functions
 * are independent: one only computes a path and touches no disk, the other creates what is missing
 * and reports a FolderState. Paths come and go as UTF-8 and are widened for the system calls.
 */
#include "machines/win32/data_home.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cstdlib>

#include "machines/win32/wide_text.h"

namespace vx::win32 {

namespace {

// C:\..., \\server\share\... or \\?\...: a path that names its drive.
bool absolute(std::wstring_view path) {
  // At least three characters are needed, so "C:" and "C:scores", which depend on the drive's
  // current folder, are refused.
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 2 && path[0] == L'\\' && path[1] == L'\\';
}

std::string cannot_make(const std::string& folder, DWORD error) {
  return "cannot make the folder " + folder + ": " + error_text(error);
}

}  // namespace

std::string game_data_folder() {
  std::wstring base;
  if (const wchar_t* set = ::_wgetenv(L"LOCALAPPDATA"); set != nullptr && absolute(set)) {
    base = set;
  } else {
    // The shell allocates this string, and it has to be freed whether or not the call succeeds;
    // freeing null does nothing.
    wchar_t* known = nullptr;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK && known != nullptr) base = known;
    ::CoTaskMemFree(known);
  }
  if (base.empty() || !absolute(base)) return "";
  while (base.size() > 3 && (base.back() == L'\\' || base.back() == L'/')) base.pop_back();
  // A drive's root keeps its separator through the trimming, so "C:\" is not given a second one
  // here, while "D:\data" gets its first.
  if (base.back() != L'\\' && base.back() != L'/') base += L'\\';
  return narrow(base) + "VIRXANEL";
}

FolderState make_folder(const std::string& folder, std::string& reason) {
  const std::wstring path = wide(folder);
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Tested before the walk, so that nothing is created when a link stands at the folder's name.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    return FolderState::kSymbolicLink;
  // Every folder from the top down, past the drive (C:\, \\?\C:\) or the
  // share (\\server\share\); one that is there is left as it is.
  std::size_t from = 0;
  if (path.rfind(L"\\\\?\\", 0) == 0) {
    // In "\\?\C:\a\b" the drive's separator is at index 6, so the search from 7 stops after "a",
    // the first folder that can be made.
    from = path.find_first_of(L"\\/", 7);
  } else if (path.rfind(L"\\\\", 0) == 0) {
    from = path.find_first_of(L"\\/", path.find_first_of(L"\\/", 2) + 1);
    if (from != std::wstring::npos) from = path.find_first_of(L"\\/", from + 1);
  } else {
    from = path.find_first_of(L"\\/", 3);
  }
  if (from == std::wstring::npos) from = path.size();
  for (std::size_t at = from;; at = path.find_first_of(L"\\/", at + 1)) {
    const std::wstring part = path.substr(0, at);
    if (part.empty()) break;
    const DWORD there = ::GetFileAttributesW(part.c_str());
    // A plain file in the way also gives ERROR_ALREADY_EXISTS and passes here; it is caught by the
    // next level's failure or by the checks after the loop.
    if ((there == INVALID_FILE_ATTRIBUTES || (there & FILE_ATTRIBUTE_DIRECTORY) == 0) &&
        ::CreateDirectoryW(part.c_str(), nullptr) == 0 && ::GetLastError() != ERROR_ALREADY_EXISTS) {
      reason = cannot_make(narrow(part), ::GetLastError());
      return FolderState::kFailed;
    }
    if (at == std::wstring::npos) break;
  }
  // Read afresh, since the first answer dates from before the folder was made.
  attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    reason = cannot_make(folder, ::GetLastError());
    return FolderState::kFailed;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return FolderState::kSymbolicLink;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    reason = cannot_make(folder, ERROR_DIRECTORY);
    return FolderState::kFailed;
  }
  return FolderState::kReady;
}

}  // namespace vx::win32
