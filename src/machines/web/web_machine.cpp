#include "machines/web/web_machine.h"

#include <algorithm>
#include <cmath>

#include <emscripten.h>

#include "console/render/renderer.h"

// The page side of each call lives in the page's script (page/runs.js):
// Module['vx'] is the run that the page made this instance of the program
// for.

// Milliseconds on the page's clock: performance.now(), standing still while
// the tab is hidden.
EM_JS(double, js_now_ms, (), { return Module["vx"].now(); });

// Unwinds to the browser until `ms` have passed (ms < 0: no timer), or
// until the page hands over something the player did, or until the run is
// nudged.
EM_JS(void, js_sleep, (double ms), {
  Asyncify.handleSleep(function(wakeUp) { Module["vx"].sleep(wakeUp, ms); });
});

// Shows the frame.
EM_JS(void, js_present, (const unsigned char* rgba, int bytes), {
  Module["vx"].present(HEAPU8.subarray(rgba, rgba + bytes));
});

// What the game waits for (an Awaited of console/shared_values.h), and a
// jolt to feel (a Jolt).
EM_JS(void, js_awaiting, (int what), { Module["vx"].awaiting(what); });
EM_JS(void, js_jolt, (int what), { Module["vx"].jolt(what); });

// 32 random bits; and the seed that the page's address fixes, or -1.
EM_JS(double, js_seed_word, (), { return Module["vx"].seedWord(); });
EM_JS(double, js_fixed_seed, (), { return Module["vx"].fixedSeed(); });

// The sample rate of the running audio output, 0 when there is none yet.
EM_JS(int, js_audio_rate, (), { return Module["vx"].audioRate(); });
// New samples are due: lets the page top up its audio buffer now.
EM_JS(void, js_audio_pump, (), { Module["vx"].pumpAudio(); });

// localStorage item "virxanel." + name: its length, or Storage::kMissing or
// kDenied (console/shared_values.h). The first `cap` characters go to `buf`
// (a character that is not a byte as "?", as a stray byte would read).
EM_JS(int, js_storage_read, (const char* name, unsigned char* buf, int cap), {
  var value = Module["vx"].storageRead(UTF8ToString(name));
  if (typeof value !== "string") return value;
  var count = Math.min(value.length, cap);
  for (var i = 0; i < count; i++) {
    var c = value.charCodeAt(i);
    HEAPU8[buf + i] = c < 256 ? c : 63;
  }
  return value.length;
});
// Storage::kStored, or why not (kFull, kDenied).
EM_JS(int, js_storage_write, (const char* name, const unsigned char* bytes, int count), {
  var value = "";
  for (var i = 0; i < count; i += 4096) {
    value += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(count, i + 4096)));
  }
  return Module["vx"].storageWrite(UTF8ToString(name), value);
});

// The browser refused to keep the high-score file: told at once, beside the
// picture, rather than only when the program ends.
EM_JS(void, js_refused_save, (const char* reason), { Module["vx"].refusedSave(UTF8ToString(reason)); });

namespace vx {

namespace {

double to_ms(std::int64_t ns) { return static_cast<double>(ns) / 1e6; }

}  // namespace

WebMachine::WebMachine() : frame_(render::kFrameBytes), origin_ms_(js_now_ms()) {
  if (const int rate = js_audio_rate(); rate > 0) start_audio(rate);
}

std::int64_t WebMachine::now_ns() {
  const auto now = static_cast<std::int64_t>(std::llround((js_now_ms() - origin_ms_) * 1e6));
  last_now_ = std::max(last_now_, now);
  return last_now_;
}

void WebMachine::present(const View& view) {
  lost_ = false;
  render::render_frame(view, frame_);
  js_present(frame_.data(), static_cast<int>(frame_.size()));
  shown_text_.clear();
  seen_text_.clear();
  for (int row = 1; row <= Screen::kRows; ++row) {
    shown_text_ += view.screen.row_text(row);
    for (int col = 1; col <= Screen::kCols; ++col) {
      const Cell& cell = view.screen.cell(row, col);
      seen_text_ += (cell.fg & 15) == cell.bg ? ' ' : static_cast<char>(cell.ch);
    }
  }
}

void WebMachine::sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) {
  for (;;) {
    input_.repeat(now_ns());
    input_.take(keys);
    if (wake_on_key && !keys.empty()) return;
    const std::int64_t now = now_ns();
    if (now >= deadline || lost_) return;
    // A held control wakes it when it repeats.
    const std::int64_t wake = std::min(deadline, input_.next_repeat());
    js_sleep(wake == kNoDeadline ? -1.0 : to_ms(wake - now));
  }
}

