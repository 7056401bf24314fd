#pragma once
// The high-score file on disk, through the POSIX file calls.

#include <cstddef>
#include <string>

#include "scores/high_score_table.h"

namespace vx {

// Ten records never need more than this; a larger file is read only this far.
inline constexpr std::size_t kHighScoreReadLimit = 64 * 1024;

struct HighScoreFileRead {
  enum class Status { kRead, kMissing, kFailed };
  Status status = Status::kFailed;
  std::string bytes;     // at most kHighScoreReadLimit bytes
  bool cut = false;      // the file holds more than `bytes`
  std::string reason;    // why it failed, for kFailed
};

// Reads the start of the file at `path`. kMissing when nothing exists there;
// kFailed when it cannot be read or is not a regular file (a directory, a
// device, a pipe).
HighScoreFileRead read_high_score_file(const std::string& path);

// Replaces the file at `path` with `table` so that it holds either the old
// table or the new one whatever happens: the records go to a new file of a
// unique name in the same directory, which is flushed to disk and then renamed
// over `path` (a symbolic link there is replaced, not followed). A directory,
// pipe or device at `path`, or a file that cannot be read, is not replaced.
// On failure
// the new file is removed, `reason` says why, and the old file is untouched.
bool write_high_score_file(const std::string& path, const HighScoreTable& table, std::string& reason);

}  // namespace vx
