#pragma once
// The Console in memory, for every test of the game.
//
// Time is virtual: it jumps ahead whenever the program waits (a control
// pass, a full tone queue, a delay, a wait for a key), so a ten-second
// animation costs microseconds. Keys come from a script of steps taken in
// order; each step becomes pending when its trigger holds. A program that
// waits for a key that the script will never send throws Stalled with a dump
// of the screen instead of hanging.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/model_console.h"

namespace vx {

class TestConsole : public ModelConsole {
 public:
  struct RecordedTone {
    double freq_hz;
    std::int64_t ticks;       // whole ticks it sounds
    std::int64_t start_tick;  // tick at which it starts sounding
    std::int64_t queued_tick; // tick at which play_tone queued it
  };

  // The program waits for a key that the script never sends.
  struct Stalled : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // Virtual time passed the limit set with stop_at_tick.
  struct TimeLimit : std::runtime_error {
    using std::runtime_error::runtime_error;
  };

  explicit TestConsole(std::uint64_t seed = 1);

  // --- the key script (steps fire in the order they were added) ---
  TestConsole& type(std::string_view keys);                 // each byte one key, pending at once
  TestConsole& press(std::string key);                      // one key, pending at once
  TestConsole& at_tick(std::int64_t tick, std::string key);  // pending from that tick on
  TestConsole& when_shown(std::string text, std::string key);  // once the screen shows text
  TestConsole& when_waiting(std::string key);  // once the program sleeps until a key comes
  bool script_done() const { return next_step_ == steps_.size(); }

  // Make a key pending now, outside the script (for autopilots).
  void push_key(std::string key) { keys_.push_back(std::move(key)); }
  // Called at every poll and wait; may push keys or throw to stop the run.
  std::function<void(TestConsole&)> autopilot;

  // Stop the run (throw TimeLimit) once virtual time passes this tick.
  void stop_at_tick(std::int64_t tick) { limit_ns_ = tick_start_ns(tick); }

  // Random numbers: scripted values come first, then the seeded generator.
  void script_random(std::vector<double> values);
  double random_unit() override;
  void seed_random() override;  // reseeds with the constructor's seed
  std::int64_t random_draws() const { return draws_; }
  // How often seed_random() was called, and how many numbers had been drawn
  // before its first call: the generator is seeded at construction too, so
  // only these tell whether the program seeds it, and before using it.
  int seedings() const { return seedings_; }
  std::int64_t draws_before_seeding() const { return draws_before_seeding_; }

  // --- what happened ---
  const std::vector<RecordedTone>& tones() const { return recorded_; }
  void clear_tones() { recorded_.clear(); }
  void record_tones(bool on) { record_tones_ = on; }
  std::int64_t now() const { return now_; }
  std::int64_t tick() const { return tick_at(now_); }
  std::int64_t held_frames() const { return held_frames_; }
  // Called with the screen at every hold_frame().
  std::function<void(const Screen&)> on_hold_frame;
  void hold_frame() override;

  // --- looking at the screen ---
  const Cell& cell(int row, int col) const { return screen_.cell(row, col); }
  std::string text_at(int row, int col, int length) const;  // CP437 bytes
  std::string row_text(int row) const { return screen_.row_text(row); }
  bool shows(std::string_view text) const;
  std::string dump() const;  // 25 numbered lines in UTF-8
  Screen& mutable_screen() { return screen_; }

 protected:
  std::int64_t now_ns() override { return now_; }
  void wait_until(std::int64_t deadline, bool wake_on_key) override;
  void pump_keys() override;
  void tone_queued(const Tone& tone) override;
  std::uint64_t clock_seed() override { return seed_; }

 private:
  enum class Trigger { kNow, kTick, kShown, kWaiting };
  struct Step {
    Trigger trigger;
    std::int64_t tick = 0;
    std::string text;
    std::string key;
  };
  TestConsole& add(Step step);
  bool release_ready(bool waiting_for_key);
  void advance_to(std::int64_t t);

  std::uint64_t seed_;
  std::int64_t now_ = 0;
  std::int64_t limit_ns_ = kNoDeadline;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  std::uint64_t checked_version_ = ~0ULL;
  std::vector<double> scripted_random_;
  std::size_t next_random_ = 0;
  std::int64_t draws_ = 0;
  int seedings_ = 0;
  std::int64_t draws_before_seeding_ = 0;
  std::vector<RecordedTone> recorded_;
  bool record_tones_ = true;
  std::int64_t held_frames_ = 0;
};

}  // namespace vx
