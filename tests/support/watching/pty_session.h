#pragma once
// The real program in a pseudo-terminal of our own: started with forkpty in a
// window of a given size (or, in its place, a function of the caller's run
// in the child, whose terminal it is), every byte it writes read and
// time-stamped, keys written to it, and its screen followed by a VtScreen.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vt_screen.h"

namespace vx::testing {

class PtySession {
 public:
  struct Options {
    std::string program;
    std::string directory;  // the child's working directory
    int rows = 25;
    int cols = 80;
    std::vector<std::pair<std::string, std::string>> env;  // set in the child
    // Run in the child instead of `program`; what it returns is the child's
    // exit status.
    std::function<int()> child;
  };

  // A burst: output that arrived with no gap of more than the burst gap.
  struct Burst {
    std::int64_t first_ns = 0;
    std::int64_t last_ns = 0;
    std::size_t bytes = 0;
    std::size_t changed_cells = 0;
    std::size_t changed_cell_bytes = 0;
  };

  explicit PtySession(const Options& options);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  pid_t pid() const { return pid_; }
  int master() const { return master_; }
  std::int64_t spawn_ns() const { return spawn_ns_; }
  std::int64_t first_output_ns() const { return first_output_ns_; }
  std::size_t total_bytes() const { return total_bytes_; }
  const VtScreen& screen() const { return screen_; }
  VtScreen& screen() { return screen_; }
  const std::vector<Burst>& bursts() const { return bursts_; }
  void clear_bursts() { bursts_.clear(); }
  bool exited() const { return exited_; }
  int exit_status() const { return status_; }  // as waitpid gives it

  // Called with the time of every chunk read and the screen after it.
  std::function<void(std::int64_t, std::string_view)> on_chunk;

  void send(std::string_view bytes);
  // The terminal's window takes a new size (the child is told, as a
  // terminal emulator's resize tells it).
  void resize(int rows, int cols);
  // Read whatever arrives within `ms` milliseconds (returns at the deadline).
  void pump_for(int ms);
  // Read until the screen shows the UTF-8 text; false after `ms`.
  bool wait_for_text(std::string_view text, int ms);
  // Read until `done()` holds; false after `ms`.
  bool wait_until(const std::function<bool()>& done, int ms);
  // Read until the child has exited; false after `ms`.
  bool wait_exit(int ms);

  // CPU time of the child's threads so far (or of its main thread only),
  // in nanoseconds.
  std::int64_t cpu_ns(bool main_thread_only = false) const;
  // Peak resident memory of the child so far (VmHWM), in KiB.
  long peak_rss_kib() const;

  // The context switches of one thread so far, voluntary and not: each time
  // the thread left the processor, so each time it was woken again.
  struct ThreadSwitches {
    pid_t tid = 0;
    std::string name;  // the thread's comm
    long long switches = 0;
  };
  // Every thread of the child as it is now; the main thread's tid is pid().
  std::vector<ThreadSwitches> context_switches() const;

 private:
  void read_ready(int timeout_ms);
  void close_burst();
  void reap(bool block);

  pid_t pid_ = -1;
  int master_ = -1;
  std::int64_t spawn_ns_ = 0;
  std::int64_t first_output_ns_ = 0;
  std::size_t total_bytes_ = 0;
  VtScreen screen_;
  std::vector<Burst> bursts_;
  bool in_burst_ = false;
  Burst burst_;
  std::vector<VtCell> burst_before_;
  int burst_row_ = 1, burst_col_ = 1;
  std::uint32_t burst_attr_ = 0;
  bool exited_ = false;
  int status_ = 0;
};

// Milliseconds of silence that end a burst of output.
inline constexpr int kBurstGapMs = 3;

}  // namespace vx::testing
