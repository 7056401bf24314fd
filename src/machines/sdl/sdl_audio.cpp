#include "machines/sdl/sdl_audio.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <SDL.h>

#include "console/audio_output.h"
#include "machines/posix/posix_clock.h"
#include "machines/sdl/disk_capture.h"
#include "console/square_synth.h"

namespace vx {

namespace {

// Points standard error at /dev/null, for the audio libraries print
// diagnostics while a device is probed, which would scar the screen. Returns
// a copy of what it was (or -1), for restore_stderr().
int quiet_stderr() {
  const int saved = ::dup(2);
  const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null_fd >= 0) ::dup2(null_fd, 2);
  if (null_fd >= 0) ::close(null_fd);
  return saved;
}

void restore_stderr(int saved) {
  if (saved < 0) return;
  ::dup2(saved, 2);
  ::close(saved);
}

// Standard error quiet for its lifetime.
class QuietStderr {
 public:
  QuietStderr() : saved_(quiet_stderr()) {}
  ~QuietStderr() { restore_stderr(saved_); }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_;
};

// How often an output whose tones should be over, but whose synthesiser
// still sounds (its device running behind the clock), is looked at again.
constexpr std::chrono::milliseconds kLookAgain{100};

constexpr int kSampleRate = 48000;

// 512 samples at 48 kHz: a tone starts within about 11 ms of being queued.
constexpr int kBufferSamples = 512;
// What a PulseAudio server (or PipeWire's) holds of the stream, in
// milliseconds. SDL asks for one buffer, which leaves its thread no time to
// spare: a desktop busy for a few milliseconds would leave a hole in a tone.
// The client library reads it from the environment; a player's own setting
// is kept.
constexpr const char* kServerLatencyMs = "40";
// A sound server starts a new stream by reworking its first moments, about
// as long as what it holds of it: a tone in them loses its start (PulseAudio
// 16 drops a millisecond or more of it; its own pacat, whose stream starts
// with the sound, loses nothing). So through a sound server the first
// buffers of an opening are silence, a buffer longer than what the server
// holds, and the first tone starts after them, whole. The drivers that write
// to a device or a file start at once.
int server_lead_buffers() {
  const char* held = std::getenv("PULSE_LATENCY_MSEC");
  const long ms = std::clamp(held != nullptr ? std::strtol(held, nullptr, 10) : 0L, 0L, 2000L);
  return static_cast<int>(ms * kSampleRate / 1000 / kBufferSamples) + 2;
}

bool a_sound_server(const std::string& driver) {
  return driver == "pulseaudio" || driver == "pipewire" || driver == "jack";
}

}  // namespace

// The mutex guards all of it but `device`. The tones wait (`pending`) on
// the schedule's clock: SDL's callback starts them as they come due, the
// first of an opening at once, however late it is. Nothing clears them but
// a failure to open.
struct SdlAudio::Output : AudioOutput {
  enum class State { kClosed, kOpening, kOpen, kClosing, kFailed };

  using AudioOutput::AudioOutput;

  State state = State::kClosed;
  bool abandoned = false;  // close() gave up waiting for an open
  int saved_stderr = -1;   // standard error while an open keeps it quiet

  // The schedule's clock: the steady clock less the time held by pause().
  bool paused = false;
  std::int64_t paused_at_ns = 0;
  std::int64_t paused_total_ns = 0;

  bool fresh = false;              // opened, and its first tone is still to start
  int lead_buffers = 0;            // buffers of silence the device still takes before any tone
  int server_lead = 0;             // those of an opening through a sound server
  std::int64_t opened_ns = 0;      // on the steady clock, when the opening under way began

  // The synthesiser of the opening under way; its callback renders under
  // the mutex.
  std::unique_ptr<SquareSynth> synth;
  std::int64_t rendered_before = 0;  // samples of the openings before it
  Stats stats;

  std::string driver;   // the driver the first opening found
  DiskCapture capture;  // the disk driver's file, when that driver is named
  std::FILE* log = nullptr;

  // The worker's alone: SDL's audio is called from that thread only, and
  // never with the mutex held, for the callback takes the mutex while SDL
  // holds the device's own lock.
  std::uint32_t device = 0;

  std::int64_t schedule_ns() const { return (paused ? paused_at_ns : posix::monotonic_ns()) - paused_total_ns; }

  void run();
  void open_device();
  void close_device(bool rest);
  void fail(std::unique_lock<std::mutex>& lock);

