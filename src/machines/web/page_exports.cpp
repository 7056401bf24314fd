// The functions the page calls (shell.js), exported from the browser build:
// each hands the call to the program's entry or to this run's machine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <emscripten.h>

#include "machines/web/page.h"

namespace {

EM_JS(void, js_tell_problem, (const char* text), { Module["vx"].tellProblem(UTF8ToString(text)); });

}  // namespace

namespace vx::web {

void tell_problem(const std::string& text) { js_tell_problem(text.c_str()); }

}  // namespace vx::web

extern "C" {

// Reads the `size` bytes at `bytes` as the recording the next vx_run()
// replays; 0 when it is not one.
EMSCRIPTEN_KEEPALIVE int vx_open(const char* bytes, int size) { return vx::web::open_recording(bytes, size) ? 1 : 0; }

// Runs the program once (asynchronously: its waits unwind to the browser).
EMSCRIPTEN_KEEPALIVE void vx_run(int speed) { vx::web::run(speed); }

EMSCRIPTEN_KEEPALIVE int vx_set_speed(int speed) { return vx::web::set_speed(speed) ? 1 : 0; }

// The bytes of the recording and how many (at `size`).
EMSCRIPTEN_KEEPALIVE const char* vx_recording(int* size) {
  const std::string_view bytes = vx::web::recording();
  *size = static_cast<int>(bytes.size());
  return bytes.data();
}

EMSCRIPTEN_KEEPALIVE void vx_audio_start(int sample_rate) {
  if (vx::WebMachine* machine = vx::web::machine()) machine->start_audio(sample_rate);
}

EMSCRIPTEN_KEEPALIVE void vx_audio_stop() {
  if (vx::WebMachine* machine = vx::web::machine()) machine->stop_audio();
}

// The next `count` samples, as 16-bit integers; null when nothing plays.
EMSCRIPTEN_KEEPALIVE const std::int16_t* vx_audio_render(int count) {
  vx::WebMachine* machine = vx::web::machine();
  if (machine == nullptr || !machine->audio_busy()) return nullptr;
  return machine->render_audio(count);
}

// The characters on view, 25 rows of 80 CP437 codes (`seen`: as a player
// sees them), for a page that wants to read the screen (the tests do); null
// before the first run.
EMSCRIPTEN_KEEPALIVE const char* vx_shown_text(int seen) {
  vx::WebMachine* machine = vx::web::machine();
  if (machine == nullptr) return nullptr;
  return (seen != 0 ? machine->seen_text() : machine->shown_text()).c_str();
}

}  // extern "C"
