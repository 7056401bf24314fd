#pragma once
// The machine of an export: no screen, keyboard or speaker, and a clock of
// its own that jumps to each deadline at once, so that a replay runs in a
// moment whatever its length. It draws the blinking as the window does, so
// the Console presents it every frame the window would show, each at the
// moment the window would show it; each becomes a picture of the timeline.
// It can make frames of a part of the run alone, and stop at its end.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "console/machine.h"
#include "console/screen.h"
#include "console/view.h"
#include "machines/export/picture.h"
#include "machines/export/timeline.h"

namespace vx::exporter {

// The part of a run that becomes frames, in the run's own time. The
// pictures shown before `start_ns` make no frame, but the one on view at
// `start_ns` is the first, at moment 0 of the animation; the run stops at
// `stop_ns`, when one is given and it gets there.
struct ExportPart {
  std::int64_t start_ns = 0;
  std::optional<std::int64_t> stop_ns;
};

class ExportMachine final : public Machine {
 public:
  // The longest run exported: far longer than a game, short enough that
  // neither the time nor the file size of its export runs away.
  static constexpr std::int64_t kLongestNanos = std::int64_t{3} * 3600 * 1'000'000'000;

  // The run would go on past kLongestNanos.
  struct TooLong : std::runtime_error {
    TooLong() : std::runtime_error("it runs longer than 3 hours, too long to export") {}
  };
  // The program sleeps with no deadline: nothing can ever wake it here.
  struct Sleeping {};
  // The run has come to the end of the part exported (ExportPart::stop_ns).
  struct Stopped {};

  // Each picture presented from the part's start on goes to `frames`, at
  // its moment from that start; with nullptr none is made (the run alone,
  // or only its last picture, is wanted). `on_time` is told each moment
  // the clock comes to.
  explicit ExportMachine(Timeline* frames, ExportPart part = {}, std::function<void(std::int64_t now_ns)> on_time = {})
      : frames_(frames), part_(part), on_time_(std::move(on_time)) {}

  std::int64_t now_ns() override { return now_; }
  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override;
  bool draws_blink() const override { return true; }
  void present(const View& view) override;
  void sound(const Tone&) override {}
  std::uint64_t seed() override { return 0; }
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;

  // The picture of `view`, as the window draws it.
  const Picture& picture(const View& view);

 private:
  // What was last presented before the part's start, drawn only once the
  // start is passed.
  struct Kept {
    Screen screen;
    Cursor cursor;
    BlinkPhase phase;
  };

  Timeline* frames_;
  ExportPart part_;
  std::function<void(std::int64_t)> on_time_;
  std::int64_t now_ = 0;
  std::optional<Kept> before_start_;
  std::vector<std::uint8_t> rgba_;
  Picture picture_;
};

}  // namespace vx::exporter
