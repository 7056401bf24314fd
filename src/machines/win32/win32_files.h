#pragma once
// The high-score file on Windows: what the Windows machines do for
// Machine::read_file and Machine::replace_file. A symbolic link or any other
// reparse point at the file's name is never followed: every open of it says
// FILE_FLAG_OPEN_REPARSE_POINT, and nothing replaces it.
//
// A save writes the new bytes to a new file of a unique name beside the old
// one, flushes it (FlushFileBuffers), closes it and moves it over the old
// file with MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH),
// one rename: a kill at any moment leaves the old table or the new one.
// (ReplaceFileW is not used: it swaps the files in several steps, and a kill
// between them can leave no file at the name at all.) An open handle to the
// old file would block the rename, so a reading closes the file before it
// returns.

#include <string>
#include <string_view>

#include "console/machine.h"

namespace vx::win32 {

// Reads the start of the file at `path` (Machine::read_file's contract).
StoredFile read_file(const std::string& path);

// Reads the file at `path` and replaces it with what `update` works out
// from it (Machine::update_file's contract), holding the lock of its
// folder meanwhile: a mutex named after the folder's full path, which every
// copy of the game in the player's session that updates a file there waits
// for. A copy that ended while it held the lock (killed during a save)
// leaves it abandoned, and it is taken as it is (a save is one rename: the
// file is whole). A lock held for more than about a second (a copy stopped
// in a debugger) or that cannot be made is gone without: the work goes on
// unlocked, as on POSIX.
bool update_file(const std::string& path, const FileUpdate& update, std::string& reason);

// Replaces the file at `path` with `bytes` (Machine::replace_file's
// contract, less its save in place: where no new file can be made beside
// it, the save fails and the old file is left as it is). New files that
// earlier saves, killed half way, left there are removed first. A file with
// the read-only attribute is left as it is.
bool replace_file(const std::string& path, std::string_view bytes, std::string& reason);

// The full path of `path`, its separators backslashes, in capitals: two
// names of one file or folder give the same, whatever their letters' case.
std::wstring full_path(const std::wstring& path);

// The name of the lock of the saves in `folder` (a full path, as
// full_path gives it): a fixed start and a hash of the path (a mutex's name
// holds no backslash).
std::wstring folder_lock_name(const std::wstring& folder);

// The name of a save's new file beside `path`: a dot, the file's name, the
// process id, a counter and ".new"; and the process id in a file name
// `name` when it is one of those of a file called `base` (0 when not).
std::string temporary_name(const std::string& base, unsigned long pid, unsigned counter);
unsigned long saver_of(std::string_view name, const std::string& base);

}  // namespace vx::win32
