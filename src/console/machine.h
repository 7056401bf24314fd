#pragma once
// The seam under the Console: what a real machine must supply, and nothing
// more. The terminal, the window, the browser tab and the in-memory machine
// of the tests each implement it in a folder of their own, each held to the
// one contract of tests/seam; every rule of the game's platform (the screen
// model, the key queue, line input, the tone queue, the pass schedule, the
// clock ticks, random numbers) and of showing it (when to sleep, when a
// frame is due and what it shows, where the keys come from) lives once in
// the Console above it.
//
// A machine only sleeps, shows, sounds and stores: it supplies the clock,
// sleep_until (which hands over the keys that arrived), present (and, where
// it has a place beside the picture, a status line), sound, the seed, and
// reading, replacing and updating the high-score file. It is told what the
// game waits for and what a player may feel, and may make use of it (keys
// of its own on view, a phone that shakes) or let it pass.
//
// A machine is driven from one thread, the game's. It may run threads of its
// own (an audio callback), but it calls nothing above it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/shared_values.h"
#include "console/tone_queue.h"
#include "console/view.h"

namespace vx {

// Keys waiting to be read, oldest first: one byte for an ordinary key (its
// CP437 code), or a NUL and a scan code for an extended key (console/keys.h).
// It holds at most kCapacity keys, as a PC's keyboard buffer does, or less
// when it feeds a queue that holds some already (its room), and a key that
// arrives while it is full is dropped without a sound: no flood of input (a
// paste, a stuck key) can make it grow.
class KeyQueue {
 public:
  static constexpr std::size_t kCapacity = 15;

  KeyQueue() = default;
  KeyQueue(std::initializer_list<std::string> keys) {
    for (const std::string& key : keys) push_back(key);
  }

  // At most `room` keys from now on (never more than kCapacity).
  void set_room(std::size_t room) { room_ = room < kCapacity ? room : kCapacity; }

  // Appends `key`; false, and the key dropped, when the queue is full.
  bool push_back(std::string key) {
    if (full()) return false;
    slots_[(first_ + size_) % kCapacity] = std::move(key);
    ++size_;
    return true;
  }
  // Removes the oldest key and returns it (the queue must not be empty).
  std::string take_front() {
    std::string key = std::move(slots_[first_]);
    first_ = (first_ + 1) % kCapacity;
    --size_;
    return key;
  }
  const std::string& front() const { return slots_[first_]; }
  // The i-th key from the oldest.
  const std::string& operator[](std::size_t i) const { return slots_[(first_ + i) % kCapacity]; }

  bool empty() const { return size_ == 0; }
  bool full() const { return size_ >= room_; }
  std::size_t size() const { return size_; }
  void clear() {
    first_ = 0;
    size_ = 0;
  }

 private:
  std::array<std::string, kCapacity> slots_{};
  std::size_t first_ = 0;
  std::size_t size_ = 0;
  std::size_t room_ = kCapacity;
};

// What reading the high-score file found.
struct StoredFile {
  enum class Status { kRead, kMissing, kFailed };
  Status status = Status::kFailed;
  std::string bytes;   // at most kReadLimit bytes
  bool cut = false;    // the file holds more than `bytes`
  std::string reason;  // why it failed, for kFailed: one short line
  // For kFailed: the name is a symbolic link, which is neither followed nor
  // replaced.
  bool symbolic_link = false;
};

// A file's new bytes, worked out from what it holds now (read_file's
// kRead or kMissing); nullopt leaves it as it is.
using FileUpdate = std::function<std::optional<std::string>(const StoredFile& now)>;

// An update of a file that holds `now`, on every machine: a file that could
// not be read (kFailed) is not updated (false, with the reading's reason);
// else the bytes `update` works out go to `replace` (its result), and none
// when it leaves the file as it is (true).
template <class Replace>
bool apply_update(const StoredFile& now, const FileUpdate& update, std::string& reason, Replace replace) {
  if (now.status == StoredFile::Status::kFailed) {
    reason = now.reason;
    return false;
  }
  const std::optional<std::string> bytes = update(now);
  return !bytes || replace(*bytes);
}

class Machine {
 public:
  static constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();
  // Ten high-score records never need more; a larger file is read this far.
  static constexpr std::size_t kReadLimit = 64 * 1024;

  virtual ~Machine() = default;

  // --- time ---

  // Nanoseconds since start-up on a monotonic clock. Never goes back, and
  // stands still while the machine cannot show the game (suspended with
  // Ctrl-Z, a terminal too small), so that nothing falls or sounds unseen.
  virtual std::int64_t now_ns() = 0;

  // --- sleeping and keys ---

  // Sleeps, and hands over in `keys` the keys that arrive meanwhile, in the
  // order they were typed (those it has no room for are dropped). It returns
  // exactly when one of these holds, and not before:
  //  - now_ns() >= deadline (kNoDeadline: never);
  //  - `wake_on_key` and `keys` holds a key (at once when it holds one already);
  //  - the picture on view was lost meanwhile (picture_lost() has become
  //    true: a window exposed or resized, a terminal resized or resumed), so
  //    that it can be shown again.
  // A deadline already past (deadline <= now_ns()) collects the keys that
  // have arrived and returns at once: the Console looks for keys so, once at
  // every wait of its door.
  virtual void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) = 0;

  // --- showing ---

  // Whether the machine draws the blinking of text and of the cursor itself,
  // so that a change of the blink phase changes its picture (a window, a
  // canvas). A terminal blinks by itself and shows the cursor where told.
  virtual bool draws_blink() const = 0;

