#pragma once
// The machine of an export: no screen, keyboard or speaker, and a clock of
// its own that jumps to each deadline at once, so that a replay runs in a
// moment whatever its length. It draws the blinking as the window does, so
// the Console presents it every frame the window would show, each at the
// moment the window would show it; each becomes a picture of the timeline.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "machines/export/picture.h"
#include "machines/export/timeline.h"
#include "console/machine.h"

namespace vx::exporter {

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

  // Each picture presented goes to `frames`; with nullptr none is kept (only
  // the last picture is wanted).
  explicit ExportMachine(Timeline* frames) : frames_(frames) {}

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
  Timeline* frames_;
  std::int64_t now_ = 0;
  std::vector<std::uint8_t> rgba_;
  Picture picture_;
};

}  // namespace vx::exporter
