/*
 * Keeps one terminal line up to date through a write function and a clock, both handed in. An
 * update passes a chain of early returns before it writes, and the text last written is kept both
 * to spot a repeat and to know how much to blank out.
 */
#include "machines/export/progress_line.h"

#include <algorithm>
#include <cstdio>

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

std::string ProgressLine::text(std::int64_t done_ns, std::int64_t total_ns) {
  const double part = total_ns <= 0 ? 1.0 : static_cast<double>(done_ns) / static_cast<double>(total_ns);
  // The cast drops the fraction, so 999 of 1000 reads 99 and only finished work reads 100.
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
  // A repeat leaves the time of the last write alone, so the next change need not wait.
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
  // A line of 40 characters takes 42 bytes: a return, 40 spaces over it, and a return to column 0.
  std::string blank(on_view_.size() + 2, ' ');
  blank.front() = '\r';
  blank.back() = '\r';
  write_(blank);
  on_view_.clear();
}

}  // namespace vx::exporter