  // Whether the picture on view has been lost since the last present: the
  // next present draws it whole, and is due at once.
  virtual bool picture_lost() const { return false; }

  // Shows the view at once. The Console decides when: whenever what is on
  // view would change, at most about 60 times a second.
  virtual void present(const View& view) = 0;

  // A line that tells the player where the program stands when the picture
  // alone does not (a replay that has come to its end and waits for a key),
  // shown beside the picture where the machine has a place for it, and
  // never over it: a window's title, a terminal's title. "" takes it away.
  // What that place showed before comes back when the line is taken away or
  // the machine closes. A machine with no such place shows it nowhere.
  virtual void show_status(std::string_view line) { (void)line; }

  // --- what the game waits for, and what a player feels ---

  // The game waits for `what` from the player from now on, until it is told
  // otherwise (the Console tells each change; a machine starts at
  // Awaited::kNothing). A machine with keys of its own on view offers those
  // that answer it, and a controller's buttons answer a yes/no question
  // with Y and N. It never waits and changes nothing else: keys typed are
  // handed over as typed, and the picture on view is the view presented.
  virtual void awaiting(Awaited what) { static_cast<void>(what); }

  // Something happened in play that a player may feel (a piece landed, rows
  // removed): a machine that can shake something (a phone) shakes it
  // briefly, others let it pass. It never waits.
  virtual void jolt(Jolt what) { static_cast<void>(what); }

  // --- sound ---

  // A tone has been queued: it sounds at tone.freq_hz from tone.start_ns to
  // tone.end_ns, right after the tone queued before it. Never waits; without
  // an audio device the machine stays silent and the timing is unchanged.
  virtual void sound(const Tone& tone) = 0;

  // --- random numbers ---

  // A seed for the random generator: a new one each run on a real machine.
  virtual std::uint64_t seed() = 0;

  // --- the high-score file ---

  // Reads the first kReadLimit bytes of the file called `name`. kMissing when
  // nothing exists there; kFailed when it cannot be read or is not a regular
  // file (a directory, a device, a pipe, a symbolic link, which is never
  // followed). A save that was interrupted is finished or undone first, so
  // that what is read is exactly the old file or exactly the new one.
  virtual StoredFile read_file(const std::string& name) = 0;

  // Replaces the file called `name` with `bytes`, so that it holds the old
  // bytes or the new ones whatever happens, a kill at any instant included:
  // written to a new file beside it, flushed and renamed over it, keeping
  // the old file's permission bits. Where no new file can be made beside it
  // (a folder the player cannot write) but the file itself can be written,
  // it is rewritten in place through a journal that the next read_file
  // finishes or undoes. A directory, pipe, device or symbolic link at
  // `name`, a file that cannot be read, and one that the player may not
  // write or that has no write bit at all (read-only, for root too), are
  // left alone. False with a one-line `reason` on failure ("the file is
  // read-only", or the system's text): the file then still reads as the old
  // bytes. True when it reads as the new ones from now on; `reason` then
  // stays empty, unless an error came after the new bytes were safely kept
  // (in the journal of a rewrite in place) and the file is left for the
  // next read_file to finish: then `reason` is that error.
  virtual bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) = 0;

  // Replaces the file called `name`, as replace_file does, with the bytes
  // that `update` works out from what it holds now, so that two copies of
  // the game that save at once each build on what the other saved. A
  // machine with a lock that other copies of the game respect (POSIX: an
  // flock) reads and replaces the file under it; this default, for a
  // machine without one, reads and replaces it one after the other. A file
  // that cannot be read (kFailed) is not updated: false with the reading's
  // reason. True when `update` leaves the file as it is.
  virtual bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) {
    return apply_update(read_file(name), update, reason,
                        [&](const std::string& bytes) { return replace_file(name, bytes, reason); });
  }
};

// A machine that hands every call on to another one: the base of the
// machines that change only a few of them (recording, replaying).
class ForwardingMachine : public Machine {
 public:
  explicit ForwardingMachine(Machine& inner) : inner_(inner) {}

  std::int64_t now_ns() override { return inner_.now_ns(); }
  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override {
    inner_.sleep_until(deadline, wake_on_key, keys);
  }
  bool draws_blink() const override { return inner_.draws_blink(); }
  bool picture_lost() const override { return inner_.picture_lost(); }
  void present(const View& view) override { inner_.present(view); }
  void show_status(std::string_view line) override { inner_.show_status(line); }

  void awaiting(Awaited what) override { inner_.awaiting(what); }
  void jolt(Jolt what) override { inner_.jolt(what); }
  void sound(const Tone& tone) override { inner_.sound(tone); }
  std::uint64_t seed() override { return inner_.seed(); }
  StoredFile read_file(const std::string& name) override { return inner_.read_file(name); }
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override {
    return inner_.replace_file(name, bytes, reason);
  }
  // Under the lock of the machine below. A machine above that keeps its
  // files otherwise (renames them, keeps them in memory) overrides this
  // with the other two.
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override {
    return inner_.update_file(name, update, reason);
  }

 protected:
  Machine& inner_;
};

// A real machine that takes over a device when it opens (the terminal, a
// display) and gives it back when it is closed: by close(), its destructor,
// or std::exit from anywhere while it is open.
class DeviceMachine : public Machine {
 public:
  // Gives the device back as it was. After it nothing is shown or read any
  // more; sleeps still pass their time.
  virtual void close() = 0;
};

}  // namespace vx
