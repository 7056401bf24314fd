#include "machines/web/web_machine.h"

#include <algorithm>
#include <cmath>

#include <emscripten.h>

#include "console/render/renderer.h"
#include "machines/web/asking.h"
#include "machines/web/key_codes.h"

// The page side of each call lives in shell.js: Module['vx'] is the run that
// the page made this instance of the program for.

// Milliseconds on the page's clock: performance.now(), standing still while
// the tab is hidden.
EM_JS(double, js_now_ms, (), { return Module["vx"].now(); });

// Unwinds to the browser until `ms` have passed (ms < 0: no timer), or with
// `wake_on_key` until a key arrives, or until the run is nudged.
EM_JS(void, js_sleep, (double ms, int wake_on_key), {
  Asyncify.handleSleep(function(wakeUp) { Module["vx"].sleep(wakeUp, ms, wake_on_key); });
});

// Moves the keys typed so far into `out` (at most `cap` entries): a Unicode
// code point for a character, 8, 13 or 27 for Backspace, Enter and Escape,
// or -(scan code) for a cursor key. Returns how many.
EM_JS(int, js_take_keys, (int* out, int cap), {
  var keys = Module["vx"].takeKeys(cap);
  for (var i = 0; i < keys.length; i++) HEAP32[(out >> 2) + i] = keys[i];
  return keys.length;
});

// Shows the frame; `asking` is what the game waits for (web/asking.h).
EM_JS(void, js_present, (const unsigned char* rgba, int bytes, int asking), {
  Module["vx"].present(HEAPU8.subarray(rgba, rgba + bytes), asking);
});

// 32 random bits; and the seed that the page's address fixes, or -1.
EM_JS(double, js_seed_word, (), { return Module["vx"].seedWord(); });
EM_JS(double, js_fixed_seed, (), { return Module["vx"].fixedSeed(); });

// The sample rate of the running audio output, 0 when there is none yet.
EM_JS(int, js_audio_rate, (), { return Module["vx"].audioRate(); });
// New samples are due: lets the page top up its audio buffer now.
EM_JS(void, js_audio_pump, (), { Module["vx"].pumpAudio(); });

// localStorage item "virxanel." + name: its length, -1 when there is none,
// -2 when storage cannot be read. The first `cap` characters go to `buf`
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
// 1 when stored, 0 when the browser refused.
EM_JS(int, js_storage_write, (const char* name, const unsigned char* bytes, int count), {
  var value = "";
  for (var i = 0; i < count; i += 4096) {
    value += String.fromCharCode.apply(null, HEAPU8.subarray(bytes + i, bytes + Math.min(count, i + 4096)));
  }
  return Module["vx"].storageWrite(UTF8ToString(name), value);
});

namespace vx {

namespace {

constexpr int kKeyBatch = 64;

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
  js_present(frame_.data(), static_cast<int>(frame_.size()), static_cast<int>(web::asking_of(view)));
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
    take_keys(keys);
    if (wake_on_key && !keys.empty()) return;
    const std::int64_t now = now_ns();
    if (now >= deadline || lost_) return;
    js_sleep(deadline == kNoDeadline ? -1.0 : to_ms(deadline - now), wake_on_key ? 1 : 0);
  }
}

void WebMachine::take_keys(KeyQueue& keys) {
  int codes[kKeyBatch];
  for (;;) {
    const int count = js_take_keys(codes, kKeyBatch);
    for (int i = 0; i < count; ++i) {
      if (std::string key = web::key_for_code(codes[i]); !key.empty()) keys.push_back(std::move(key));
    }
    if (count < kKeyBatch) return;
  }
}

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
  if (length == -1) {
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
  if (js_storage_write(name.c_str(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       static_cast<int>(bytes.size())) == 1) {
    return true;
  }
  reason = "the browser refused to store it";
  return false;
}

std::unique_ptr<WebMachine> open_web_machine(std::string&) { return std::make_unique<WebMachine>(); }

}  // namespace vx
