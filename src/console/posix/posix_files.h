#pragma once
// The high-score file on a POSIX file system: what the terminal and the
// window machines do for Machine::read_file and Machine::replace_file.

#include <string>
#include <string_view>

#include "console/machine.h"

namespace vx::posix {

// Reads the start of the file at `path` (Machine::read_file's contract).
// Non-blocking, so that a pipe of that name cannot hang the start-up.
StoredFile read_file(const std::string& path);

// Replaces the file at `path` with `bytes` (Machine::replace_file's contract).
// The new bytes go to a new file of a unique name in the same directory,
// which is flushed to disk and renamed over `path` (a symbolic link there is
// replaced, not followed); it takes the old file's permission bits, and its
// group where the player may set it. When no new file can be made there (a
// folder the player cannot write), a regular file at `path` that the player
// can write is rewritten in place instead: truncated, written and flushed.
bool replace_file(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace vx::posix
