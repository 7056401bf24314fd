#pragma once
// The log of a window's latencies, for the benchmarks: the time of every key
// event and of every frame presented, one "key NS" or "present NS" line
// each (NS on the monotonic clock), into the file that VX_WINDOW_LATENCY_LOG
// names. Each line goes out at once: a key that changes nothing presents no
// frame after it. Without a file it writes nothing.

#include <cstdint>
#include <cstdio>

namespace vx::window {

class LatencyLog {
 public:
  LatencyLog() = default;
  ~LatencyLog() { close(); }
  LatencyLog(const LatencyLog&) = delete;
  LatencyLog& operator=(const LatencyLog&) = delete;

  // Writes into `file` from now on, and closes it in the end (nullptr:
  // nothing is written). The window opens it, as its system names files.
  void start(std::FILE* file);
  void close();

  void key(std::int64_t ns) { line("key", ns); }
  void present(std::int64_t ns) { line("present", ns); }

 private:
  void line(const char* what, std::int64_t ns);

  std::FILE* file_ = nullptr;
};

}  // namespace vx::window
