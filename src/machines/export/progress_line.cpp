#include "machines/export/progress_line.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include <unistd.h>

namespace vx::exporter {

namespace {

// Tenths of a second, rounded down: "12.3".
std::string tenths(std::int64_t ns) {
  const std::int64_t t = ns / 100'000'000;
  return std::to_string(t / 10) + "." + std::to_string(t % 10);
}

}  // namespace

ProgressLine::ProgressLine(bool shown, Write write, Clock clock)
    : shown_(shown), write_(std::move(write)), clock_(std::move(clock)), started_(clock_()) {}

ProgressLine ProgressLine::on_standard_error() {
  const auto write = [](std::string_view bytes) {
    // A line that cannot be shown is not worth failing the export for.
    while (!bytes.empty()) {
      const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  };
  const auto clock = [] {
    return static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
  };
  return ProgressLine(isatty(STDERR_FILENO) == 1, write, clock);
}

std::string ProgressLine::text(std::int64_t done_ns, std::int64_t total_ns) {
  const double part = total_ns <= 0 ? 1.0 : static_cast<double>(done_ns) / static_cast<double>(total_ns);
  const int percent = static_cast<int>(std::clamp(part, 0.0, 1.0) * 100.0);
  return "virxanel: exporting, " + std::to_string(percent) + " % (" + tenths(done_ns) +
         " s of " + tenths(total_ns) + " s)";
}

void ProgressLine::update(std::int64_t done_ns, std::int64_t total_ns) {
  if (!shown_) return;
  const std::int64_t now = clock_();
  if (now - started_ <= kAfterNanos) return;
  if (!on_view_.empty() && now - written_at_ < kEveryNanos) return;
  std::string line = text(done_ns, total_ns);
  if (line == on_view_) return;
  // The work only goes forward, so no line is shorter than the one before
  // it: each covers the last whole.
  std::string out(1, '\r');
  out += line;
  write_(out);
  written_at_ = now;
  on_view_ = std::move(line);
}

void ProgressLine::clear() {
  if (on_view_.empty()) return;
  std::string blank(on_view_.size() + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  write_(blank);
  on_view_.clear();
}

}  // namespace vx::exporter
