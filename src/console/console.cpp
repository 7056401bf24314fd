#include "console/console.h"

#include <algorithm>

#include "console/clock.h"
#include "console/line_input.h"

namespace vx {

// --- the door ---

void Console::admit(std::string key, int pass) {
  // The queue holds what a keyboard buffer holds; a key beyond that is
  // dropped, unseen by the game and by the journal.
  if (keys_.full()) return;
  if (journal_ != nullptr) journal_->took({waits_, pass, machine_.now_ns(), key});
  keys_.push_back(std::move(key));
}

void Console::check_machine_keys(KeyQueue& arrived) {
  if (replaying_ && !arrived.empty()) throw ReplayStopped();
}

void Console::replay_wait_until(std::int64_t deadline) {
  while (machine_.now_ns() < deadline) {
    KeyQueue& real = incoming();
    machine_.wait(deadline, true, screen_, real);
    check_machine_keys(real);
  }
}

bool Console::recorded_key_due(int pass) const {
  if (next_replayed_ == replayed_.size()) return false;
  const TakenKey& k = replayed_[next_replayed_];
  if (k.wait > waits_) return false;
  return k.wait < waits_ || recorded_pass(k) <= pass;
}

int Console::recorded_pass(const TakenKey& key) const {
  // A key comes at the first wait at or after its own, and within a wait no
  // sooner than its first pass or later than its last: a recording that
  // says otherwise still replays to its end.
  if (key.wait < waits_) return wait_first_pass_;
  return std::clamp(key.pass, wait_first_pass_, wait_last_pass_);
}

void Console::admit_arrived(int pass) {
  if (replaying_) {
    KeyQueue& real = incoming();
    machine_.take_keys(real);
    check_machine_keys(real);
    while (recorded_key_due(pass)) {
      const TakenKey& k = replayed_[next_replayed_];
      // At the pace it was played: no sooner than it first arrived.
      replay_wait_until(k.at_ns);
      admit(k.key.str(), recorded_pass(k));
      ++next_replayed_;
    }
    return;
  }
  while (!arrived_.empty()) admit(arrived_.take_front(), pass);
  KeyQueue& fresh = incoming();
  machine_.take_keys(fresh);
  while (!fresh.empty()) admit(fresh.take_front(), pass);
}

void Console::begin_wait() {
  ++waits_;
  wait_first_pass_ = 0;
  wait_last_pass_ = 0;
  admit_arrived(0);
}

void Console::sleep_for_key() {
  if (replaying_) {
    // The recorded key for this wait is due at its own time; without one,
    // the recording has ended here and only a real key (which stops the
    // replay) can come.
    const bool key_due = recorded_key_due(0);
    replay_wait_until(key_due ? replayed_[next_replayed_].at_ns : kNoDeadline);
    admit_arrived(0);
    return;
  }
  KeyQueue& arrived = incoming();
  machine_.wait(kNoDeadline, true, screen_, arrived);
  while (!arrived.empty()) admit(arrived.take_front(), 0);
}

void Console::replay(std::vector<TakenKey> keys) {
  replaying_ = true;
  replayed_ = std::move(keys);
  next_replayed_ = 0;
}

// --- keys ---

std::string Console::poll_key() {
  begin_wait();
  if (keys_.empty()) return {};
  return keys_.take_front();
}

bool Console::key_waiting() {
  begin_wait();
  return !keys_.empty();
}

void Console::wait_key() {
  begin_wait();
  while (keys_.empty()) sleep_for_key();
}

std::int64_t Console::pass_deadline(std::int64_t n) const {
  return pass_origin_ + n * kNanosPerSecond / kPassesPerSecond;
}

int Console::wait_passes(int passes) {
  passes = std::max(passes, 1);
  ++waits_;
  wait_first_pass_ = 1;
  wait_last_pass_ = passes;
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

  // The pass during which a key is seen at `t`: the first whose deadline is
  // not yet past. Each pass polls at its deadline, so a key that came after
  // one pass's poll is taken at the next.
  const auto pass_at = [&](std::int64_t t) {
    int j = 1;
    while (j < passes && pass_deadline(start + j) < t) ++j;
    return j;
  };
  const auto finish = [&](int ran) {
    passes_ = start + ran;
    passes_run_ += ran;
    return ran;
  };

  if (replaying_) {
    // Past the last recorded key the session was cut short: stay on its
    // last screen until a key stops the replay.
    if (replay_done()) replay_wait_until(kNoDeadline);
    // Keys that came by the first pass, or are still pending from before,
    // end it, as they do live.
    admit_arrived(1);
    if (!keys_.empty()) return finish(1);
    // The recorded key of this wait came during a known pass: sleep to the
    // start of that pass, then let it in.
    int ran = passes;
    if (next_replayed_ < replayed_.size() && replayed_[next_replayed_].wait <= waits_)
      ran = recorded_pass(replayed_[next_replayed_]);
    replay_wait_until(ran == passes ? pass_deadline(start + ran) : pass_deadline(start + ran - 1));
    admit_arrived(ran);
    return finish(ran);
  }

  admit_arrived(1);
  if (!keys_.empty()) return finish(1);
  // No key: one sleep covers every pass up to the last, and a key ends it at
  // once, counted in the pass during which it came.
  const std::int64_t last = pass_deadline(start + passes);
  for (;;) {
    KeyQueue& arrived = incoming();
    if (machine_.now_ns() < last) machine_.wait(last, true, screen_, arrived);
    const std::int64_t t = machine_.now_ns();
    if (!arrived.empty()) {
      const int pass = pass_at(t);
      while (!arrived.empty()) admit(arrived.take_front(), pass);
      return finish(pass);
    }
    if (t >= last) return finish(passes);
  }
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
    machine_.wait(room, false, screen_, arrived_meanwhile());
    check_machine_keys(arrived_);
  }
  machine_.sound(tones_.push(freq_hz, length, machine_.now_ns()));
}

void Console::delay_seconds(double s) {
  const std::int64_t changes = delay_ticks(s);
  if (changes == 0) return;
  const std::int64_t target = tick_start_ns(tick_at(machine_.now_ns()) + changes);
  while (machine_.now_ns() < target) {
    machine_.wait(target, false, screen_, arrived_meanwhile());
    check_machine_keys(arrived_);
  }
}

std::int64_t Console::tick_count() { return tick_at(machine_.now_ns()); }

void Console::seed_random() {
  if (seedings_++ == 0) draws_before_seeding_ = draws_;
  random_.seed_with(machine_.seed());
}

}  // namespace vx
