#pragma once
// How far a long export has come, on one line of a terminal rewritten in
// place (a carriage return, then the line again): shown only once the work
// has taken more than a second, rewritten at most ten times a second, and
// cleared when the work ends, so that what comes after starts on a clean
// line. Where no one watches (standard error is not a terminal) it shows
// nothing at all.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace vx::exporter {

class ProgressLine {
 public:
  static constexpr std::int64_t kAfterNanos = 1'000'000'000;
  static constexpr std::int64_t kEveryNanos = 100'000'000;

  using Write = std::function<void(std::string_view bytes)>;
  using Clock = std::function<std::int64_t()>;  // the wall time, in nanoseconds

  // Shows the line through `write` when `shown`; the work starts now, by
  // `clock`. Each system's entry makes it on standard error, shown when
  // that is a terminal (a console), by the system's steady clock.
  ProgressLine(bool shown, Write write, Clock clock);

  ~ProgressLine() { clear(); }
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // The work has come to `done_ns` of `total_ns` (nanoseconds of the
  // replay, not of the wall).
  void update(std::int64_t done_ns, std::int64_t total_ns);
  // Takes the line off the screen, if one is on it.
  void clear();

  // The text of the line at `done_ns` of `total_ns`.
  static std::string text(std::int64_t done_ns, std::int64_t total_ns);

 private:
  bool shown_;
  Write write_;
  Clock clock_;
  std::int64_t started_;
  std::int64_t written_at_ = 0;
  std::string on_view_;  // the line on the screen, empty when none is
};

}  // namespace vx::exporter
