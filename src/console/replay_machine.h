#pragma once
// A recorded session shown again (console/recording.h): the machine that
// replays it over another machine and is the Console's key source.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key_source.h"
#include "console/machine.h"
#include "console/recording.h"

namespace vx {

// A machine that shows a recorded session on the one below it: its screen,
// sound and clock, but the recorded seed, the recorded files kept in memory
// (so that a replay never writes the real high-score file), and the
// recorded keys, as the Console's key source. Each key comes at the first
// wait at or after its own, within that wait's passes, and no sooner than
// the time it first came; a real key stops the replay (ReplayStopped).
// Where no recorded key can end a wait for a key (rests()), the replay
// rests on its last screen until a real key comes, as a viewer watches it,
// and the machine below is told so beside the picture (kEndedStatus);
// watched by no one (an export), it is over there (ReplayRests).
class ReplayMachine : public ForwardingMachine, public KeySource {
 public:
  enum class Watched { kByAViewer, kByNoOne };
  // The status line of a replay that rests on its last screen
  // (Machine::show_status): a still picture is not taken for a hang.
  static constexpr std::string_view kEndedStatus = "the recorded game has ended; press any key to leave";
  ReplayMachine(Machine& inner, Recording recording, Watched watched = Watched::kByAViewer);

  std::uint64_t seed() override { return seed_; }
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;
  // On the recorded files in memory, which nothing else changes.
  bool update_file(const std::string& name, const FileUpdate& update, std::string& reason) override {
    return Machine::update_file(name, update, reason);
  }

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

  // When the first wait of control passes took its keys (when the first
  // game's play began), if one has yet.
  std::optional<std::int64_t> first_passes_ns() const { return first_passes_ns_; }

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
  Watched watched_;
  std::size_t next_ = 0;
  std::optional<std::int64_t> first_passes_ns_;
  KeyQueue real_;  // keys the viewer typed
};

}  // namespace vx
