#include "machines/export/replay_export.h"

#include <exception>
#include <optional>

#include "machines/export/export_machine.h"
#include "machines/export/gif_encoder.h"
#include "machines/export/png_encoder.h"
#include "console/render/renderer.h"
#include "console/view.h"

namespace vx::exporter {

namespace {

// The replay's keys, until it would rest on its last screen for a key of
// the viewer's, which never comes here: there the replay is over.
class UntilRest final : public KeySource {
 public:
  struct Rests {};
  explicit UntilRest(ReplayMachine& replay) : replay_(replay) {}

  void take(const DoorWait& wait, int pass, Sleeper& sleeper, KeyQueue& keys) override {
    replay_.take(wait, pass, sleeper, keys);
  }
  int sleep(const DoorWait& wait, std::int64_t deadline, bool wake_on_key, Sleeper& sleeper,
            KeyQueue& keys) override {
    if (wake_on_key && replay_.spent()) throw Rests{};
    return replay_.sleep(wait, deadline, wake_on_key, sleeper, keys);
  }

 private:
  ReplayMachine& replay_;
};

}  // namespace

std::int64_t recording_length_ns(const Recording& recording) {
  return recording.keys.empty() ? 0 : recording.keys.back().at_ns;
}

bool export_replay(Recording recording, const ExportRequest& request, const Play& play, const ByteSink& sink,
                   std::string& error, ExportResult* result) {
  if (recording_length_ns(recording) > ExportMachine::kLongestNanos) {
    error = ExportMachine::TooLong().what();
    return false;
  }
  try {
    std::optional<GifEncoder> gif;
    std::optional<Timeline> timeline;
    if (request.format == PictureFormat::kGif) {
      gif.emplace(render::kFrameWidth, render::kFrameHeight, request.scale, sink);
      timeline.emplace(*gif);
    }
    ExportMachine machine(timeline ? &*timeline : nullptr);
    ReplayMachine replay(machine, std::move(recording));
    UntilRest keys(replay);
    Console con(replay, &keys);
    try {
      play(con);
    } catch (const UntilRest::Rests&) {
    } catch (const ExportMachine::Sleeping&) {
    }
    const std::int64_t end = machine.now_ns();
    const Screen& screen = con.screen();
    const Picture& last = machine.picture(View{screen, cursor_of(screen), blink_phase_at(end), false});
    if (gif) {
      timeline->finish(last, end);
      gif->close();
    } else if (!sink(encode_png(last, request.scale))) {
      throw EncodeError("cannot write the PNG");
    }
    if (result != nullptr) *result = {end, gif ? gif->frames() : 1};
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vx::exporter
