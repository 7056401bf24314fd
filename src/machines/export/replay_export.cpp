#include "machines/export/replay_export.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "console/render/renderer.h"
#include "console/view.h"
#include "machines/export/export_machine.h"
#include "machines/export/gif_encoder.h"
#include "machines/export/png_encoder.h"

namespace vx::exporter {

namespace {

// How one run of the replay ended.
struct Ending {
  std::int64_t end_ns = 0;
  std::optional<std::int64_t> play_ns;  // when play began, if it did
  Picture last;                         // the picture on view at the end
};

// Runs the program as the recording replays it on `machine`, to its end:
// the program's own, a rest, or the end of the machine's part.
Ending run(const Open& open, const Play& play, ExportMachine& machine) {
  const Replaying replaying = open(machine);
  try {
    play(replaying.console);
  } catch (const ReplayRests&) {
  } catch (const ExportMachine::Sleeping&) {
  } catch (const ExportMachine::Stopped&) {
  }
  Ending out;
  out.end_ns = machine.now_ns();
  // Play begins at the first wait of control passes.
  out.play_ns = replaying.replay.first_passes_ns();
  const Screen& screen = replaying.console.screen();
  out.last = machine.picture(View{screen, cursor_of(screen), blink_phase_at(out.end_ns), false});
  return out;
}

// Where the part asked for starts in a replay that ended so; false with a
// one-line `error` when the part is not in it.
bool start_of_part(const ExportRequest& request, const Ending& ending, std::int64_t& start, std::string& error) {
  start = request.from_ns.value_or(0);
  if (request.from_play) {
    if (!ending.play_ns || *ending.play_ns >= ending.end_ns) {
      error = "--from play: the export ends at " + seconds_text(ending.end_ns) + ", before play begins";
      return false;
    }
    start = *ending.play_ns;
  } else if (request.from_ns && start >= ending.end_ns) {
    error = "--from " + seconds_text(start) + ": the replay ends at " + seconds_text(ending.end_ns);
    return false;
  }
  return true;
}

}  // namespace

std::int64_t recording_length_ns(const Recording& recording) {
  return recording.keys.empty() ? 0 : recording.keys.back().at_ns;
}

std::string seconds_text(std::int64_t ns) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(centiseconds(ns)) / 100.0);
  return text;
}

bool export_replay(const Recording& recording, const ExportRequest& request, const Encoders& encoders,
                   const Open& open, const Play& play, const ByteSink& sink, std::string& error,
                   ExportResult* result) {
  if (recording_length_ns(recording) > ExportMachine::kLongestNanos) {
    error = ExportMachine::TooLong().what();
    return false;
  }
  try {
    // The run without pictures: where it ends, where play begins, and
    // whether it can be exported at all. A PNG needs nothing more.
    ExportMachine rehearsal(nullptr, {0, request.to_ns});
    const Ending ending = run(open, play, rehearsal);
    std::int64_t start = 0;
    if (!start_of_part(request, ending, start, error)) return false;
    if (request.format == PictureFormat::kPng) {
      if (!sink(encode_png(ending.last, encoders.png, picture_size(request.scale, request.shape))))
        throw EncodeError("cannot write the PNG");
      if (result != nullptr) *result = {start, ending.end_ns, 1};
      return true;
    }

    // The run that draws the frames: the same run, in the same virtual
    // time, so it ends where the first did.
    const std::int64_t total = ending.end_ns - start;
    GifEncoder gif(render::kFrameWidth, render::kFrameHeight, picture_size(request.scale, request.shape),
                   encoders.gif(sink));
    Timeline timeline(gif);
    const auto on_time = [&](std::int64_t now) {
      if (request.progress) request.progress(std::clamp<std::int64_t>(now - start, 0, total), total);
    };
    ExportMachine machine(&timeline, {start, ending.end_ns}, on_time);
    const Ending drawn = run(open, play, machine);
    timeline.finish(drawn.last, drawn.end_ns - start);
    gif.close();
    if (request.progress) request.progress(total, total);
    if (result != nullptr) *result = {start, drawn.end_ns, gif.frames()};
    return true;
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace vx::exporter
