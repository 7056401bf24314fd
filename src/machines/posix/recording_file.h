#pragma once
// The files of --record and --replay on a POSIX file system.
//
// A recording is read through a bounded buffer and refused past a fixed
// size, so that no file, pipe or device can make the program read without
// end. A recording is written so that nothing at its path is created,
// truncated or replaced before the game has started: the records go first
// to a new file beside the path, which takes the path's place (one rename)
// once the game is under way, or is removed when it never starts. Each
// record is written as soon as it is given, so that a session killed
// half-way still replays up to there.

#include <cstddef>
#include <string>
#include <string_view>

#include "console/recording.h"

namespace vx::posix {

// How long a pipe or a device may take to come to its end.
inline constexpr int kRecordingStreamSeconds = 2;

// Reads the recording at `path` into `text`. False with a one-line `error`
// naming the file and the reason: it cannot be opened or read, it is a
// directory, it holds more than kMaxRecordingBytes, or (a pipe, a device)
// it does not end within kRecordingStreamSeconds.
bool read_recording(const std::string& path, std::string& text, std::string& error);

class RecordingFile {
 public:
  RecordingFile() = default;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;
  // A new file that was never committed is removed.
  ~RecordingFile();

  // Makes ready to record into `path`, touching nothing there yet. Refused,
  // with a one-line `error` naming the file and the reason, when `path` is
  // a directory, is the file at `keep` (the high-score file), is the
  // terminal at `terminal_fd` (the one the game is shown on; -1 for none)
  // or the controlling terminal when that is the same one, is a file the
  // player may not write, or when no file can be written there. A pipe or
  // another device is written as it is. The new files that runs killed half
  // way left in the folder are removed first (posix/folder.h).
  bool open(const std::string& path, const std::string& keep, std::string& error, int terminal_fd = -1);

  // Writes `line` at once. The first failure (a full disk, a device that
  // takes nothing) is kept in failure(), and nothing more is written.
  void write(std::string_view line);

  // The game has started: the records take the place of what was at the
  // path. False with a one-line `error` when that cannot be done.
  bool commit(std::string& error);

  // Why the recording could not be written whole; empty while it could.
  const std::string& failure() const { return failure_; }

 private:
  enum class Mode {
    kClosed,
    kNewFile,  // a new file beside the path, renamed over it on commit
    kInPlace,  // a file the player may write in a folder the player may not:
               // the records wait in memory and replace it on commit
    kStream,   // a pipe or a device, written as it is
  };
  bool write_now(std::string_view bytes);

  Mode mode_ = Mode::kClosed;
  int fd_ = -1;
  std::string path_;       // where the recording goes
  std::string temp_path_;  // the new file, until it is committed
  std::string waiting_;    // the records held back, in place
  bool committed_ = false;
  std::string failure_;
};

}  // namespace vx::posix
