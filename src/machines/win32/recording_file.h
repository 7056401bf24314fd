#pragma once
// The files of --record and --replay on Windows, as on Linux: a recording
// is read through a bounded buffer and refused past a fixed size; a
// recording is written so that nothing at its path is created, truncated or
// replaced before the game has started. The records go first to a new file
// beside the path, which takes the path's place (MoveFileExW, one rename)
// once the game is under way, or is removed when it never starts. Each
// record is written as soon as it is given, so that a session killed
// half-way still replays up to there.

#include <string>
#include <string_view>

#include "console/recording.h"
#include "console/recording_file.h"

namespace vx::win32 {

// Reads the recording at `path` into `text`. False with a one-line `error`
// naming the file and the reason: it cannot be opened or read, it is a
// folder or a device, it holds more than kMaxRecordingBytes, or (a pipe)
// it does not end within kRecordingStreamSeconds.
bool read_recording(const std::string& path, std::string& text, std::string& error);

class RecordingFile final : public vx::RecordingFile {
 public:
  ~RecordingFile() override;

  // As vx::RecordingFile::open: refused, with a one-line `error` naming the
  // file and the reason, when `path` is a folder, is the file at `keep`
  // (the high-score file), is read-only or a file the player may not
  // write, or when no file can be made beside it. A device (NUL) or a pipe
  // is written as it is. `screen_fd`, the terminal a POSIX game is drawn
  // on, has no counterpart here: the console is written through its own
  // handle, never through a name.
  bool open(const std::string& path, const std::string& keep, std::string& error,
            int screen_fd = -1) override;
  void write(std::string_view line) override;
  bool commit(std::string& error) override;

 private:
  void* handle_ = nullptr;   // the file written, a HANDLE
  bool stream_ = false;      // a device or a pipe, written as it is
  std::string path_;         // where the recording goes
  std::wstring temp_path_;   // the new file, until it is committed
  bool committed_ = false;
};

}  // namespace vx::win32
