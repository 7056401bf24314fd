#pragma once
// The sound captured by SDL's disk driver, whole across the rests of the
// output. That driver (for tests and measurements) writes what would be heard
// to a file, SDL_DISKAUDIOFILE or "sdlaudio.raw", which it opens afresh and
// empties each time the output opens: as the output rests between bursts of
// tones, the file would keep only the last burst. So the file is opened once,
// here, and SDL writes into a pipe instead, which a thread copies into the
// file. That thread sleeps in its read while the output rests.

#include <string>
#include <thread>

namespace vx {

class DiskCapture {
 public:
  DiskCapture() = default;
  DiskCapture(const DiskCapture&) = delete;
  DiskCapture& operator=(const DiskCapture&) = delete;
  ~DiskCapture() { finish(); }

  // When SDL_AUDIODRIVER names the disk driver: makes the pipe and points
  // SDL_DISKAUDIOFILE at it. Call it before any thread that reads the
  // environment is started. False when the disk driver is not named or the
  // pipe cannot be reached by a name (SDL then writes the file itself).
  bool prepare();
  bool prepared() const { return write_fd_ >= 0; }

  // Opens the file (emptied, as SDL would) and starts copying into it, once;
  // later calls only tell whether that succeeded. It waits as long as the
  // open does (a FIFO without a reader).
  bool start();

  // Once SDL has closed the output: copies what is left and closes the file.
  void finish();

 private:
  void copy();

  std::string path_;
  int read_fd_ = -1;
  int write_fd_ = -1;
  int file_fd_ = -1;
  bool started_ = false;
  std::thread copier_;
};

}  // namespace vx
