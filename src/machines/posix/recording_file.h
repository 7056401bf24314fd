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

#include <string>
#include <string_view>

#include "console/recording.h"
#include "console/recording_file.h"

namespace vx::posix {

// Reads the recording at `path` into `text`. False with a one-line `error`
// naming the file and the reason: it cannot be opened or read, it is a
// directory, it holds more than kMaxRecordingBytes, or (a pipe, a device)
// it does not end within kRecordingStreamSeconds.
bool read_recording(const std::string& path, std::string& text, std::string& error);

class RecordingFile final : public vx::RecordingFile {
 public:
  ~RecordingFile() override;

  // As vx::RecordingFile::open: refused, with a one-line `error` naming the
  // file and the reason, when `path` is a directory, is the file at `keep`
  // (the high-score file), is the terminal at `terminal_fd` (the one the
  // game is shown on; -1 for none) or the controlling terminal when that is
  // the same one, is a file the player may not write, or when no file can
  // be written there. A pipe or another device is written as it is. The new
  // files that runs killed half way left in the folder are removed first
  // (posix/folder.h).
  bool open(const std::string& path, const std::string& keep, std::string& error,
            int terminal_fd = -1) override;
  void write(std::string_view line) override;
  bool commit(std::string& error) override;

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
};

}  // namespace vx::posix