void WebMachine::awaiting(Awaited what) {
  input_.awaiting(what);
  js_awaiting(static_cast<int>(what));
}

void WebMachine::jolt(Jolt what) { js_jolt(static_cast<int>(what)); }

void WebMachine::sound(const Tone& tone) {
  if (synth_) {
    synth_->queue(tone.freq_hz, tone.ticks);
    js_audio_pump();
    return;
  }
  // Silent until the page's audio runs: kept on the console's schedule, to
  // be played if it is not over by then.
  pending_.add(tone, now_ns());
}

void WebMachine::start_audio(int sample_rate) {
  if (synth_) return;
  synth_ = std::make_unique<SquareSynth>(sample_rate);
  for (const Tone& tone : pending_.take_unfinished(now_ns())) synth_->queue(tone.freq_hz, tone.ticks);
}

const std::int16_t* WebMachine::render_audio(int count) {
  if (!synth_ || count <= 0) return nullptr;
  samples_.resize(static_cast<std::size_t>(count));
  synth_->render(samples_.data(), samples_.size());
  return samples_.data();
}

bool WebMachine::audio_busy() const { return synth_ && !synth_->idle(); }

void WebMachine::stop_audio() { synth_.reset(); }

std::uint64_t WebMachine::seed() {
  if (const double fixed = js_fixed_seed(); fixed >= 0) return static_cast<std::uint64_t>(fixed);
  const auto high = static_cast<std::uint64_t>(js_seed_word());
  const auto low = static_cast<std::uint64_t>(js_seed_word());
  return (high << 32) ^ low ^ static_cast<std::uint64_t>(now_ns());
}

StoredFile WebMachine::read_file(const std::string& name) {
  StoredFile file;
  file.bytes.resize(kReadLimit + 1);
  const int length = js_storage_read(name.c_str(), reinterpret_cast<unsigned char*>(file.bytes.data()),
                                     static_cast<int>(file.bytes.size()));
  if (length == static_cast<int>(Storage::kMissing)) {
    file.status = StoredFile::Status::kMissing;
    file.bytes.clear();
    return file;
  }
  if (length < 0) {
    file.status = StoredFile::Status::kFailed;
    file.bytes.clear();
    file.reason = "the browser does not let this page read its storage";
    return file;
  }
  file.status = StoredFile::Status::kRead;
  file.cut = static_cast<std::size_t>(length) > kReadLimit;
  file.bytes.resize(std::min(static_cast<std::size_t>(length), kReadLimit));
  return file;
}

bool WebMachine::replace_file(const std::string& name, std::string_view bytes, std::string& reason) {
  // One setItem replaces the whole value: storage holds the old bytes or the new.
  const auto stored = static_cast<Storage>(js_storage_write(
      name.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size())));
  if (stored == Storage::kStored) return true;
  reason = stored == Storage::kFull ? "the browser's storage for this page is full"
                                    : "the browser does not let this page store anything";
  js_refused_save(reason.c_str());
  return false;
}

std::unique_ptr<WebMachine> open_web_machine(std::string&) { return std::make_unique<WebMachine>(); }

}  // namespace vx
