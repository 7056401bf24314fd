#include "console/replay_machine.h"

#include <algorithm>
#include <utility>

namespace vx {

ReplayMachine::ReplayMachine(Machine& inner, Recording recording, Watched watched)
    : ForwardingMachine(inner),
      seed_(recording.seed),
      files_(std::move(recording.files)),
      keys_(std::move(recording.keys)),
      watched_(watched) {}

StoredFile ReplayMachine::read_file(const std::string& name) {
  const auto it = files_.find(name);
  if (it == files_.end()) {
    StoredFile missing;
    missing.status = StoredFile::Status::kMissing;
    return missing;
  }
  return it->second;
}

bool ReplayMachine::replace_file(const std::string& name, std::string_view bytes, std::string&) {
  StoredFile& file = files_[name];
  file.status = StoredFile::Status::kRead;
  file.bytes = std::string(bytes.substr(0, Machine::kReadLimit));
  file.cut = bytes.size() > Machine::kReadLimit;
  return true;
}

// --- the recorded keys ---

int ReplayMachine::pass_of(const DoorWait& wait, const TakenKey& key) const {
  // A key comes at the first wait at or after its own, and within a wait no
  // sooner than its first pass or later than its last: a recording that
  // says otherwise still replays to its end.
  if (key.wait < wait.number) return wait.first_pass;
  return std::clamp(key.pass, wait.first_pass, wait.last_pass);
}

bool ReplayMachine::due(const DoorWait& wait, int pass) const {
  if (next_ == keys_.size()) return false;
  const TakenKey& k = keys_[next_];
  return k.wait <= wait.number && pass_of(wait, k) <= pass;
}

void ReplayMachine::stop_on_real_keys() {
  if (!real_.empty()) throw ReplayStopped();
}

void ReplayMachine::sleep_watching(std::int64_t deadline, Sleeper& sleeper, bool wake_on_key) {
  while (sleeper.now() < deadline) {
    real_.clear();
    sleeper.sleep(deadline, wake_on_key, real_);
    stop_on_real_keys();
  }
}

void ReplayMachine::take(const DoorWait& wait, int pass, Sleeper& sleeper, KeyQueue& keys) {
  if (wait.has_passes() && !first_passes_ns_) first_passes_ns_ = sleeper.now();
  real_.clear();
  sleeper.look(real_);
  stop_on_real_keys();
  while (due(wait, pass)) {
    const TakenKey& k = keys_[next_];
    // At the pace it was played: no sooner than it first came.
    sleep_watching(k.at_ns, sleeper);
    keys.push_back(k.key.str());
    ++next_;
  }
}

int ReplayMachine::sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
                         KeyQueue& keys) {
  // Past the last recorded key the session was cut short, and a wait for a
  // key that only a later wait was recorded to take never ends: either way
  // it stays on its last screen until a real key stops the replay, or, with
  // no one to watch it, it is over.
  if (rests(wait, deadline, wake_on_key)) {
    if (watched_ == Watched::kByNoOne) throw ReplayRests{};
    // Told beside the picture for as long as it rests, which only the
    // viewer's key ends.
    inner_.show_status(kEndedStatus);
    try {
      sleep_watching(kNoDeadline, sleeper);
    } catch (...) {
      inner_.show_status("");
      throw;
    }
  }
  if (!wake_on_key || keys_[next_].wait > wait.number) {
    // A real key during a pause for something else stops the replay once
    // the pause is over, as it would end a pause of the live game.
    sleep_watching(deadline, sleeper, wake_on_key);
    return 0;
  }
  // The recorded key of this wait came during a known pass: sleep to that
  // pass (the end of the last one, for a key at the last), then let it in.
  const int pass = pass_of(wait, keys_[next_]);
  if (wait.has_passes()) sleep_watching(wait.end_of(pass == wait.last_pass ? pass : pass - 1), sleeper);
  take(wait, pass, sleeper, keys);
  return pass;
}

}  // namespace vx
