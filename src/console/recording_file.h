#pragma once
// The file of --record, as every system writes it (posix/recording_file.h,
// win32/recording_file.h): made ready without touching anything at its
// path, written a record at a time as the records come, and put in the
// place of what stood at the path only once the game has started. The
// picture of --export goes to its file the same way.

#include <string>
#include <string_view>

namespace vx {

// How long a pipe or a device may take to come to its end, as a recording
// is read from it.
inline constexpr int kRecordingStreamSeconds = 2;

class RecordingFile {
 public:
  RecordingFile() = default;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;
  // A new file that was never committed is removed.
  virtual ~RecordingFile() = default;

  // Makes ready to record into `path`, touching nothing there yet. Refused,
  // with a one-line `error` naming the file and the reason, when `path` is
  // a folder, is the file at `keep` (the high-score file), is a file the
  // player may not write, or when no file can be written there; a POSIX
  // system refuses `screen_fd` too, the terminal the game is drawn on (-1:
  // none). A pipe or a device is written as it is.
  virtual bool open(const std::string& path, const std::string& keep, std::string& error,
                    int screen_fd = -1) = 0;

  // Writes `line` at once. The first failure (a full disk, a device that
  // takes nothing) is kept in failure(), and nothing more is written.
  virtual void write(std::string_view line) = 0;

  // The game has started: the records take the place of what was at the
  // path. False with a one-line `error` when that cannot be done.
  virtual bool commit(std::string& error) = 0;

  // Why the recording could not be written whole; empty while it could.
  const std::string& failure() const { return failure_; }

 protected:
  std::string failure_;
};

}  // namespace vx
