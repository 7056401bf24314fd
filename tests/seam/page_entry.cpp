// The seam's contract on the page's machine: this entry takes the place of
// the game's (src/app/web_main.cpp) in a build of the page of its own, so
// that the page's own script (src/machines/web/page/) runs it as it runs
// the game, on a run of its own. Each run plays the one case named in the page's address
// (?case=NAME) and leaves its summary in window.vxSeamResult. Outside, the
// page types (key events on the document, as the browser sends them),
// takes the picture away (as a change of a replay's speed does), shows the
// canvas, plays the synthesizer's samples and keeps localStorage.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten.h>

#include "console/render/renderer.h"
#include "machines/web/page.h"
#include "machines/web/web_machine.h"
#include "seam_cases.h"
#include "tone_lengths.h"

namespace {

// The case's name, from the page's address: at most `cap` - 1 of its
// characters at `out`, ended by a NUL.
EM_JS(void, js_case_name, (char* out, int cap), {
  var name = new URLSearchParams(location.search).get("case") || "";
  var count = Math.min(name.length, cap - 1);
  for (var i = 0; i < count; i++) HEAPU8[out + i] = name.charCodeAt(i) & 255;
  HEAPU8[out + count] = 0;
});

EM_JS(void, js_tell_result, (const char* text), { window["vxSeamResult"] = UTF8ToString(text); });

// A key event for `code`'s character on the document, `ms` from now.
EM_JS(void, js_type_later, (int code, int ms), {
  setTimeout(function() {
    document.dispatchEvent(new KeyboardEvent("keydown", {key: String.fromCharCode(code), bubbles: true, cancelable: true}));
  }, ms);
});

// Unwinds to the browser for `ms`: the page's events run meanwhile.
EM_JS(void, js_pause, (int ms), {
  Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, ms); });
});

// `ms` from now the picture is lost, and the sleeping run woken, as the
// page does when a replay's speed changes.
EM_JS(void, js_lose_picture_later, (int ms), {
  setTimeout(function() {
    Module["_vx_seam_lose_picture"]();
    Module["vx"].wake();
  }, ms);
});

// The pixels of the page's canvas that differ from `rgba` (720x400 RGBA).
EM_JS(int, js_canvas_differences, (const unsigned char* rgba, int bytes), {
  var canvas = document.getElementById("screen");
  var shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  if (shown.length !== bytes) return -1;
  var differ = 0;
  for (var i = 0; i < bytes; i += 4) {
    if (shown[i] !== HEAPU8[rgba + i] || shown[i + 1] !== HEAPU8[rgba + i + 1] || shown[i + 2] !== HEAPU8[rgba + i + 2])
      differ++;
  }
  return differ;
});

EM_JS(void, js_forget_item, (const char* name), { window.localStorage.removeItem("virxanel." + UTF8ToString(name)); });

// A gamepad of the standard mapping that the page sees through
// navigator.getGamepads (the browser's own Gamepad objects stood in for),
// plugged in; and its button `button` pressed `ms` from now, let go 150 ms
// later.
EM_JS(void, js_plug_pad, (), {
  var pad = {index: 0, id: "seam pad", connected: true, mapping: "standard", timestamp: 0, axes: [0, 0, 0, 0],
             buttons: Array.from({length: 17}, function() { return {pressed: false, value: 0}; })};
  var pads = [pad, null, null, null];
  navigator.getGamepads = function() { return pads; };
  window["vxSeamPad"] = pad;
  window.dispatchEvent(new Event("gamepadconnected"));
});
EM_JS(void, js_press_pad_later, (int button, int ms), {
  var pad = window["vxSeamPad"];
  setTimeout(function() {
    pad.buttons[button] = {pressed: true, value: 1};
    setTimeout(function() { pad.buttons[button] = {pressed: false, value: 0}; }, 150);
  }, ms);
});

constexpr int kSampleRate = 48000;

std::unique_ptr<vx::WebMachine> g_machine;

class PageOutside final : public vx::seam::Outside {
 public:
  explicit PageOutside(vx::WebMachine& machine) : machine_(machine) {
    // The speaker as the page's audio output pulls it, at its rate.
    machine_.start_audio(kSampleRate);
  }

  vx::Machine& machine() override { return machine_; }
  void type_later(char key, int after_ms) override { js_type_later(key, after_ms); }
  void pause(int ms) override { js_pause(ms); }
  bool lose_picture_later(int after_ms) override {
    js_lose_picture_later(after_ms);
    return true;
  }
  bool shows(const vx::View& view, std::string& seen) override {
    const std::vector<std::uint8_t> want = vx::render::render_frame(view.screen, view.cursor, view.phase);
    const int differ = js_canvas_differences(want.data(), static_cast<int>(want.size()));
    seen = differ < 0 ? "the canvas is not 720x400" : std::to_string(differ) + " pixels differ from the renderer's picture";
    return differ == 0;
  }
  double heard_hz() override {
    std::vector<std::int16_t> samples;
    for (int blocks = 0; blocks < 100 && machine_.audio_busy(); ++blocks) {
      const std::int16_t* block = machine_.render_audio(kSampleRate / 10);
      samples.insert(samples.end(), block, block + kSampleRate / 10);
    }
    const auto tones = vx::testing::measure_tones(samples, kSampleRate);
    return tones.empty() ? 0 : tones.back().freq_hz;
  }
  std::string file_name() override {
    js_forget_item("seam-file");
    return "seam-file";
  }
  bool plug_pad() override {
    js_plug_pad();
    return true;
  }
  void press_pad_later(vx::PadControl control, int after_ms) override {
    // The buttons' places in the standard mapping.
    js_press_pad_later(control == vx::PadControl::kSouth ? 0 : control == vx::PadControl::kEast ? 1 : 9, after_ms);
  }

 private:
  vx::WebMachine& machine_;
};

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void vx_seam_lose_picture() {
  if (g_machine != nullptr) g_machine->lose_picture();
}

namespace vx::web {

Refusal open_recording(const char*, int) { return Refusal::kNotARecording; }

void run(int) {
  std::string error;
  g_machine = open_web_machine(error);
  char name[128];
  js_case_name(name, sizeof name);
  const seam::Case* c = seam::find_case(name);
  std::string summary = std::string("no case is called '") + name + "'";
  if (c != nullptr) {
    PageOutside outside(*g_machine);
    seam::Checks checks;
    c->run(outside, checks);
    summary = checks.summary();
  }
  js_tell_result(summary.c_str());
}

bool set_speed(int) { return false; }

std::string_view recording() { return {}; }

WebMachine* machine() { return g_machine.get(); }

std::string high_score_lines(std::string_view) { return {}; }

}  // namespace vx::web