  static void callback(void* self, std::uint8_t* stream, int len) {
    auto* out = static_cast<Output*>(self);
    auto* samples = reinterpret_cast<std::int16_t*>(stream);
    const std::size_t count = static_cast<std::size_t>(len) / sizeof(std::int16_t);
    std::lock_guard<std::mutex> lock(out->mutex);
    if (out->paused || out->synth == nullptr) {
      std::fill(samples, samples + count, std::int16_t{0});
      return;
    }
    // A device on its way out plays out what it has, but starts nothing:
    // a tone queued as it closes waits for the next opening.
    if (out->lead_buffers > 0) {
      --out->lead_buffers;
    } else if (out->state == State::kOpen) {
      out->start_due();
    }
    out->synth->render(samples, count);
  }

  // The tones due now go to the synthesiser, which plays each whole after
  // the one before it. The first tone of an opening starts with the first
  // samples the device takes, however late it is: how late is noted.
  void start_due() {
    const std::int64_t now = schedule_ns();
    const std::vector<Tone> due = pending.due(now);
    if (due.empty()) return;
    const std::int64_t late = std::max<std::int64_t>(now - due.front().start_ns, 0);
    if (synth->idle()) stats.last_run_late_ns = late;
    if (fresh) {
      stats.last_late_ns = late;
      stats.last_open_ns = posix::monotonic_ns() - opened_ns;
      fresh = false;
    }
    for (const Tone& tone : due) synth->queue(tone.freq_hz, tone.ticks);
  }
};

// The output's own thread: opens the device when a tone comes, closes it
// when the tones have been silent for rest_after_ns, and sleeps otherwise,
// on a condition with no time limit while the output rests.
void SdlAudio::Output::run() {
  // Signals belong to the game's thread, which they must wake; this thread
  // and those that SDL starts from it never take them.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  pthread_setname_np(pthread_self(), "vx-sound");
  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    // A tone queued while the output closed is waiting too: it opens again.
    if (state == State::kClosed && !pending.empty()) {
      state = State::kOpening;
      lock.unlock();
      open_device();
      lock.lock();
      continue;
    }
    if (state == State::kOpen && !paused) {
      const std::int64_t left = rest_left_ns(schedule_ns());
      // The estimate is the schedule's: the synthesiser alone tells whether
      // the device has played it out.
      if (left <= 0 && pending.empty() && synth->idle()) {
        state = State::kClosing;
        lock.unlock();
        close_device(true);
        lock.lock();
        continue;
      }
      if (left > 0) {
        wake.wait_for(lock, std::chrono::nanoseconds(left));
      } else {
        wake.wait_for(lock, kLookAgain);
      }
      continue;
    }
    wake.wait(lock);
  }
  const bool open = state == State::kOpen;
  if (open) state = State::kClosing;
  lock.unlock();
  if (open) close_device(false);
  capture.finish();
  lock.lock();
  if (log != nullptr) std::fclose(std::exchange(log, nullptr));
  SDL_TLSCleanup();  // SDL keeps per-thread state, such as its error text
  end();
}

void SdlAudio::Output::fail(std::unique_lock<std::mutex>& lock) {
  if (!lock.owns_lock()) lock.lock();
  restore_stderr(std::exchange(saved_stderr, -1));
  // No later tone tries again: without a device the game stays silent.
  state = State::kFailed;
  pending.clear();
}

void SdlAudio::Output::open_device() {
  std::unique_lock<std::mutex> lock(mutex);
  ++stats.attempts;
  opened_ns = posix::monotonic_ns();
  saved_stderr = quiet_stderr();
  const std::string known_driver = driver;
  lock.unlock();

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The disk and dummy drivers log at the critical level; say nothing.
  SDL_LogSetAllPriority(static_cast<SDL_LogPriority>(SDL_NUM_LOG_PRIORITIES));
  // Once a driver has opened, only that one is started again, without
  // probing those before it.
  if (!known_driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, known_driver.c_str(), SDL_HINT_OVERRIDE);
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return fail(lock);
  const char* current = SDL_GetCurrentAudioDriver();
  const std::string found = current != nullptr ? current : "";
  if (found == "disk" && capture.prepared() && !capture.start()) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(lock);
  }

  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Output::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID opened = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (opened == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return fail(lock);
  }
  // The device starts paused, so the callback cannot run before the
  // synthesiser exists.
  device = opened;
  lock.lock();
  restore_stderr(std::exchange(saved_stderr, -1));
  driver = found;
  synth = std::make_unique<SquareSynth>(have.freq);
  fresh = true;
  lead_buffers = a_sound_server(found) ? server_lead : 0;
  state = State::kOpen;
  ++stats.opens;
  lock.unlock();
  SDL_PauseAudioDevice(opened, 0);
}

