// A recording from outside, read and replayed: parse_recording on any bytes,
// and every recording it accepts played through the whole program on a
// machine of virtual time, as --replay shows it. Whatever the file holds,
// the replay must end: on its last screen (where it would wait for a real
// key), or at the bound on virtual time and waits below, never in a loop
// that does not wait.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/session.h"
#include "console/console.h"
#include "console/recording.h"
#include "console/view.h"
#include "game/game.h"
#include "recording_input.h"

namespace {

// The replay came to rest: it waits for a key that only a player can give.
struct AtRest {};
// It ran longer than any fuzzed recording needs.
struct OutOfTime {};

constexpr std::int64_t kMaxWaits = 2'000'000;
constexpr std::int64_t kMaxVirtualNanos = 4LL * 3600 * 1'000'000'000;  // past the last key

class VirtualMachine : public vx::Machine {
 public:
  explicit VirtualMachine(std::int64_t limit_ns) : limit_ns_(limit_ns) {}

  std::int64_t now_ns() override { return now_; }
  void sleep_until(std::int64_t deadline, bool wake_on_key, vx::KeyQueue& keys) override {
    if (++waits_ > kMaxWaits) throw OutOfTime{};
    if (wake_on_key && !keys.empty()) return;  // no real key ever comes here
    if (deadline == kNoDeadline) throw AtRest{};
    if (deadline > now_) now_ = deadline;
    if (now_ > limit_ns_) throw OutOfTime{};
  }
  // Blinks by itself, as a terminal does: a wait at rest then has no
  // deadline, and the replay ends there instead of waking for every blink
  // phase until the bound on time.
  bool draws_blink() const override { return false; }
  void present(const vx::View&) override {}
  void sound(const vx::Tone&) override {}
  std::uint64_t seed() override { return 0; }
  vx::StoredFile read_file(const std::string&) override {
    vx::StoredFile file;
    file.status = vx::StoredFile::Status::kMissing;
    return file;
  }
  bool replace_file(const std::string&, std::string_view, std::string&) override { return true; }

 private:
  std::int64_t now_ = 0;
  std::int64_t waits_ = 0;
  std::int64_t limit_ns_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::Recording recording;
  if (!recording_input(data, size, recording)) return 0;
  std::int64_t last_key = 0;
  for (const vx::TakenKey& key : recording.keys) last_key = key.at_ns > last_key ? key.at_ns : last_key;
  VirtualMachine shown(last_key > INT64_MAX - kMaxVirtualNanos ? INT64_MAX : last_key + kMaxVirtualNanos);
  vx::SessionPlan plan;
  plan.replay = std::move(recording);
  vx::Session session(shown, std::move(plan));
  try {
    session.run();
  } catch (const AtRest&) {
  } catch (const OutOfTime&) {
  }
  return 0;
}
