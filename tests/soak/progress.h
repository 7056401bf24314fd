#pragma once
// The soak's progress: games done of the total, landings so far and the time
// it has run, at most one report a second, and a summary at the end. On a
// terminal the report rewrites one line in place; into a file or a pipe each
// report is a plain line of its own.

#include <chrono>
#include <cstdio>
#include <string>

namespace vx {

// When reports are due and what they say; it writes nothing itself.
class ProgressPace {
 public:
  explicit ProgressPace(int total, double every_seconds = 1.0) : total_(total), every_(every_seconds) {}

  // True when a report is due at `seconds` since the start: the first one a
  // whole period in, and each later one a whole period after the last.
  bool due(double seconds) {
    if (seconds < next_) return false;
    next_ = seconds + every_;
    return true;
  }

  std::string line(int games, long landings, double seconds) const {
    char text[128];
    std::snprintf(text, sizeof text, "soak: %d/%d games, %ld landings, %.0f s", games, total_, landings, seconds);
    return text;
  }

 private:
  int total_;
  double every_;
  double next_ = every_;
};

class SoakProgress {
 public:
  SoakProgress(int total, std::FILE* out, bool rewrite_in_place)
      : pace_(total), out_(out), in_place_(rewrite_in_place), start_(std::chrono::steady_clock::now()) {}

  void update(int games, long landings) {
    const double t = seconds();
    if (!pace_.due(t)) return;
    write(pace_.line(games, landings, t), in_place_ ? "\r" : "", in_place_ ? "" : "\n");
    open_line_ = in_place_;
  }

  // The last line: what was played and how long it took, with `extra` after it.
  void finish(int games, long landings, const std::string& extra) {
    const std::string summary = pace_.line(games, landings, seconds()) + extra;
    // "\033[K" clears what is left of a longer progress line.
    write(summary, open_line_ ? "\r\033[K" : "", "\n");
    open_line_ = false;
  }

 private:
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  void write(const std::string& text, const char* before, const char* after) {
    std::fprintf(out_, "%s%s%s", before, text.c_str(), after);
    std::fflush(out_);
  }

  ProgressPace pace_;
  std::FILE* out_;
  bool in_place_;
  bool open_line_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace vx
