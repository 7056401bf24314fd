#include "console/console.h"

#include <algorithm>

#include "console/clock.h"
#include "console/line_editor.h"

namespace vx {

Console::Console(Machine& machine, KeySource* keys)
    : machine_(machine), source_(keys != nullptr ? *keys : live_) {}

// --- showing: the one loop of every wait ---

void Console::present(std::int64_t now, bool held) {
  const FrameContent content = pacer_.content(screen_, now, machine_.draws_blink());
  machine_.present(View{screen_, cursor_of(screen_), blink_phase_at(now), held});
  if (held) {
    pacer_.hold(now, content);
  } else {
    pacer_.presented(now, content);
  }
}

void Console::sleep(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) {
  for (;;) {
    const std::int64_t now = machine_.now_ns();
    FramePacer::Decision due = pacer_.at(now, pacer_.content(screen_, now, machine_.draws_blink()), machine_.picture_lost());
    if (due.present) {
      present(now, false);
      due = pacer_.at(now, pacer_.content(screen_, now, machine_.draws_blink()), false);
    }
    if (wake_on_key && !keys.empty()) break;
    if (now >= deadline) break;
    machine_.sleep_until(std::min(deadline, due.next), wake_on_key, keys);
  }
  pacer_.wait_ended();
}

// --- the door ---

std::int64_t Console::pass_deadline(std::int64_t n) const {
  return pass_origin_ + n * kNanosPerSecond / kPassesPerSecond;
}

void Console::LiveKeys::take(const DoorWait&, int, Sleeper& sleeper, KeyQueue& keys) { sleeper.look(keys); }

int Console::LiveKeys::sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
                             KeyQueue& keys) {
  sleeper.sleep(deadline, wake_on_key, keys);
  return keys.empty() ? 0 : wait.pass_at(sleeper.now());
}

void Console::admit(std::string key, int pass) {
  // The queue holds what a keyboard buffer holds; a key beyond that is
  // dropped, unseen by the game and by the journal.
  if (keys_.full()) return;
  if (journal_ != nullptr) journal_->took({waits_, pass, machine_.now_ns(), key});
  keys_.push_back(std::move(key));
}

void Console::admit_all(KeyQueue& keys, int pass) {
  while (!keys.empty()) admit(keys.take_front(), pass);
}

void Console::admit_arrived(int pass) {
  admit_all(arrived_, pass);
  KeyQueue& fresh = incoming();
  source_.take(wait_, pass, waiting_, fresh);
  admit_all(fresh, pass);
}

void Console::begin_wait(int first, int last) {
  ++waits_;
  wait_ = DoorWait{waits_, first, last, pass_origin_, passes_};
  admit_arrived(first);
}

void Console::sleep_for_time(std::int64_t deadline) { source_.sleep(wait_, deadline, false, waiting_, arrived_meanwhile()); }

// --- keys ---

std::string Console::poll_key() {
  begin_wait(0, 0);
  if (keys_.empty()) return {};
  return keys_.take_front();
}

bool Console::key_waiting() {
  begin_wait(0, 0);
  return !keys_.empty();
}

void Console::wait_key() {
  begin_wait(0, 0);
  while (keys_.empty()) {
    KeyQueue& came = incoming();
    const int pass = source_.sleep(wait_, kNoDeadline, true, waiting_, came);
    admit_all(came, pass);
  }
}

int Console::wait_passes(int passes) {
  passes = std::max(passes, 1);
  const std::int64_t now = machine_.now_ns();
  // A schedule more than a tenth of a second behind (after a long tone run
  // or a pause) starts again from now rather than rushing to catch up.
  if (pass_deadline(passes_) < now - 100'000'000) {
    pass_origin_ = now;
    passes_ = 0;
  }
  while (passes_ >= kPassesPerSecond) {  // keep the counts small
    pass_origin_ += kNanosPerSecond;
    passes_ -= kPassesPerSecond;
  }
  const std::int64_t start = passes_;
  const auto finish = [&](int ran) {
    passes_ = start + ran;
    passes_run_ += ran;
    return ran;
  };
  // Keys that came by the first pass, or are still pending from before, end
  // it at once.
  begin_wait(1, passes);
  if (!keys_.empty()) return finish(1);
  // No key: one sleep covers every pass up to the last, and a key ends it at
  // once, counted in the pass during which it came.
  KeyQueue& came = incoming();
  const int pass = source_.sleep(wait_, wait_.end_of(passes), true, waiting_, came);
  if (came.empty()) return finish(passes);
  admit_all(came, pass);
  return finish(pass);
}

std::string Console::read_line(std::string_view prompt) {
  screen_.print_text(std::string(prompt) + "? ", false);
  screen_.show_cursor(true);
  LineEditor editor(screen_);
  for (;;) {
    wait_key();
    if (editor.feed(poll_key())) break;
  }
  screen_.show_cursor(false);
  return editor.text();
}

// --- sound and time ---

void Console::play_tone(double freq_hz, double ticks) {
  const std::int64_t length = tone_ticks(ticks);
  for (;;) {
    const std::int64_t now = machine_.now_ns();
    const std::int64_t room = tones_.room_at(now);
    if (room <= now) break;
    sleep_for_time(room);
  }
  machine_.sound(tones_.push(freq_hz, length, machine_.now_ns()));
}

void Console::delay_seconds(double s) {
  const std::int64_t changes = delay_ticks(s);
  if (changes == 0) return;
  const std::int64_t target = tick_start_ns(tick_at(machine_.now_ns()) + changes);
  while (machine_.now_ns() < target) sleep_for_time(target);
}

std::int64_t Console::tick_count() { return tick_at(machine_.now_ns()); }

void Console::seed_random() {
  if (seedings_++ == 0) draws_before_seeding_ = draws_;
  random_.seed_with(machine_.seed());
}

}  // namespace vx
