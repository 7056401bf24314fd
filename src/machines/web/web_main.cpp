// The browser entry. The page makes a fresh instance of the program for each
// run (a game from the title, or a replay), calls vx_open() first when it is
// to replay a recording, then vx_run() (asynchronously: the game's waits
// unwind to the browser), and feeds the speaker through vx_audio_render().
// A game is recorded as it is played, in the format of --record; what it
// recorded so far (or the recording it replays) is vx_recording().

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <emscripten.h>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/recording.h"
#include "console/sped_up_machine.h"
#include "machines/web/web_machine.h"
#include "game/game.h"

// Shows a one-line message for the player beneath the picture.
EM_JS(void, js_tell_problem, (const char* text), { Module["vx"].tellProblem(UTF8ToString(text)); });

namespace {

// The machine of this run. It stays after the run has ended, with the
// last picture it showed, until the page drops the instance.
std::unique_ptr<vx::WebMachine> g_machine;

// What this run records, or the recording it replays: the bytes of a .vxr.
std::string g_recording;
// The recording was about to outgrow what a reader takes: it stopped there,
// and still replays up to that point.
bool g_recording_cut = false;

// The recording to replay, from vx_open(); and the clock it is watched on.
std::optional<vx::Recording> g_replay;
vx::SpedUpMachine* g_speed = nullptr;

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
  if (!problems.empty()) js_tell_problem(problems.c_str());
}

}  // namespace

extern "C" {

// Reads the `size` bytes at `bytes` as the recording the next vx_run()
// replays. 0, with the reason told to the page in one line, when it is not
// a recording the program can replay.
EMSCRIPTEN_KEEPALIVE int vx_open(const char* bytes, int size) {
  if (size < 0 || static_cast<std::size_t>(size) > vx::kMaxRecordingBytes) {
    js_tell_problem("it is larger than 4 MiB, which no recording is");
    return 0;
  }
  std::string text(bytes, static_cast<std::size_t>(size));
  vx::Recording recording;
  std::string error;
  if (!vx::parse_recording(text, recording, error)) {
    js_tell_problem(error.c_str());
    return 0;
  }
  g_replay = std::move(recording);
  g_recording = std::move(text);
  g_recording_cut = false;
  return 1;
}

// Runs the program once: a game from the title, recorded; or, after
// vx_open(), the recorded session watched at `speed` (1, 2, 4 or 8).
EMSCRIPTEN_KEEPALIVE void vx_run(int speed) {
  std::string error;
  g_machine = vx::open_web_machine(error);
  if (g_replay) {
    vx::SpedUpMachine fast(*g_machine, vx::SpedUpMachine::valid_speed(speed) ? speed : 1);
    g_speed = &fast;
    vx::ReplayMachine replay(fast, std::move(*g_replay));
    g_replay.reset();
    vx::Console console(replay, &replay);
    vx::Game game(console);
    vx::run_program(game);
    // What the program drew last without waiting after it (a replay whose
    // last keys came all at once) stays on view.
    console.hold_frame();
    g_speed = nullptr;
    return;
  }
  g_recording.clear();
  g_recording_cut = false;
  vx::Recorder recorder(keep_record);
  vx::RecordingMachine recording(*g_machine, recorder);
  vx::Console console(recording);
  console.set_journal(&recorder);
  vx::Game game(console);
  vx::run_program(game);
  console.hold_frame();
  recorder.end();
  tell_problems(game);
}

// A replay in progress goes on at `speed` from now on; 0 when nothing is
// replayed or the speed is not one offered.
EMSCRIPTEN_KEEPALIVE int vx_set_speed(int speed) {
  if (g_speed == nullptr || !vx::SpedUpMachine::valid_speed(speed)) return 0;
  g_speed->set_speed(speed);
  g_machine->lose_picture();
  return 1;
}

// The bytes of the recording and how many (at `size`).
EMSCRIPTEN_KEEPALIVE const char* vx_recording(int* size) {
  *size = static_cast<int>(g_recording.size());
  return g_recording.data();
}

EMSCRIPTEN_KEEPALIVE void vx_audio_start(int sample_rate) {
  if (g_machine != nullptr) g_machine->start_audio(sample_rate);
}

EMSCRIPTEN_KEEPALIVE void vx_audio_stop() {
  if (g_machine != nullptr) g_machine->stop_audio();
}

// The next `count` samples, as 16-bit integers; null when nothing plays.
EMSCRIPTEN_KEEPALIVE const std::int16_t* vx_audio_render(int count) {
  if (g_machine == nullptr || !g_machine->audio_busy()) return nullptr;
  return g_machine->render_audio(count);
}

// The characters on view, 25 rows of 80 CP437 codes (`seen`: as a player
// sees them), for a page that wants to read the screen (the tests do); null
// before the first run.
EMSCRIPTEN_KEEPALIVE const char* vx_shown_text(int seen) {
  if (g_machine == nullptr) return nullptr;
  return (seen != 0 ? g_machine->seen_text() : g_machine->shown_text()).c_str();
}

}  // extern "C"
