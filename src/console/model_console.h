#pragma once
// The part of a Console that is the same on every machine: the screen model,
// the key queue, line input, the tone queue, the clock rules and the random
// generator. A backend supplies only time, waiting, key arrival and sound.

#include <cstdint>
#include <deque>
#include <limits>
#include <string>

#include "console/console.h"
#include "console/random.h"
#include "console/screen.h"
#include "console/tone_queue.h"

namespace vx {

class ModelConsole : public Console {
 public:
  static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();
  // One pass of the control loop (rounded down; the schedule itself counts
  // passes exactly, 600 to the second).
  static constexpr std::int64_t kPassesPerSecond = 600;
  static constexpr std::int64_t kPassNanos = 1'000'000'000 / kPassesPerSecond;

  void set_text_mode() override {}
  void clear_screen() override { screen_.clear(); }
  void set_color(int fg, int bg) override { screen_.set_color(fg, bg); }
  void set_foreground(int fg) override { screen_.set_foreground(fg); }
  void set_background(int bg) override { screen_.set_background(bg); }
  void locate(int row, int col) override { screen_.locate(row, col); }
  void print_text(std::string_view s, bool end_line) override { screen_.print_text(s, end_line); }
  void print_number(std::int64_t x, bool end_line) override { screen_.print_number(x, end_line); }

  std::string poll_key() override;
  bool key_waiting() override;
  std::string read_line(std::string_view prompt) override;
  void play_tone(double freq_hz, double ticks) override;
  void delay_seconds(double s) override;
  double random_unit() override { return random_.unit(); }
  void seed_random() override { random_.seed_with(clock_seed()); }
  void wait_pass() override;
  void wait_key() override;
  void hold_frame() override {}
  std::int64_t tick_count() override;

  const Screen& screen() const { return screen_; }

 protected:
  // Nanoseconds since start-up, never going back.
  virtual std::int64_t now_ns() = 0;
  // Wait until `deadline` (kNoDeadline: without end). With `wake_on_key`,
  // return as soon as a key is pending. Keys that arrive go into keys_.
  virtual void wait_until(std::int64_t deadline, bool wake_on_key) = 0;
  // Move keys that have already arrived into keys_, without waiting.
  virtual void pump_keys() = 0;
  // A tone has been queued; it sounds from tone.start_ns to tone.end_ns.
  virtual void tone_queued(const Tone& tone) = 0;
  // A seed for seed_random().
  virtual std::uint64_t clock_seed() = 0;
  // How many control passes may share one sleep (a divisor of 600).
  virtual int passes_per_wake() const { return 1; }

  Screen screen_;
  std::deque<std::string> keys_;
  ToneQueue tones_;
  Random random_;

 private:
  // The pass schedule: deadline n lies n/600 s after pass_origin_.
  std::int64_t pass_origin_ = 0;
  std::int64_t passes_ = 0;
};

}  // namespace vx
