#pragma once
// A recorded session shown again (console/recording.h): the machine that
// replays it over another machine and is the Console's key source.

#include <cstddef>
#include <cstdint>
#include <map>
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
// Once every recorded key has been taken and the program waits for a key,
// the replay rests on its last screen until a real key comes, as a viewer
// watches it; watched by no one (an export), it is over there (ReplayRests).
class ReplayMachine : public ForwardingMachine, public KeySource {
 public:
  enum class Watched { kByAViewer, kByNoOne };
  ReplayMachine(Machine& inner, Recording recording, Watched watched = Watched::kByAViewer);

  std::uint64_t seed() override { return seed_; }
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;

  void take(const DoorWait& wait, int pass, Sleeper& sleeper, KeyQueue& keys) override;
  int sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
            KeyQueue& keys) override;

  // Every recorded key has been handed to the door.
  bool spent() const { return next_ == keys_.size(); }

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
  KeyQueue real_;  // keys the viewer typed
};

}  // namespace vx
