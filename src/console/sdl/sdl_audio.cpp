#include "console/sdl/sdl_audio.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include <SDL.h>

#include "console/clock.h"
#include "console/pending_tones.h"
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

// How long close() waits for an open still under way.
constexpr std::chrono::milliseconds kOpenWait{300};

std::int64_t steady_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

constexpr int kSampleRate = 48000;
// How long after the last tone's end the device is looked at for a rest:
// past the synthesiser's latency and the device's last buffer.
constexpr std::int64_t kRestAfterNanos = 100'000'000;

// 512 samples at 48 kHz: a tone starts within about 11 ms of being queued.
constexpr int kBufferSamples = 512;

}  // namespace

struct SdlAudio::Output {
  std::mutex mutex;  // guards everything below
  std::condition_variable opened;
  bool opening = false;    // the opening thread has not finished
  bool abandoned = false;  // close() gave up waiting for it
  int saved_stderr = -1;   // standard error while the opening keeps it quiet
  PendingTones pending;  // on the steady clock, until the device is ready
  bool failed = false;
  bool subsystem = false;
  std::uint32_t device = 0;
  bool paused = false;
  bool running = false;                // the device is unpaused
  std::int64_t sounding_until_ns = 0;  // when the tones queued so far end
  std::unique_ptr<SquareSynth> synth;

  void open_device();
  // Runs the device while a tone is due and it is not held; pauses it
  // otherwise. Called with the mutex held and the device open.
  void resume_if_due() {
    const bool due = !paused && !synth->idle();
    if (due != running) {
      running = due;
      SDL_PauseAudioDevice(device, due ? 0 : 1);
    }
  }
  static void callback(void* self, std::uint8_t* stream, int len) {
    auto* out = static_cast<Output*>(self);
    out->synth->render(reinterpret_cast<std::int16_t*>(stream), static_cast<std::size_t>(len) / sizeof(std::int16_t));
  }
};

void SdlAudio::open() {
  if (out_ != nullptr) return;
  out_ = std::make_shared<Output>();
  out_->opening = true;
  // The thread holds the output too: should close() leave it to itself, it
  // still has everything it uses.
  opener_ = std::thread([out = out_] {
    {
      std::lock_guard<std::mutex> lock(out->mutex);
      out->saved_stderr = quiet_stderr();
    }
    out->open_device();
    SDL_TLSCleanup();  // SDL keeps per-thread state, such as its error text
    std::lock_guard<std::mutex> lock(out->mutex);
    restore_stderr(std::exchange(out->saved_stderr, -1));
    out->opening = false;
    out->opened.notify_all();
  });
}

void SdlAudio::Output::open_device() {
  // Signals belong to the game's thread, which they must wake; this thread
  // and the audio thread that SDL starts from it never take them.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The disk and dummy drivers log at the critical level; say nothing.
  SDL_LogSetAllPriority(static_cast<SDL_LogPriority>(SDL_NUM_LOG_PRIORITIES));

  const auto give_up = [this] {
    std::lock_guard<std::mutex> lock(mutex);
    failed = true;
    pending.clear();
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return give_up();
  {
    std::lock_guard<std::mutex> lock(mutex);
    subsystem = true;
  }

  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &Output::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID opened_device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (opened_device == 0) return give_up();
  // The device starts paused, so the callback cannot run before the
  // synthesiser exists.
  std::lock_guard<std::mutex> lock(mutex);
  if (abandoned) {
    // Opened after all, but nobody is listening any more.
    SDL_CloseAudioDevice(opened_device);
    return;
  }
  synth = std::make_unique<SquareSynth>(have.freq);
  for (const Tone& tone : pending.take_unfinished(steady_ns())) synth->queue(tone.freq_hz, tone.ticks);
  device = opened_device;
  resume_if_due();
}

void SdlAudio::close() {
  if (out_ == nullptr) return;
  {
    std::unique_lock<std::mutex> lock(out_->mutex);
    if (!out_->opened.wait_for(lock, kOpenWait, [this] { return !out_->opening; })) {
      // Still opening: the program must not wait on a sound server that
      // does not answer. The thread keeps the output and ends on its own;
      // SDL's audio is left as it is for the rest of the run. Standard error
      // is the program's again, for what it has left to say.
      out_->abandoned = true;
      restore_stderr(std::exchange(out_->saved_stderr, -1));
      lock.unlock();
      opener_.detach();
      out_.reset();
      return;
    }
  }
  opener_.join();
  Output& out = *out_;
  if (out.subsystem) {
    QuietStderr quiet;
    // Closing the device waits for its callback to return and stops it.
    if (out.device != 0) SDL_CloseAudioDevice(out.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // SDL as a whole only when nothing else of it is in use: a window whose
    // display is gone leaves its video part for good.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }
  out_.reset();
}

std::int64_t SdlAudio::rendered_samples() {
  if (out_ == nullptr) return 0;
  std::lock_guard<std::mutex> lock(out_->mutex);
  if (out_->device == 0) return 0;
  SDL_LockAudioDevice(out_->device);
  const std::int64_t n = out_->synth->rendered();
  SDL_UnlockAudioDevice(out_->device);
  return n;
}

bool SdlAudio::playing() {
  if (out_ == nullptr) return false;
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->device != 0;
}

void SdlAudio::queue(const Tone& tone, std::int64_t now) {
  if (out_ == nullptr) return;
  Output& out = *out_;
  // The tone on the steady clock, which the opening thread reads too.
  const std::int64_t steady = steady_ns();
  Tone shifted = tone;
  shifted.start_ns += steady - now;
  shifted.end_ns += steady - now;
  std::lock_guard<std::mutex> lock(out.mutex);
  out.sounding_until_ns = std::max(out.sounding_until_ns, shifted.end_ns);
  if (out.device == 0) {
    // Not open yet: kept on the console's schedule, to be played if it is
    // not over by then.
    if (!out.failed) out.pending.add(shifted, steady);
    return;
  }
  SDL_LockAudioDevice(out.device);
  out.synth->queue(tone.freq_hz, tone.ticks);
  SDL_UnlockAudioDevice(out.device);
  out.resume_if_due();
}

std::int64_t SdlAudio::rest_if_silent() {
  if (out_ == nullptr) return -1;
  Output& out = *out_;
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.device == 0 || !out.running) return -1;
  const std::int64_t left = out.sounding_until_ns + kRestAfterNanos - steady_ns();
  if (left > 0) return left;
  // The estimate slips while the program is held (Ctrl-Z): the synthesiser
  // alone tells whether the sound has really died away.
  SDL_LockAudioDevice(out.device);
  const bool idle = out.synth->idle();
  SDL_UnlockAudioDevice(out.device);
  if (!idle) return kRestAfterNanos;
  out.running = false;
  SDL_PauseAudioDevice(out.device, 1);
  return -1;
}

void SdlAudio::pause(bool paused) {
  if (out_ == nullptr) return;
  std::lock_guard<std::mutex> lock(out_->mutex);
  out_->paused = paused;
  if (out_->device != 0) out_->resume_if_due();
}

}  // namespace vx
