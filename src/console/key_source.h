#pragma once
// Where the keys of the Console's door come from, chosen once for a run: the
// machine, as the player types them (the Console's own live source), or a
// recording (ReplayMachine, console/replay_machine.h). The door asks its source
// at each step of each of its waits; nothing else of the Console knows which
// source it has.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/machine.h"

namespace vx {

// The bytes of one key, kept in place rather than on the heap, since a
// recording holds many thousands of them: one byte for an ordinary key, two
// for an extended one. Longer text keeps its first two bytes.
class KeyBytes {
 public:
  KeyBytes() = default;
  KeyBytes(std::string_view bytes) : size_(static_cast<std::uint8_t>(bytes.size() < 2 ? bytes.size() : 2)) {
    for (std::size_t i = 0; i < size_; ++i) bytes_[i] = bytes[i];
  }
  KeyBytes(const std::string& bytes) : KeyBytes(std::string_view(bytes)) {}
  KeyBytes(const char* bytes) : KeyBytes(std::string_view(bytes)) {}

  std::string_view view() const { return {bytes_, size_}; }
  std::string str() const { return std::string(view()); }
  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  friend bool operator==(const KeyBytes&, const KeyBytes&) = default;

 private:
  char bytes_[2] = {};
  std::uint8_t size_ = 0;
};

// A key as the door took it: the wait that took it, the pass of the control
// loop at which it arrived (within a wait_passes, counted from 1; 0
// elsewhere), and the machine time it arrived.
struct TakenKey {
  std::uint64_t wait = 0;
  int pass = 0;
  std::int64_t at_ns = 0;
  KeyBytes key;
  friend bool operator==(const TakenKey&, const TakenKey&) = default;
};

// Told of every key the door takes, in order (a recorder).
class KeyJournal {
 public:
  virtual ~KeyJournal() = default;
  virtual void took(const TakenKey& key) = 0;
};

// A replay saw a real key: the player wants it stopped.
struct ReplayStopped : std::runtime_error {
  ReplayStopped() : std::runtime_error("replay stopped by a key") {}
};

// A replay that no one watches came to rest on its last screen, where it
// would wait for a viewer's key: it is over.
struct ReplayRests {};

// A wait of the door, as its key source sees it: its number in the
// program's sequence of waits and, for a wait of control passes, the passes
// it covers and when each ends. A wait without passes has passes 0 to 0.
struct DoorWait {
  std::uint64_t number = 0;
  int first_pass = 0;
  int last_pass = 0;
  // Pass j of the wait ends (j / 600 s) after `start` passes from `origin`.
  std::int64_t origin = 0;
  std::int64_t start = 0;

  bool has_passes() const { return last_pass > 0; }
  std::int64_t end_of(int pass) const { return origin + (start + pass) * kNanosPerSecond / kPassesPerSecond; }
  // The pass during which a key seen at `t` counts: the first whose end is
  // not yet past (each pass looks for keys as it ends, so a key that came
  // after one pass looked is taken at the next). 0 in a wait without passes.
  int pass_at(std::int64_t t) const {
    if (!has_passes()) return 0;
    int j = first_pass;
    while (j < last_pass && end_of(j) < t) ++j;
    return j;
  }
};

// How a key source sleeps and looks for keys: as the Console does, so that
// frames are shown while it sleeps.
class Sleeper {
 public:
  virtual std::int64_t now() = 0;
  // Sleeps until `deadline` or, with `wake_on_key`, until `keys` holds a key.
  virtual void sleep(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) = 0;
  // The keys that have arrived, without waiting.
  virtual void look(KeyQueue& keys) = 0;

 protected:
  ~Sleeper() = default;
};

class KeySource {
 public:
  virtual ~KeySource() = default;

  // The keys that have come by pass `pass` of `wait` (0 in a wait without
  // passes), appended to `keys`.
  virtual void take(const DoorWait& wait, int pass, Sleeper& sleeper, KeyQueue& keys) = 0;

  // Sleeps until `deadline` or, with `wake_on_key`, until keys come, which
  // are appended to `keys`; returns the pass of `wait` at which they came
  // (0 when none came, and in a wait without passes). Without `wake_on_key`
  // the program waits for something else (a delay, a full tone queue): keys
  // that come are kept for the next wait of the door.
  virtual int sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
                    KeyQueue& keys) = 0;
};

}  // namespace vx
