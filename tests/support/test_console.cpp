#include "test_console.h"

#include <algorithm>

#include "console/clock.h"
#include "console/cp437.h"
#ifdef _WIN32
#include "machines/win32/win32_files.h"
#else
#include "machines/posix/posix_files.h"
#endif
#include "console_probe.h"

namespace vx {

TestMachine& TestMachine::add(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

TestMachine& TestMachine::type(std::string_view keys) {
  // One step per byte, so a key made of several bytes has to go through press instead.
  for (char c : keys) add({Trigger::kNow, 0, {}, std::string(1, c)});
  return *this;
}
TestMachine& TestMachine::press(std::string key) { return add({Trigger::kNow, 0, {}, std::move(key)}); }
TestMachine& TestMachine::at_tick(std::int64_t tick, std::string key) {
  return add({Trigger::kTick, tick, {}, std::move(key)});
}
TestMachine& TestMachine::when_shown(std::string text, std::string key) {
  return add({Trigger::kShown, 0, std::move(text), std::move(key)});
}
TestMachine& TestMachine::when_waiting(std::string key) {
  return add({Trigger::kWaiting, 0, {}, std::move(key)});
}

bool TestMachine::screen_shows(std::string_view text) const {
  if (watched_ == nullptr) return false;
  for (int r = 1; r <= Screen::kRows; ++r)
    if (watched_->row_text(r).find(text) != std::string::npos) return true;
  return false;
}

// Releases every step, in order, whose trigger holds now; true when any did.
bool TestMachine::release_ready(bool waiting_for_key) {
  bool released = false;
  while (next_step_ < steps_.size()) {
    const Step& s = steps_[next_step_];
    bool ready = false;
    switch (s.trigger) {
      case Trigger::kNow: ready = true; break;
      case Trigger::kTick: ready = tick_at(now_) >= s.tick; break;
      case Trigger::kShown:
        // The rows are searched only when the version differs from the last one searched, so
        // repeated passes over an unchanged screen stay cheap.
        if (watched_ != nullptr && checked_version_ != watched_->version()) {
          checked_version_ = watched_->version();
          ready = screen_shows(s.text);
        }
        break;
      case Trigger::kWaiting: ready = waiting_for_key && arrived_.empty(); break;
    }
    // A step that is not ready blocks those behind it, even if their own triggers already hold.
    if (!ready) break;
    arrived_.push_back({s.key, false});
    ++next_step_;
    // Forgetting the version lets a following text step search the same screen. Without this, two
    // steps in a row for text already shown would leave the second waiting for a redraw.
    checked_version_ = ~0ULL;
    released = true;
    // One endless wait frees at most one waiting step; a second in a row stays until the program
    // waits again.
    waiting_for_key = false;
  }
  return released;
}

void TestMachine::pump() {
  // The autopilot goes first, so keys it pushes arrive ahead of steps released in the same pass.
  if (has_autopilot()) run_autopilot();
  release_ready(false);
}

// A probe looks once at each moment of virtual time, as a game that polls
// once a pass is looked at once a pass.
void TestMachine::probe_once() {
  if (!has_probe() || probed_at_ == now_) return;
  probed_at_ = now_;
  probe();
}

void TestMachine::deliver(KeyQueue& keys) {
  // A scripted key at the front stays while the queue is full and holds back everything behind it,
  // pasted keys included. A pasted key leaves arrived_ even then.
  while (!arrived_.empty() && (!keys.full() || arrived_.front().pasted)) {
    keys.push_back(std::move(arrived_.front().key));
    arrived_.pop_front();
  }
}

void TestMachine::sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) {
  if (wake_on_key && !keys.empty()) return;  // a key in hand: at once
  if (deadline <= now_) {
    look(keys);
  } else {
    sleep(deadline, wake_on_key, keys);
  }
}

void TestMachine::look(KeyQueue& keys) {
  ++polls_;
  // The count restarts whenever time has moved, so only looks at one and the same moment add up.
  if (looked_at_ != now_) {
    looked_at_ = now_;
    looks_now_ = 0;
  }
  if (++looks_now_ > kSpinLooks)
    throw Spinning("the program looks for keys without end and never waits\n" + screen_dump());
  // The probe runs before the pump, so it sees the state before this look hands over its keys.
  probe_once();
  pump();
  deliver(keys);
}

void TestMachine::advance_to(std::int64_t t) {
  if (t > now_) now_ = t;
  if (now_ > limit_ns_) throw TimeLimit("virtual time limit reached at tick " + std::to_string(tick()));
}

void TestMachine::pass_time(std::int64_t ns) {
  advance_to(now_ + ns);
  pump();
}

void TestMachine::sleep(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) {
  pump();
  if (wake_on_key && !arrived_.empty()) return deliver(keys);
  const bool key_first = wake_on_key && next_step_ < steps_.size() && steps_[next_step_].trigger == Trigger::kTick &&
                         tick_start_ns(steps_[next_step_].tick) < lose_at_;
  if (lose_at_ != kNoDeadline && lose_at_ < deadline && !key_first) {
    // The picture is lost before the deadline: the sleep ends there.
    advance_to(lose_at_);
    lose_at_ = kNoDeadline;
    lost_ = true;
    pump();
    return deliver(keys);
  }
  if (!wake_on_key) {
    // Keys that come meanwhile wait for the program to look.
    advance_to(deadline);
    pump();
    deliver(keys);
    return;
  }
  if (!arrived_.empty()) return deliver(keys);
  if (deadline == kNoDeadline && release_ready(true)) return deliver(keys);
  if (next_step_ < steps_.size() && steps_[next_step_].trigger == Trigger::kTick) {
    const std::int64_t at = tick_start_ns(steps_[next_step_].tick);
    if (at < deadline) {
      advance_to(at);
      pump();
      return deliver(keys);
    }
  }
  if (deadline == kNoDeadline) {
    if (has_autopilot()) {
      // Give the autopilot a moment of virtual time to answer.
      advance_to(now_ + Console::kPassNanos);
      pump();
      return deliver(keys);
    }
    throw Stalled("the program waits for a key that the script never sends\n" + screen_dump());
  }
  if (has_autopilot() || has_probe()) {
    // An autopilot answers, and a probe looks, at a pass: let virtual time
    // go a pass at a time.
    const std::int64_t step = std::min(deadline, now_ + Console::kPassNanos);
    advance_to(step);
    probe_once();
    pump();
    return deliver(keys);
  }
  advance_to(deadline);
  pump();
  deliver(keys);
}

void TestMachine::sound(const Tone& tone) {
  if (!record_tones_) return;
  // The start comes from the tone and the queueing tick from now_, so their difference shows how
  // long the tone waited.
  recorded_.push_back({tone.freq_hz, tone.ticks, tick_at(tone.start_ns), tick_at(now_)});
}

void TestMachine::present(const View& view) {
  lost_ = false;
  watched_ = &view.screen;
  ++presents_;
  if (on_present) on_present(view);
  if (!view.held) return;
  ++held_frames_;
  if (on_hold_frame) on_hold_frame(view.screen);
}

// The real files of the system the tests run on.
#ifdef _WIN32
namespace disk = win32;
#else
namespace disk = posix;
#endif

StoredFile TestMachine::read_file(const std::string& name) {
  if (!real_folder.empty()) return disk::read_file(real_folder + "/" + name);
  StoredFile out;
  if (fault_ == StorageFault::kSymbolicLink) {
    out.symbolic_link = true;
    out.reason = "the file is a symbolic link";
    return out;
  }
  const auto it = files.find(name);
  // A file in a folder that is not there is missing, as on a disk.
  if (it == files.end() || fault_ == StorageFault::kMissingFolder) {
    out.status = StoredFile::Status::kMissing;
    return out;
  }
  if (fault_ == StorageFault::kUnreadable) {
    out.reason = "Permission denied";
    return out;
  }
  out.status = StoredFile::Status::kRead;
  out.cut = it->second.size() > kReadLimit;
  out.bytes = it->second.substr(0, kReadLimit);
  return out;
}

bool TestMachine::replace_file(const std::string& name, std::string_view bytes, std::string& reason) {
  if (!real_folder.empty()) return disk::replace_file(real_folder + "/" + name, bytes, reason);
  // A failed replacement leaves the old file as it was.
  switch (fault_) {
    case StorageFault::kNone: break;
    case StorageFault::kFullDisk: reason = "No space left on device"; return false;
    case StorageFault::kShortWrite: reason = "Input/output error"; return false;
    case StorageFault::kRefusedRename: reason = "Operation not permitted"; return false;
    case StorageFault::kMissingFolder: reason = "No such file or directory"; return false;
    case StorageFault::kUnreadable:
      if (files.count(name) != 0) {
        reason = "Permission denied";
        return false;
      }
      break;
    case StorageFault::kSymbolicLink: reason = "the file is a symbolic link"; return false;
    case StorageFault::kUnfinished: reason = "Input/output error"; break;
  }
  files[name] = std::string(bytes);
  ++replacements_;
  return true;
}

bool TestMachine::update_file(const std::string& name, const FileUpdate& update, std::string& reason) {
  // The real files update under their folder's lock, as the game's do;
  // the files in memory in the seam's own order: a read, then a replace.
  if (!real_folder.empty()) return disk::update_file(real_folder + "/" + name, update, reason);
  return Machine::update_file(name, update, reason);
}

std::string TestMachine::screen_dump() const {
  std::string out;
  // Nothing has been watched yet, so the dump is empty.
  if (watched_ == nullptr) return out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    // Appended piece by piece: GCC 12 at -O2 mistakes the chain of
    // temporaries here for an overlapping copy (-Wrestrict).
    if (r < 10) out += ' ';
    out += std::to_string(r);
    out += '|';
    out += cp437_to_utf8(watched_->row_text(r));
    out += "|\n";
  }
  return out;
}

// TestMachine is the first base, so it is fully built before Console receives a reference to it.
TestConsole::TestConsole(std::uint64_t seed) : TestMachine(seed), Console(static_cast<Machine&>(*this)) {
  ConsoleProbe::random(*this).seed_with(seed);
  // Lets text triggers search the screen before the first frame is presented.
  watched_ = &screen();
}

void TestConsole::script_random(std::vector<double> values) {
  ConsoleProbe::random(*this).script(std::move(values));
}

std::string TestConsole::text_at(int row, int col, int length) const {
  std::string out;
  // Columns count from 1, and text running past the right edge is cut: asking for five from the
  // last column gives one character.
  for (int c = col; c < col + length && c <= Screen::kCols; ++c) out += static_cast<char>(cell(row, c).ch);
  return out;
}

bool TestConsole::shows(std::string_view text) const {
  // Rows are searched one by one, so text that wraps onto the next row is not found.
  for (int r = 1; r <= Screen::kRows; ++r)
    if (screen().row_text(r).find(text) != std::string::npos) return true;
  return false;
}

}  // namespace vx