void SdlAudio::Output::close_device(bool rest) {
  {
    QuietStderr quiet;
    // Closing the device waits for its callback to return and stops it;
    // shutting the audio down ends the driver's threads.
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  device = 0;
  std::lock_guard<std::mutex> lock(mutex);
  if (log != nullptr && !fresh) {
    std::fprintf(log, "opening open_ns %lld late_ns %lld\n", static_cast<long long>(stats.last_open_ns),
                 static_cast<long long>(stats.last_late_ns));
    std::fflush(log);
  }
  if (rest) ++stats.rests;
  rendered_before += synth->rendered();
  synth.reset();
  fresh = false;
  state = State::kClosed;
}

void SdlAudio::open() {
  if (out_) return;
  auto out = std::make_shared<Output>(std::chrono::nanoseconds(rest_after_).count());
  out->capture.prepare();
  // Before any other thread reads the environment.
  ::setenv("PULSE_LATENCY_MSEC", kServerLatencyMs, 0);
  out->server_lead = server_lead_buffers();
  if (const char* path = std::getenv("VX_AUDIO_LOG"); path != nullptr && *path != '\0')
    out->log = std::fopen(path, "we");
  // The synthesiser's band-limited step is worked out once, which takes a
  // few milliseconds: here, before the first tone, which would otherwise
  // wait that long for the output's thread to start opening.
  { const SquareSynth first(kSampleRate); }
  // The output's thread, which sleeps until the first tone comes.
  out_.start(std::move(out));
}

void SdlAudio::close() {
  if (!out_) return;
  Output& opened = *out_;
  const std::shared_ptr<Output> out = out_.stop([&opened] {
    if (opened.state != Output::State::kOpening) return false;
    // Still opening: the program must not wait on a sound server that does
    // not answer. The thread keeps the output and ends on its own; SDL's
    // audio is left as it is for the rest of the run. Standard error is the
    // program's again, for what it has left to say.
    opened.abandoned = true;
    restore_stderr(std::exchange(opened.saved_stderr, -1));
    return true;
  });
  if (out == nullptr) return;
  // SDL as a whole only when nothing else of it is in use: a window whose
  // display is gone leaves its video part for good.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
    QuietStderr quiet;
    SDL_Quit();
  }
  if (out->log != nullptr) std::fclose(std::exchange(out->log, nullptr));
}

std::int64_t SdlAudio::rendered_samples() {
  if (!out_) return 0;
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->rendered_before + (out_->synth != nullptr ? out_->synth->rendered() : 0);
}

bool SdlAudio::playing() {
  if (!out_) return false;
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->state == Output::State::kOpen || out_->state == Output::State::kClosing;
}

SdlAudio::Stats SdlAudio::stats() {
  if (!out_) return {};
  std::lock_guard<std::mutex> lock(out_->mutex);
  Stats stats = out_->stats;
  stats.given_up = out_->pending.given_up();
  return stats;
}

void SdlAudio::queue(const Tone& tone, std::int64_t now) {
  if (!out_) return;
  Output& out = *out_;
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.state == Output::State::kFailed || out.stopping) return;
  // The tone on the schedule's clock, which the output's thread reads too.
  const std::int64_t at = out.schedule_ns();
  Tone scheduled = tone;
  scheduled.start_ns += at - now;
  scheduled.end_ns += at - now;
  // Started by the callback when it comes due, whether the output is open,
  // opening, closing or at rest.
  out.take(scheduled, at);
  if (out.state == Output::State::kClosed) out.wake.notify_one();
}

void SdlAudio::pause(bool paused) {
  if (!out_) return;
  Output& out = *out_;
  std::lock_guard<std::mutex> lock(out.mutex);
  if (paused == out.paused) return;
  const std::int64_t now = posix::monotonic_ns();
  if (paused) {
    out.paused_at_ns = now;
  } else {
    out.paused_total_ns += now - out.paused_at_ns;
  }
  out.paused = paused;
  out.wake.notify_one();
}

}  // namespace vx
