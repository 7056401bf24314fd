#pragma once
// The in-memory machine, and the Console over it, for every test of the game.
//
// Time is virtual: it jumps ahead whenever the program waits (control
// passes, a full tone queue, a delay, a wait for a key), so a ten-second
// animation costs microseconds. Keys come from a script of steps taken in
// order; each step becomes pending when its trigger holds. A program that
// waits for a key that the script will never send throws Stalled with a dump
// of the screen instead of hanging. Files live in memory, and the storage
// can be told to fail as a real disk fails.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/clock.h"
#include "console/console.h"
#include "console/machine.h"

namespace vx {

class TestMachine : public Machine {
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
  // The program looks for keys again and again and never waits: on a real
  // machine, a process that spins at full speed for ever.
  struct Spinning : std::runtime_error {
    using std::runtime_error::runtime_error;
  };
  // Far more looks at one moment than any loop of the game makes.
  static constexpr long kSpinLooks = 1'000'000;

  // How the in-memory storage fails, from fail_storage() on until it is
  // given kNone again.
  enum class StorageFault {
    kNone,
    kFullDisk,       // writing the new file runs out of space
    kShortWrite,     // the write stops part-way and reports an error
    kRefusedRename,  // the new file cannot be put in place
    kMissingFolder,  // the folder is not there: every file is missing, none can be made
    kUnreadable,     // a file that exists cannot be read, nor replaced (a directory,
                     // a pipe, no permission); a missing one can be made
    kSymbolicLink,   // the name is a symbolic link: never read, never replaced
    kUnfinished,     // the new bytes are kept (in a journal) but writing them out
                     // fails late: the replacement holds, with the error told
  };

  explicit TestMachine(std::uint64_t seed = 1) : seed_(seed) {}

  // --- the key script (steps fire in the order they were added) ---
  TestMachine& type(std::string_view keys);                    // each byte one key, pending at once
  TestMachine& press(std::string key);                         // one key, pending at once
  TestMachine& at_tick(std::int64_t tick, std::string key);    // pending from that tick on
  TestMachine& when_shown(std::string text, std::string key);  // once the screen shows text
  TestMachine& when_waiting(std::string key);  // once the program sleeps until a key comes
  bool script_done() const { return next_step_ == steps_.size(); }

  // Make a key arrive now, outside the script (for autopilots).
  void push_key(std::string key) { arrived_.push_back({std::move(key), false}); }
  // Make these keys arrive now, all at once, as a paste does: those the
  // Console's queue has no room for are lost. (Keys of the script arrive
  // as the queue makes room for them, as a typist types.)
  void paste(std::string_view keys) {
    for (char c : keys) arrived_.push_back({std::string(1, c), true});
  }

  // Stop the run (throw TimeLimit) once virtual time passes this tick.
  void stop_at_tick(std::int64_t tick) { limit_ns_ = tick_start_ns(tick); }

  // Time passes outside the program, which reads nothing meanwhile: the
  // script's keys that fall due arrive and wait to be read.
  void pass_time(std::int64_t ns);
  // The picture on view is lost at virtual time `at_ns` (a window exposed
  // or resized): a sleep then ends, and picture_lost() holds until the next
  // present.
  void lose_picture_at(std::int64_t at_ns) { lose_at_ = at_ns; }

  // --- what happened ---
  const std::vector<RecordedTone>& tones() const { return recorded_; }
  void clear_tones() { recorded_.clear(); }
  void record_tones(bool on) { record_tones_ = on; }
  std::int64_t now() const { return now_; }
  std::int64_t tick() const { return tick_at(now_); }
  std::int64_t held_frames() const { return held_frames_; }
  // Times the Console looked for keys: once at each wait of its door.
  long polls() const { return polls_; }
  // Called with the screen at every hold_frame().
  std::function<void(const Screen&)> on_hold_frame;

  // --- the in-memory storage ---
  std::map<std::string, std::string> files;  // name -> bytes
  // Keep the files on the real file system instead, in this folder, for
  // the few tests that want the disk ("": in memory).
  std::string real_folder;
  void fail_storage(StorageFault fault) { fault_ = fault; }
  // Times a file was replaced (successfully) since the start.
  int replacements() const { return replacements_; }

  // What the game waited for, as the Console told it, each change in order;
  // and every jolt it was told of.
  const std::vector<Awaited>& told_awaited() const { return awaited_; }
  const std::vector<Jolt>& told_jolts() const { return jolts_; }

  // Frames presented so far, held ones included, and a look at each.
  std::int64_t presents() const { return presents_; }
  std::function<void(const View&)> on_present;
  // Whether it draws the blinking itself, as a window does (a terminal does
  // not): then the Console shows it each blink.
  bool blinks = false;
  // Every status line told beside the picture (show_status), in order; the
  // one on view is the last ("" none).
  std::vector<std::string> statuses;
  std::string status() const { return statuses.empty() ? std::string() : statuses.back(); }

