#pragma once
// The high-score file on a POSIX file system: what the terminal and the
// window machines do for Machine::read_file and Machine::replace_file. A
// symbolic link at the file's name is never followed: every open of it says
// O_NOFOLLOW, and nothing replaces the link.

#include <string>
#include <string_view>

#include "console/machine.h"

namespace vx::posix {

// Each of these works in the folder of `path` through one descriptor of it
// (folder.h): in the folder held since start-up, for the game's own folder
// among the player's data, once its name is found to still lead there.

// Reads the start of the file at `path` (Machine::read_file's contract).
// Non-blocking, so that a pipe of that name cannot hang the start-up. A save
// in place that was interrupted is finished or undone first
// (in_place_save.h).
StoredFile read_file(const std::string& path);

// Replaces the file at `path` with `bytes` (Machine::replace_file's contract).
// The new bytes go to a new file of a unique name in the same directory,
// which is flushed to disk and renamed over `path`; it takes the old file's
// permission bits, and its owner and group where the player may set them.
// New files that earlier saves, killed half way, left there are removed
// first. When no new file can be made there (a folder the player cannot
// write), the regular file at `path` is rewritten in place instead, through
// a journal kept in the file itself (in_place_save.h). Either way a file
// that the player may not read or write, or that has no write bit (for root
// too), is left as it is.
bool replace_file(const std::string& path, std::string_view bytes, std::string& reason);

// Reads the file at `path` and replaces it with what `update` works out
// from it (Machine::update_file's contract), holding an exclusive flock of
// its folder meanwhile, which every copy of the game that updates a file
// there waits for. A folder that cannot be locked (one the player may not
// list, a file system without flock, a copy of the game stopped while it
// holds the lock) is worked in unlocked after the wait.
bool update_file(const std::string& path, const FileUpdate& update, std::string& reason);

}  // namespace vx::posix
