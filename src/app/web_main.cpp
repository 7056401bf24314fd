// The page's entry, as main.cpp is the native program's: the page makes a
// fresh instance of the program for each run (a game from the title, or a
// replay), opens the recording first when it is to replay one, then runs
// it. A game is recorded as it is played, in the format of --record; what
// it recorded so far (or the recording it replays) is recording(). The
// page reaches these through the exports of machines/web/page_exports.cpp.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "console/cp437.h"
#include "console/recording.h"
#include "game/game.h"
#include "scores/high_score_format.h"
#include "machines/web/page.h"
#include "machines/web/web_machine.h"

namespace {

// The machine of this run. It stays after the run has ended, with the
// last picture it showed, until the page drops the instance.
std::unique_ptr<vx::WebMachine> g_machine;

// What this run records, or the recording it replays: the bytes of a .vxr.
std::string g_recording;
// The recording was about to outgrow what a reader takes: it stopped there,
// and still replays up to that point.
bool g_recording_cut = false;

// The recording to replay, from open_recording(); and the run replaying it.
std::optional<vx::Recording> g_replay;
vx::Session* g_replaying = nullptr;

void keep_record(std::string_view line) {
  if (g_recording_cut || g_recording.size() + line.size() > vx::kMaxRecordingBytes) {
    g_recording_cut = true;
    return;
  }
  g_recording += line;
}

void tell_problems(const vx::Game& game) {
  // What went wrong keeping the high scores, told beneath the picture: the
  // page shows one text, so each problem is a sentence of it.
  std::string problems;
  for (const std::string& problem : game.high_score_problems) problems += (problems.empty() ? "" : "; ") + problem;
  if (!problems.empty()) vx::web::tell_problem(problems);
}

}  // namespace

namespace vx::web {

Refusal open_recording(const char* bytes, int size) {
  if (size < 0 || static_cast<std::size_t>(size) > kMaxRecordingBytes) return Refusal::kTooLarge;
  std::string text(bytes, static_cast<std::size_t>(size));
  Recording recording;
  std::string error;
  if (!parse_recording(text, recording, error)) {
    tell_problem(error);
    return Refusal::kNotARecording;
  }
  g_replay = std::move(recording);
  g_recording = std::move(text);
  g_recording_cut = false;
  return Refusal::kNone;
}

void run(int speed) {
  std::string error;
  g_machine = open_web_machine(error);
  SessionPlan plan;
  std::optional<Recorder> recorder;
  if (g_replay) {
    plan.replay = std::move(*g_replay);
    g_replay.reset();
    plan.speed = SpedUpMachine::valid_speed(speed) ? speed : 1;
    plan.speed_may_change = true;
  } else {
    g_recording.clear();
    g_recording_cut = false;
    plan.recorder = &recorder.emplace(keep_record);
  }
  Session session(*g_machine, std::move(plan));
  if (session.replays()) g_replaying = &session;
  session.run();
  // What the program drew last without waiting after it (a replay whose
  // last keys came all at once) stays on view.
  session.console().hold_frame();
  g_replaying = nullptr;
  if (recorder) tell_problems(session.game());
}

bool set_speed(int speed) {
  if (g_replaying == nullptr || !g_replaying->set_speed(speed)) return false;
  g_machine->lose_picture();
  return true;
}

std::string_view recording() { return g_recording; }

WebMachine* machine() { return g_machine.get(); }

std::string high_score_lines(std::string_view bytes) {
  int readable = 0;
  const HighScoreTable table = parse_high_scores(bytes, readable);
  std::string lines;
  for (int rank = 1; rank <= HighScoreTable::kRanks; ++rank) {
    const HighScoreEntry& entry = table.rank(rank);
    lines += std::to_string(entry.score) + "\t" + cp437_to_utf8(entry.name) + "\n";
  }
  return lines;
}

}  // namespace vx::web
