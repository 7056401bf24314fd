#pragma once
// The one platform interface of the game: screen, keyboard, sound, clock,
// random numbers and the high-score file. Game code reaches the machine only
// through a Console&. It is one concrete class: every rule (the screen model,
// the key queue, line input, the tone queue, the pass schedule, the clock
// ticks) lives here once, over the Machine that each real machine supplies.
//
// Texts are strings of code page 437 bytes, one byte per screen character.
// Keys are strings too (console/keys.h): one byte for an ordinary key (its
// CP437 code; Enter is 13, Backspace 8, Escape 27), or two bytes, a NUL and a
// scan code, for an extended key (cursor up 72, left 75, right 77, down 80).
//
// Keys reach the game through one door: they enter the queue only in the
// operations that look for keys (poll_key, key_waiting, wait_key,
// wait_passes and read_line), each of which counts as one wait in the
// program's sequence of waits. A key that arrives while the program waits
// for something else (a delay, a full tone queue) enters at the next of
// them. So a session is told completely by its seed, its high-score file
// and each key with the wait that took it, and can be recorded and replayed
// exactly (console/recording.h): the keys come from the source the Console
// is given once, the machine or a recording (console/key_source.h).
//
// The Console also runs the one loop of every wait: it sleeps on the
// machine until the wait is over, a key comes or a frame falls due, and
// tells the machine what to show and when (console/frame_pacer.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/frame_pacer.h"
#include "console/key_source.h"
#include "console/machine.h"
#include "console/random.h"
#include "console/screen.h"
#include "console/tone_queue.h"

namespace vx {

class Console {
 public:
  static constexpr std::int64_t kNoDeadline = Machine::kNoDeadline;
  // One pass of the control loop (kPassesPerSecond, console/clock.h),
  // rounded down (for tests that reason about lengths).
  static constexpr std::int64_t kPassNanos = kNanosPerSecond / kPassesPerSecond;

  // Keys come from the machine as they are typed, or from `keys` (a
  // recording) when it is given.
  explicit Console(Machine& machine, KeySource* keys = nullptr);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- the screen ---

  // Select 80x25 colour text. Changes nothing on the screen when the mode is
  // already selected; it never clears the screen.
  void set_text_mode() {}

  // Fill the screen with spaces in the current colours; cursor to row 1, col 1.
  void clear_screen() { screen_.clear(); }

  // Current colours: foreground 0..31 (16..31 blink), background 0..15.
  void set_color(int fg, int bg) { screen_.set_color(fg, bg); }
  void set_foreground(int fg) { screen_.set_foreground(fg); }
  void set_background(int bg) { screen_.set_background(bg); }

  // Move the cursor to row 1..25, column 1..80; cancels a pending scroll.
  void locate(int row, int col) { screen_.locate(row, col); }

  // Write `s` at the cursor in the current colours. A text of at most 80
  // characters that would run past column 80 starts on the next line instead.
  // With `end_line` the cursor then goes to column 1 of the next row. Going to
  // the next row from row 24 or 25 leaves the cursor on row 24 with a scroll
  // pending: the next character written first scrolls rows 1..24 up by one.
  void print_text(std::string_view s, bool end_line) { screen_.print_text(s, end_line); }

  // Write x as " 250 " / "-3 ": sign position, digits, one trailing space;
  // same line rules as print_text.
  void print_number(std::int64_t x, bool end_line) { screen_.print_number(x, end_line); }

  // Show the screen exactly as it is now and keep that picture on view
  // through the next wait, so that a drawing which is erased again before the
  // program waits is still seen.
  void hold_frame() { present(machine_.now_ns(), true); }

  const Screen& screen() const { return screen_; }

  // --- keys (each of these is one wait of the door) ---

  // Never waits. "" when no key is pending, else the oldest pending key.
  std::string poll_key();

  // True when a key is pending; the key stays pending.
  bool key_waiting();

  // Sleep until a key is pending (returns at once when one already is).
  void wait_key();

  // Run up to `passes` passes (at least 1) of the control loop on its steady
  // schedule, 1/600 s apart, and return how many ran: all of them, or fewer
  // when a key arrived, in which case the last pass counted is the one during
  // which it arrived and the call returns at once. The passes before it found
  // no key. A schedule that has fallen far behind starts again from now.
  int wait_passes(int passes);

  // Write `prompt` and "? ", read a line with echo until Enter and end the
  // line. Pending keys are the first keystrokes. Backspace and cursor left
  // delete the last character, Escape the whole line; at most 255 characters.
  // The cursor shows at the typing position while it waits. Returns the raw
  // typed text; the field rules live in console/fields.h.
  std::string read_line(std::string_view prompt);

