// The functions the page calls (its script, page/), exported from the browser build:
// each hands the call to the program's entry or to this run's machine.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten.h>

#include "machines/web/page.h"
#include "machines/web/page_picture.h"

namespace {

EM_JS(void, js_tell_problem, (const char* text), { Module["vx"].tellProblem(UTF8ToString(text)); });

}  // namespace

namespace vx::web {

void tell_problem(const std::string& text) { js_tell_problem(text.c_str()); }

}  // namespace vx::web

extern "C" {

// Reads the `size` bytes at `bytes` as the recording the next vx_run()
// replays: a Refusal (console/shared_values.h), 0 when it is one.
EMSCRIPTEN_KEEPALIVE int vx_open(const char* bytes, int size) {
  return static_cast<int>(vx::web::open_recording(bytes, size));
}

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

// What the player did (machines/web/page_input.h), at this moment: a key
// of the keyboard by its code; one of the page's own buttons, by the code
// of its key, down or up; a gamepad's buttons (bit i: button i of the
// standard mapping) and its left stick; a gamepad gone. Each returns how
// many keys it gave; nothing happens before the run has its machine.
EMSCRIPTEN_KEEPALIVE int vx_key(int code) {
  vx::WebMachine* machine = vx::web::machine();
  return machine != nullptr ? machine->input().key(code) : 0;
}

EMSCRIPTEN_KEEPALIVE int vx_button(int code, int down) {
  vx::WebMachine* machine = vx::web::machine();
  return machine != nullptr ? machine->input().button(code, down != 0, machine->now_ns()) : 0;
}

EMSCRIPTEN_KEEPALIVE int vx_pad(int pad, int pressed, double x) {
  vx::WebMachine* machine = vx::web::machine();
  return machine != nullptr ? machine->input().pad(pad, static_cast<std::uint32_t>(pressed), x, machine->now_ns()) : 0;
}

EMSCRIPTEN_KEEPALIVE void vx_pad_gone(int pad) {
  if (vx::WebMachine* machine = vx::web::machine()) machine->input().pad_gone(pad);
}

// The high-score table of the `size` bytes at `bytes` (a high-score file),
// as web/page.h's high_score_lines tells it, ended by a NUL.
EMSCRIPTEN_KEEPALIVE const char* vx_high_scores(const char* bytes, int size) {
  static std::string lines;
  lines = vx::web::high_score_lines(std::string_view(bytes, size > 0 ? static_cast<std::size_t>(size) : 0));
  return lines.c_str();
}

// The picture's size in device pixels in a room of `width` x `height`
// device pixels, in the shape named `shape` ("1:1" or "4:3"), by a whole
// scale where one fits when `whole` (web/page_picture.h): width then height,
// at the address returned; null for a shape that has no such name.
EMSCRIPTEN_KEEPALIVE const int* vx_picture_size(int width, int height, const char* shape, int whole) {
  static int size[2];
  vx::PictureShape named{};
  if (!vx::picture_shape_named(shape, named)) return nullptr;
  const vx::PictureSize shown = vx::web::page_picture_size(width, height, named, whole != 0);
  size[0] = shown.width;
  size[1] = shown.height;
  return size;
}

// The picture row (16 bits each) that each of `rows` device rows shows
// (web/page_picture.h); null for no rows or more than a screen has.
EMSCRIPTEN_KEEPALIVE const std::uint16_t* vx_picture_rows(int rows) {
  static std::vector<std::uint16_t> source;
  if (rows <= 0 || rows > 32768) return nullptr;
  source = vx::web::picture_rows(rows);
  return source.data();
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
