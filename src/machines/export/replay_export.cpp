#include "machines/export/replay_export.h"

#include <exception>
#include <optional>

#include "machines/export/export_machine.h"
#include "machines/export/gif_encoder.h"
#include "machines/export/png_encoder.h"
#include "console/render/renderer.h"
#include "console/view.h"

namespace vx::exporter {

std::int64_t recording_length_ns(const Recording& recording) {
  return recording.keys.empty() ? 0 : recording.keys.back().at_ns;
}

bool export_replay(const Recording& recording, const ExportRequest& request, const Open& open, const Play& play,
                   const ByteSink& sink, std::string& error, ExportResult* result) {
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
    Console& con = open(machine);
    try {
      play(con);
    } catch (const ReplayRests&) {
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