  // --- what the game waits for, and what a player feels ---

  // The game waits for `what` from now on (console/shared_values.h), until
  // it says otherwise; the machine is told of each change. Not a wait of
  // the door: a session records and replays the same with or without it.
  void awaiting(Awaited what) {
    if (what == awaited_) return;
    awaited_ = what;
    machine_.awaiting(what);
  }
  Awaited awaited() const { return awaited_; }

  // A piece landed, rows were removed: the machine may let the player feel it.
  void jolt(Jolt what) { machine_.jolt(what); }

  // --- sound and time ---

  // Queue a tone of freq_hz for `ticks` clock ticks (rounded half to even,
  // 0 plays one tick). Returns at once unless 4 queued tones are unfinished
  // (the sounding one included); then it waits for room.
  void play_tone(double freq_hz, double ticks);

  // Wait for round(s x 18.20648193359375) changes of the tick counter.
  void delay_seconds(double s);

  // The clock tick counter: ticks at 1193182/65536 Hz since start-up.
  std::int64_t tick_count();

  // --- random numbers ---

  // Uniform in [0, 1).
  double random_unit() {
    ++draws_;
    return random_.unit();
  }

  // Seed the random generator from the machine.
  void seed_random();

  // --- the high-score file ---

  StoredFile read_file(const std::string& name) { return machine_.read_file(name); }
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) {
    return machine_.update_file(name, update, reason);
  }

  // --- the door ---

  // Every key the door takes is told to `journal` from now on (nullptr: none).
  void set_journal(KeyJournal* journal) { journal_ = journal; }

 private:
  friend class ConsoleProbe;  // what the tests look at (tests/support)

  // Keys as the player types them, from the machine.
  class LiveKeys final : public KeySource {
   public:
    void take(const DoorWait& wait, int pass, Sleeper& sleeper, KeyQueue& keys) override;
    int sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
              KeyQueue& keys) override;
  };

  // The loop of every wait, as the key source sleeps: presents the screen
  // whenever a frame is due.
  class Waiting final : public Sleeper {
   public:
    explicit Waiting(Console& con) : con_(con) {}
    std::int64_t now() override { return con_.machine_.now_ns(); }
    void sleep(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override {
      con_.sleep(deadline, wake_on_key, keys);
    }
    void look(KeyQueue& keys) override { con_.machine_.sleep_until(con_.machine_.now_ns(), false, keys); }

   private:
    Console& con_;
  };
  void sleep(std::int64_t deadline, bool wake_on_key, KeyQueue& keys);
  // Shows the screen now; `held`: it stays on view through the next wait.
  void present(std::int64_t now, bool held);

  // The door: one wait begins (with passes `first` to `last`, 0 to 0 but in
  // wait_passes), and the keys that have come by pass `pass` enter the queue.
  void begin_wait(int first, int last);
  void admit_arrived(int pass);
  // The keys that came in a sleep of the source, at `pass`.
  void admit_all(KeyQueue& keys, int pass);
  void admit(std::string key, int pass);
  // Sleeps, for something else than a key, until `deadline`.
  void sleep_for_time(std::int64_t deadline);
  // An empty queue for the keys a source hands over, with the room the
  // door has left; kept, so that a pass does not allocate one anew. Whoever
  // takes it empties it before anything else takes it again.
  KeyQueue& incoming() {
    incoming_.clear();
    incoming_.set_room(KeyQueue::kCapacity - keys_.size());
    return incoming_;
  }
  // The queue for keys that arrive while the program waits for something
  // else, with the room the door has left.
  KeyQueue& arrived_meanwhile() {
    arrived_.set_room(KeyQueue::kCapacity - keys_.size());
    return arrived_;
  }
  std::int64_t pass_deadline(std::int64_t n) const;

  Machine& machine_;
  LiveKeys live_;
  KeySource& source_;
  Waiting waiting_{*this};
  FramePacer pacer_;
  Screen screen_;
  KeyQueue keys_;     // keys the door has let in, oldest first (at most 15)
  KeyQueue arrived_;  // keys that arrived outside a wait of the door
  KeyQueue incoming_;
  ToneQueue tones_;
  Random random_;
  std::int64_t draws_ = 0;
  int seedings_ = 0;
  std::int64_t draws_before_seeding_ = 0;

  std::uint64_t waits_ = 0;
  DoorWait wait_;  // the wait in progress
  KeyJournal* journal_ = nullptr;
  Awaited awaited_ = Awaited::kNothing;

  // The pass schedule: deadline n lies n/600 s after pass_origin_.
  std::int64_t pass_origin_ = 0;
  std::int64_t passes_ = 0;
  std::int64_t passes_run_ = 0;
};

}  // namespace vx
