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

#include "console/pending_tones.h"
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

// How long close() waits for an open still under way.
constexpr std::chrono::milliseconds kOpenWait{300};
// How often an output whose tones should be over, but whose synthesiser
// still sounds (its device running behind the clock), is looked at again.
constexpr std::chrono::milliseconds kLookAgain{100};

constexpr int kSampleRate = 48000;

// 512 samples at 48 kHz: a tone starts within about 11 ms of being queued.
constexpr int kBufferSamples = 512;

}  // namespace

struct SdlAudio::Output {
  enum class State { kClosed, kOpening, kOpen, kClosing, kFailed };

  explicit Output(std::int64_t rest_ns) : rest_after_ns(rest_ns) {}

  const std::int64_t rest_after_ns;
  std::mutex mutex;  // guards everything below but `device`
  std::condition_variable wake;      // something for the worker to do
  std::condition_variable finished;  // the worker has ended
  State state = State::kClosed;
  bool stopping = false;   // close() has been called
  bool abandoned = false;  // close() gave up waiting for an open
  bool done = false;       // the worker has ended
  int saved_stderr = -1;   // standard error while an open keeps it quiet

  // The schedule's clock: the steady clock less the time held by pause().
  bool paused = false;
  std::int64_t paused_at_ns = 0;
  std::int64_t paused_total_ns = 0;

  // Tones queued while the output is not ready, on the schedule's clock,
  // until the first callback of an opening takes them.
  PendingTones pending;
  bool fresh = false;              // opened, and its first callback is still to come
  bool reopening = false;          // it has been open before: it rested since
  bool first_due_known = false;    // first_due_ns is that of a tone waiting
  std::int64_t first_due_ns = 0;   // the start of the tone that opens the output
  std::int64_t sounding_until_ns = 0;  // when the tones queued so far end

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
    if (out->fresh) out->hand_over();
    out->synth->render(samples, count);
  }

  // The first callback of an opening: the tones waiting start from where
  // their schedule has got now, as the first samples are rendered. The
  // very first opening, at start-up, plays its first tone whole instead, a
  // moment late: the game's first tones then sound exactly as long as
  // they were asked for.
  void hand_over() {
    const std::int64_t now = schedule_ns();
    const PendingTones::Handover handover = pending.take_from(now);
    const std::int64_t first_over = reopening ? handover.first_over_ns : 0;
    reopening = true;
    for (std::size_t i = 0; i < handover.tones.size(); ++i) {
      const Tone& tone = handover.tones[i];
      synth->queue(tone.freq_hz, tone.ticks, i == 0 ? first_over : 0);
    }
    if (first_due_known) stats.last_late_ns = std::max<std::int64_t>(now - first_due_ns, 0);
    first_due_known = false;
    fresh = false;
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
  // The synthesiser's band-limited step is worked out once, which takes a
  // good part of a tick: now, before the first tone, which would otherwise
  // lose that much of its start.
  { const SquareSynth first(kSampleRate); }

  std::unique_lock<std::mutex> lock(mutex);
  while (!stopping) {
    if (state == State::kClosed && pending.size() > 0) {
      state = State::kOpening;
      lock.unlock();
      open_device();
      lock.lock();
      continue;
    }
    if (state == State::kOpen && !paused) {
      const std::int64_t left = sounding_until_ns + rest_after_ns - schedule_ns();
      // The estimate is the schedule's: the synthesiser alone tells whether
      // the device has played it out.
      if (left <= 0 && (fresh || synth->idle())) {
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
  done = true;
  finished.notify_all();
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
  if (log != nullptr && stats.last_late_ns >= 0 && !fresh) {
    std::fprintf(log, "opening late_ns %lld\n", static_cast<long long>(stats.last_late_ns));
    std::fflush(log);
  }
  if (rest) ++stats.rests;
  rendered_before += synth->rendered();
  synth.reset();
  fresh = false;
  first_due_known = false;
  pending.clear();
  state = State::kClosed;
}

void SdlAudio::open() {
  if (out_ != nullptr) return;
  out_ = std::make_shared<Output>(std::chrono::nanoseconds(rest_after_).count());
  out_->capture.prepare();
  if (const char* path = std::getenv("VX_AUDIO_LOG"); path != nullptr && *path != '\0')
    out_->log = std::fopen(path, "we");
  // The output's thread, which sleeps until the first tone comes.
  worker_ = std::thread([shared = out_] { shared->run(); });
}

void SdlAudio::close() {
  if (out_ == nullptr) return;
  if (worker_.joinable()) {
    std::unique_lock<std::mutex> lock(out_->mutex);
    out_->stopping = true;
    out_->wake.notify_all();
    if (!out_->finished.wait_for(lock, kOpenWait, [this] { return out_->done; }) &&
        out_->state == Output::State::kOpening) {
      // Still opening: the program must not wait on a sound server that
      // does not answer. The thread keeps the output and ends on its own;
      // SDL's audio is left as it is for the rest of the run. Standard error
      // is the program's again, for what it has left to say.
      out_->abandoned = true;
      restore_stderr(std::exchange(out_->saved_stderr, -1));
      lock.unlock();
      worker_.detach();
      out_.reset();
      return;
    }
    lock.unlock();
    worker_.join();
    // SDL as a whole only when nothing else of it is in use: a window whose
    // display is gone leaves its video part for good.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) {
      QuietStderr quiet;
      SDL_Quit();
    }
  }
  if (out_->log != nullptr) std::fclose(std::exchange(out_->log, nullptr));
  out_.reset();
}

std::int64_t SdlAudio::rendered_samples() {
  if (out_ == nullptr) return 0;
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->rendered_before + (out_->synth != nullptr ? out_->synth->rendered() : 0);
}

bool SdlAudio::playing() {
  if (out_ == nullptr) return false;
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->state == Output::State::kOpen || out_->state == Output::State::kClosing;
}

SdlAudio::Stats SdlAudio::stats() {
  if (out_ == nullptr) return {};
  std::lock_guard<std::mutex> lock(out_->mutex);
  return out_->stats;
}

void SdlAudio::queue(const Tone& tone, std::int64_t now) {
  if (out_ == nullptr) return;
  Output& out = *out_;
  std::lock_guard<std::mutex> lock(out.mutex);
  if (out.state == Output::State::kFailed || out.stopping) return;
  // The tone on the schedule's clock, which the output's thread reads too.
  const std::int64_t at = out.schedule_ns();
  Tone scheduled = tone;
  scheduled.start_ns += at - now;
  scheduled.end_ns += at - now;
  out.sounding_until_ns = std::max(out.sounding_until_ns, scheduled.end_ns);
  if (out.state == Output::State::kOpen && !out.fresh) {
    out.synth->queue(tone.freq_hz, tone.ticks);
    return;
  }
  // Not open yet: kept on the schedule, to be played from where it has got
  // once the device renders.
  if (!out.first_due_known) {
    out.first_due_known = true;
    out.first_due_ns = scheduled.start_ns;
  }
  out.pending.add(scheduled, at);
  if (out.state == Output::State::kClosed) out.wake.notify_one();
}

void SdlAudio::pause(bool paused) {
  if (out_ == nullptr) return;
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
