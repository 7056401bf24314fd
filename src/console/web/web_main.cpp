// The browser entry: the page calls vx_run() (asynchronously: the game's
// waits unwind to the browser) each time the program is to run from the
// title, and feeds the speaker through vx_audio_render().

#include <memory>
#include <string>

#include <emscripten.h>

#include "app/main_loop.h"
#include "console/console.h"
#include "console/web/web_machine.h"
#include "game/game.h"

// Shows a one-line message for the player beneath the picture.
EM_JS(void, js_tell_problem, (const char* text), { vxPage.tellProblem(UTF8ToString(text)); });

namespace {

// The machine of the run in progress, for the page's audio calls.
vx::WebMachine* g_machine = nullptr;

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void vx_run() {
  std::string error;
  const std::unique_ptr<vx::WebMachine> machine = vx::open_web_machine(error);
  g_machine = machine.get();
  vx::Console console(*machine);
  vx::Game game(console);
  vx::run_program(game);
  g_machine = nullptr;
  // What went wrong keeping the high scores, told beneath the picture: the
  // page shows one text, so each problem is a sentence of it.
  std::string problems;
  for (const std::string& problem : game.high_score_problems) problems += (problems.empty() ? "" : "; ") + problem;
  if (!problems.empty()) js_tell_problem(problems.c_str());
}

EMSCRIPTEN_KEEPALIVE void vx_audio_start(int sample_rate) {
  if (g_machine != nullptr) g_machine->start_audio(sample_rate);
}

// The next `count` samples, as 16-bit integers; null when nothing plays.
EMSCRIPTEN_KEEPALIVE const std::int16_t* vx_audio_render(int count) {
  if (g_machine == nullptr || !g_machine->audio_busy()) return nullptr;
  return g_machine->render_audio(count);
}

// The characters on view, 25 rows of 80 CP437 codes, for a page that wants
// to read the screen (the tests do); null between runs.
EMSCRIPTEN_KEEPALIVE const char* vx_shown_text() {
  return g_machine != nullptr ? g_machine->shown_text().c_str() : nullptr;
}

}  // extern "C"