  // --- Machine ---
  std::int64_t now_ns() override { return now_; }
  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override;
  bool draws_blink() const override { return blinks; }
  bool picture_lost() const override { return lost_; }
  void present(const View& view) override;
  void show_status(std::string_view line) override { statuses.emplace_back(line); }
  void awaiting(Awaited what) override { awaited_.push_back(what); }
  void jolt(Jolt what) override { jolts_.push_back(what); }
  void sound(const Tone& tone) override;
  std::uint64_t seed() override { return seed_; }
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;
  // In memory, the seam's default: the file read, then replaced. With
  // real_folder, under the POSIX machine's lock.
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override;

 protected:
  // Called whenever the Console looks for keys or waits (an autopilot); may
  // push keys or throw to stop the run.
  virtual bool has_autopilot() const { return false; }
  virtual void run_autopilot() {}
  // Called whenever the Console looks for keys, and at every pass of a wait
  // for passes, where the game is at rest between two events (a probe).
  // While one is set, virtual time goes a pass at a time in those waits.
  virtual bool has_probe() const { return false; }
  virtual void probe() {}
  // The screen that when_shown looks at (the Console's, from its first
  // present on).
  const Screen* watched_ = nullptr;
  // A dump of the watched screen, for Stalled.
  std::string screen_dump() const;

 private:
  enum class Trigger { kNow, kTick, kShown, kWaiting };
  struct Step {
    Trigger trigger;
    std::int64_t tick = 0;
    std::string text;
    std::string key;
  };
  TestMachine& add(Step step);
  bool release_ready(bool waiting_for_key);
  void advance_to(std::int64_t t);
  void pump();
  void deliver(KeyQueue& keys);
  // A look for keys without waiting, and a sleep.
  void look(KeyQueue& keys);
  void sleep(std::int64_t deadline, bool wake_on_key, KeyQueue& keys);
  void probe_once();
  bool screen_shows(std::string_view text) const;

  std::uint64_t seed_;
  std::int64_t now_ = 0;
  std::int64_t limit_ns_ = kNoDeadline;
  std::int64_t lose_at_ = kNoDeadline;
  bool lost_ = false;
  std::vector<Step> steps_;
  std::size_t next_step_ = 0;
  std::uint64_t checked_version_ = ~0ULL;
  struct Arrived {
    std::string key;
    bool pasted;  // lost when the queue is full, rather than kept back
  };
  std::deque<Arrived> arrived_;  // released, not yet handed to the Console
  std::vector<RecordedTone> recorded_;
  bool record_tones_ = true;
  std::int64_t held_frames_ = 0;
  std::int64_t presents_ = 0;
  long polls_ = 0;
  long looks_now_ = 0;  // looks for keys since virtual time last moved
  std::int64_t looked_at_ = -1;
  std::int64_t probed_at_ = -1;
  StorageFault fault_ = StorageFault::kNone;
  int replacements_ = 0;
  std::vector<Awaited> awaited_;
  std::vector<Jolt> jolts_;
};

// A Console over its own in-memory machine: what a test hands to a Game.
class TestConsole : public TestMachine, public Console {
 public:
  explicit TestConsole(std::uint64_t seed = 1);

  // Script steps, returning the TestConsole so that they chain.
  TestConsole& type(std::string_view keys) { return again(TestMachine::type(keys)); }
  TestConsole& press(std::string key) { return again(TestMachine::press(std::move(key))); }
  TestConsole& at_tick(std::int64_t tick, std::string key) {
    return again(TestMachine::at_tick(tick, std::move(key)));
  }
  TestConsole& when_shown(std::string text, std::string key) {
    return again(TestMachine::when_shown(std::move(text), std::move(key)));
  }
  TestConsole& when_waiting(std::string key) { return again(TestMachine::when_waiting(std::move(key))); }

  // Called whenever the Console looks for keys or waits; may push keys or
  // throw to stop the run. Virtual time then goes a pass at a time.
  std::function<void(TestConsole&)> autopilot;

  // Random numbers: these values come first, then the seeded generator.
  void script_random(std::vector<double> values);

  // One pass of the control loop, as the game's loop runs it when a key
  // may come at any pass.
  void wait_pass() { wait_passes(1); }

  // --- looking at the screen ---
  const Cell& cell(int row, int col) const { return screen().cell(row, col); }
  std::string text_at(int row, int col, int length) const;  // CP437 bytes
  std::string row_text(int row) const { return screen().row_text(row); }
  bool shows(std::string_view text) const;
  std::string dump() const { return screen_dump(); }  // 25 numbered lines in UTF-8

  using Console::kNoDeadline;
  using Console::kPassNanos;

 protected:
  bool has_autopilot() const override { return static_cast<bool>(autopilot); }
  void run_autopilot() override { autopilot(*this); }

 private:
  TestConsole& again(TestMachine&) { return *this; }
};

}  // namespace vx
