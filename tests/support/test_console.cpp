#include "test_console.h"

#include <algorithm>

#include "console/clock.h"
#include "console/cp437.h"

namespace vx {

TestConsole::TestConsole(std::uint64_t seed) : seed_(seed) { random_.seed_with(seed); }

TestConsole& TestConsole::add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

TestConsole& TestConsole::type(std::string_view keys) {
  for (char c : keys) add({Trigger::kNow, 0, {}, std::string(1, c)});
  return *this;
}
TestConsole& TestConsole::press(std::string key) { return add({Trigger::kNow, 0, {}, std::move(key)}); }
TestConsole& TestConsole::at_tick(std::int64_t tick, std::string key) {
  return add({Trigger::kTick, tick, {}, std::move(key)});
}
TestConsole& TestConsole::when_shown(std::string text, std::string key) {
  return add({Trigger::kShown, 0, std::move(text), std::move(key)});
}
TestConsole& TestConsole::when_waiting(std::string key) {
  return add({Trigger::kWaiting, 0, {}, std::move(key)});
}

// Releases every step, in order, whose trigger holds now; true when any did.
bool TestConsole::release_ready(bool waiting_for_key) {
  bool released = false;
  while (next_step_ < steps_.size()) {
    const Step& s = steps_[next_step_];
    bool ready = false;
    switch (s.trigger) {
      case Trigger::kNow: ready = true; break;
      case Trigger::kTick: ready = tick_at(now_) >= s.tick; break;
      case Trigger::kShown:
        if (checked_version_ != screen_.version()) {
          checked_version_ = screen_.version();
          ready = shows(s.text);
        }
        break;
      case Trigger::kWaiting: ready = waiting_for_key && keys_.empty(); break;
    }
    if (!ready) break;
    keys_.push_back(s.key);
    ++next_step_;
    checked_version_ = ~0ULL;
    released = true;
    waiting_for_key = false;
  }
  return released;
}

void TestConsole::pump_keys() {
  if (autopilot) autopilot(*this);
  release_ready(false);
}

void TestConsole::advance_to(std::int64_t t) {
  if (t > now_) now_ = t;
  if (now_ > limit_ns_) throw TimeLimit("virtual time limit reached at tick " + std::to_string(tick()));
}

void TestConsole::wait_until(std::int64_t deadline, bool wake_on_key) {
  pump_keys();
  if (wake_on_key && !keys_.empty()) return;
  if (wake_on_key && deadline == kNoDeadline && release_ready(true)) return;
  if (wake_on_key && next_step_ < steps_.size() && steps_[next_step_].trigger == Trigger::kTick) {
    const std::int64_t at = tick_start_ns(steps_[next_step_].tick);
    if (at < deadline) {
      advance_to(at);
      pump_keys();
      return;
    }
  }
  if (deadline == kNoDeadline) {
    if (autopilot) {
      // Give the autopilot a moment of virtual time to answer.
      advance_to(now_ + kPassNanos);
      return;
    }
    throw Stalled("the program waits for a key that the script never sends\n" + dump());
  }
  advance_to(deadline);
}

void TestConsole::tone_queued(const Tone& tone) {
  if (!record_tones_) return;
  recorded_.push_back({tone.freq_hz, tone.ticks, tick_at(tone.start_ns), tick_at(now_)});
}

void TestConsole::hold_frame() {
  ++held_frames_;
  if (on_hold_frame) on_hold_frame(screen_);
}

void TestConsole::script_random(std::vector<double> values) {
  scripted_random_ = std::move(values);
  next_random_ = 0;
}

double TestConsole::random_unit() {
  ++draws_;
  if (next_random_ < scripted_random_.size()) return scripted_random_[next_random_++];
  return random_.unit();
}

void TestConsole::seed_random() {
  if (seedings_++ == 0) draws_before_seeding_ = draws_;
  random_.seed_with(seed_);
}

std::string TestConsole::text_at(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c <= Screen::kCols; ++c) out += static_cast<char>(cell(row, c).ch);
  return out;
}

bool TestConsole::shows(std::string_view text) const {
  for (int r = 1; r <= Screen::kRows; ++r)
    if (screen_.row_text(r).find(text) != std::string::npos) return true;
  return false;
}

std::string TestConsole::dump() const {
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    std::string line = cp437_to_utf8(screen_.row_text(r));
    out += (r < 10 ? " " : "") + std::to_string(r) + "|" + line + "|\n";
  }
  return out;
}

}  // namespace vx
