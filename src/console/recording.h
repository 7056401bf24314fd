#pragma once
// Recorded sessions. A session is told completely by the random seed, the
// high-score file it started with and every key with the wait of the door
// that took it (console/console.h), so it can be written down as it is
// played and shown again exactly.
//
// The file is small versioned text, one record a line, each line written
// (and flushed by its sink) as soon as it is known, so that a session
// killed half-way still replays up to that point:
//
//   VIRXANEL recording 1
//   seed 1234567890
//   file HIGHSCOR read 302c225f5f5f...    (or "missing", or "failed")
//   key 57 0 2300000000 0d                 wait, pass, nanoseconds, key bytes
//   end
//
// Names and keys are written in hexadecimal, so that any byte survives.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.h"
#include "console/machine.h"

namespace vx {

inline constexpr std::string_view kRecordingMagic = "VIRXANEL recording";
inline constexpr int kRecordingVersion = 1;
// The most a recording may hold, on every machine. A one-hour game records
// about 60 KB.
inline constexpr std::size_t kMaxRecordingBytes = 4 * 1024 * 1024;

struct Recording {
  std::uint64_t seed = 0;
  bool has_seed = false;
  // The files as the session first read them, by name.
  std::map<std::string, StoredFile> files;
  std::vector<TakenKey> keys;
  bool ended = false;  // the session ran to its end
};

// Reads a recording. False with a one-line `error` (naming the line) when
// the text is not a recording of this version or is damaged.
bool parse_recording(std::string_view text, Recording& out, std::string& error);

// Writes a session's records as they happen, each line through `sink`.
class Recorder : public KeyJournal {
 public:
  using Sink = std::function<void(std::string_view line)>;
  explicit Recorder(Sink sink);

  void seed(std::uint64_t seed);
  void file(const std::string& name, const StoredFile& file);
  void took(const TakenKey& key) override;
  void end();

 private:
  Sink sink_;
};

// A machine that records what the session takes from the one below it: the
// seed and each file's first reading. Keys reach the Recorder as the
// Console's journal.
class RecordingMachine : public ForwardingMachine {
 public:
  RecordingMachine(Machine& inner, Recorder& recorder) : ForwardingMachine(inner), recorder_(recorder) {}

  std::uint64_t seed() override;
  StoredFile read_file(const std::string& name) override;

 private:
  Recorder& recorder_;
  std::map<std::string, bool> read_before_;
};

// A machine that shows a recorded session on the one below it: its screen,
// sound and clock, but the recorded seed, the recorded files kept in memory
// (so that a replay never writes the real high-score file), and the
// recorded keys, as the Console's key source. Each key comes at the first
// wait at or after its own, within that wait's passes, and no sooner than
// the time it first came; a real key stops the replay (ReplayStopped).
// Once every recorded key has been taken the replay rests on its last
// screen until a real key comes.
class ReplayMachine : public ForwardingMachine, public KeySource {
 public:
  ReplayMachine(Machine& inner, Recording recording);

  std::uint64_t seed() override { return seed_; }
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;

  void take(const DoorWait& wait, int pass, Sleeper& sleeper, KeyQueue& keys) override;
  int sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
            KeyQueue& keys) override;

  // Every recorded key has been handed to the door.
  bool spent() const { return next_ == keys_.size(); }

  // Whether a sleep of `wait` (until `deadline`, waking on a key or not)
  // can be ended by no recorded key, only by the viewer's: it wakes on a key
  // and every recorded key has been taken, or it has no deadline and the
  // next recorded key belongs to a later wait, which this one never ends to
  // reach. There the replay rests on its last screen.
  bool rests(const DoorWait& wait, std::int64_t deadline, bool wake_on_key) const {
    return wake_on_key && (spent() || (deadline == kNoDeadline && keys_[next_].wait > wait.number));
  }

 private:
  // Whether the next recorded key has come by pass `pass` of `wait`, and the
  // pass of `wait` at which a recorded key comes.
  bool due(const DoorWait& wait, int pass) const;
  int pass_of(const DoorWait& wait, const TakenKey& key) const;
  // Sleeps until `deadline` (or, with `wake_on_key`, until a real key
  // comes); a real key stops the replay.
  void sleep_watching(std::int64_t deadline, Sleeper& sleeper, bool wake_on_key = true);
  void stop_on_real_keys();

  std::uint64_t seed_;
  std::map<std::string, StoredFile> files_;
  std::vector<TakenKey> keys_;
  std::size_t next_ = 0;
  KeyQueue real_;  // keys the viewer typed
};

}  // namespace vx
