#include "console/model_console.h"

#include "console/clock.h"
#include "console/line_input.h"

namespace vx {

std::string ModelConsole::poll_key() {
  if (keys_.empty()) pump_keys();
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

bool ModelConsole::key_waiting() {
  if (keys_.empty()) pump_keys();
  return !keys_.empty();
}

void ModelConsole::wait_key() {
  while (!key_waiting()) wait_until(kNoDeadline, true);
}

std::string ModelConsole::read_line(std::string_view prompt) {
  screen_.print_text(std::string(prompt) + "? ", false);
  LineEditor editor(screen_);
  for (;;) {
    wait_key();
    if (editor.feed(poll_key())) return editor.text();
  }
}

void ModelConsole::play_tone(double freq_hz, double ticks) {
  const std::int64_t length = tone_ticks(ticks);
  for (;;) {
    const std::int64_t now = now_ns();
    const std::int64_t room = tones_.room_at(now);
    if (room <= now) break;
    wait_until(room, false);
  }
  tone_queued(tones_.push(freq_hz, length, now_ns()));
}

void ModelConsole::delay_seconds(double s) {
  const std::int64_t changes = delay_ticks(s);
  if (changes == 0) return;
  const std::int64_t target = tick_start_ns(tick_at(now_ns()) + changes);
  while (now_ns() < target) wait_until(target, false);
}

void ModelConsole::wait_pass() {
  const auto deadline = [this](std::int64_t n) {
    return pass_origin_ + n * kNanosPerSecond / kPassesPerSecond;
  };
  const std::int64_t now = now_ns();
  // A schedule more than a tenth of a second behind (after a long tone run
  // or a pause) starts again from now rather than rushing to catch up.
  if (deadline(passes_) < now - 100'000'000) {
    pass_origin_ = now;
    passes_ = 0;
  }
  if (passes_ == kPassesPerSecond) {  // keep the counts small
    pass_origin_ += kNanosPerSecond;
    passes_ = 0;
  }
  ++passes_;
  const std::int64_t next = deadline(passes_);
  if (now_ns() >= next || key_waiting()) return;
  // Every sleep costs a wake-up. A backend may let several passes share one
  // by sleeping on to a later pass's deadline; the passes in between then
  // find their deadlines past and run at once. A key still ends the sleep
  // at once, and the schedule itself stays where it was.
  const std::int64_t batch = passes_per_wake();
  wait_until(deadline((passes_ + batch - 1) / batch * batch), true);
}

std::int64_t ModelConsole::tick_count() { return tick_at(now_ns()); }

}  // namespace vx
