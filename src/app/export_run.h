#pragma once
// --export on any system: the replay made into a picture, without showing
// it, by the system's encoders. The picture goes to a new file beside OUT,
// which takes OUT's place only once it is whole; OUT itself is refused when
// it is a folder, the high-score file or a file the player may not write.
// The entry of each system (main.cpp, windows_main.cpp) supplies its file
// of the picture, its encoders and its progress line on standard error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/program_run.h"
#include "app/session.h"
#include "console/picture_format.h"
#include "console/recording.h"
#include "console/recording_file.h"
#include "machines/export/encoding.h"
#include "machines/export/progress_line.h"
#include "machines/export/replay_export.h"

namespace vx {

// Exports `recording` as `command` asks into `out` (the system's file that
// takes OUT's place once whole, not opened yet); its exit status.
inline int export_run(const CommandLine& command, const Recording& recording, const SessionPlan& plan,
                      RecordingFile& out, const exporter::Encoders& encoders, exporter::ProgressLine& progress,
                      const TellLine& tell) {
  exporter::ExportRequest request;
  exporter::format_of(command.export_path, request.format);
  request.scale = command.scale;
  request.shape = command.aspect;
  request.from_play = command.from_play;
  request.from_ns = command.from_ns;
  request.to_ns = command.to_ns;
  std::string why;
  if (!out.open(command.export_path, plan.high_score_place, why)) {
    tell("virxanel: " + why);
    return 1;
  }
  // Each run on the export's machine: the replay, which no one watches.
  std::optional<Session> session;
  const auto open = [&](Machine& machine) -> exporter::Replaying {
    SessionPlan replayed = plan;
    replayed.replay = recording;
    replayed.replay_watched = false;
    session.emplace(machine, std::move(replayed));
    return {session->console(), *session->replay()};
  };
  const auto play = [&](Console&) { session->run(); };
  const auto sink = [&out](std::string_view bytes) {
    out.write(bytes);
    return out.failure().empty();
  };
  request.progress = [&progress](std::int64_t done, std::int64_t total) { progress.update(done, total); };
  const bool made = exporter::export_replay(recording, request, encoders, open, play, sink, why);
  progress.clear();
  if (!made) {
    tell("virxanel: " + (out.failure().empty() ? command.replay_path + ": " + why : out.failure()));
    return 1;
  }
  if (!out.failure().empty()) {
    tell("virxanel: " + out.failure());
    return 1;
  }
  if (!out.commit(why)) {
    tell("virxanel: " + why);
    return 1;
  }
  return 0;
}

}  // namespace vx
