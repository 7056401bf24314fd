#include "console/sdl/sdl_audio.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>

#include <SDL.h>

#include "console/clock.h"

namespace vx {

namespace {

// Points standard error at /dev/null for its lifetime: the audio libraries
// print diagnostics while a device is probed, which would scar the screen.
class QuietStderr {
 public:
  QuietStderr() {
    saved_ = ::dup(2);
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null_fd >= 0) ::dup2(null_fd, 2);
    if (null_fd >= 0) ::close(null_fd);
  }
  ~QuietStderr() {
    if (saved_ >= 0) {
      ::dup2(saved_, 2);
      ::close(saved_);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

// Enough for the tones of a slow open; more are not kept.
constexpr std::size_t kMaxPending = 1024;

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

void fill_closed_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: the ones below are open.
    const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (null_fd >= 0 && null_fd != fd) ::close(null_fd);
  }
}

void SdlAudio::open() {
  if (opener_.joinable() || subsystem_) return;
  opener_ = std::thread([this] {
    open_device();
    SDL_TLSCleanup();  // SDL keeps per-thread state, such as its error text
  });
}

void SdlAudio::open_device() {
  // Signals belong to the game's thread, which they must wake; this thread
  // and the audio thread that SDL starts from it never take them.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The disk and dummy drivers log at the critical level; say nothing.
  SDL_LogSetAllPriority(static_cast<SDL_LogPriority>(SDL_NUM_LOG_PRIORITIES));

  QuietStderr quiet;
  const auto give_up = [this] {
    std::lock_guard<std::mutex> lock(mutex_);
    failed_ = true;
    pending_.clear();
  };
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return give_up();
  subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &SdlAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) return give_up();
  // The device starts paused, so the callback cannot run before the
  // synthesiser exists.
  std::lock_guard<std::mutex> lock(mutex_);
  synth_ = std::make_unique<SquareSynth>(have.freq);
  const std::int64_t now = steady_ns();
  for (const Pending& tone : pending_) {
    if (tone.end_ns > now) synth_->queue(tone.freq_hz, tone.ticks);
  }
  pending_.clear();
  device_ = device;
  resume_if_due();
}

void SdlAudio::resume_if_due() {
  const bool due = !paused_ && !synth_->idle();
  if (due != running_) {
    running_ = due;
    SDL_PauseAudioDevice(device_, due ? 0 : 1);
  }
}

void SdlAudio::close() {
  if (opener_.joinable()) opener_.join();
  if (!subsystem_) return;
  QuietStderr quiet;
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // SDL as a whole only when nothing else of it is in use: a window whose
  // display is gone leaves its video part for good.
  if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  subsystem_ = false;
  synth_.reset();
}

std::int64_t SdlAudio::rendered_samples() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ == 0) return 0;
  SDL_LockAudioDevice(device_);
  const std::int64_t n = synth_->rendered();
  SDL_UnlockAudioDevice(device_);
  return n;
}

bool SdlAudio::playing() {
  std::lock_guard<std::mutex> lock(mutex_);
  return device_ != 0;
}

void SdlAudio::queue(double freq_hz, std::int64_t ticks) {
  std::lock_guard<std::mutex> lock(mutex_);
  sounding_until_ns_ = std::max(steady_ns(), sounding_until_ns_) + ticks_to_ns(ticks);
  if (device_ == 0) {
    // Not open yet: note the tone on the same back-to-back schedule as the
    // console's queue, to be played if it is not over by then.
    if (failed_ || pending_.size() >= kMaxPending) return;
    const std::int64_t start = std::max(steady_ns(), pending_end_ns_);
    pending_end_ns_ = start + ticks_to_ns(ticks);
    pending_.push_back({freq_hz, ticks, pending_end_ns_});
    return;
  }
  SDL_LockAudioDevice(device_);
  synth_->queue(freq_hz, ticks);
  SDL_UnlockAudioDevice(device_);
  resume_if_due();
}

std::int64_t SdlAudio::rest_if_silent() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (device_ == 0 || !running_) return -1;
  const std::int64_t left = sounding_until_ns_ + kRestAfterNanos - steady_ns();
  if (left > 0) return left;
  // The estimate slips while the program is held (Ctrl-Z): the synthesiser
  // alone tells whether the sound has really died away.
  SDL_LockAudioDevice(device_);
  const bool idle = synth_->idle();
  SDL_UnlockAudioDevice(device_);
  if (!idle) return kRestAfterNanos;
  running_ = false;
  SDL_PauseAudioDevice(device_, 1);
  return -1;
}

void SdlAudio::pause(bool paused) {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = paused;
  if (device_ != 0) resume_if_due();
}

void SdlAudio::callback(void* self, std::uint8_t* stream, int len) {
  auto* audio = static_cast<SdlAudio*>(self);
  audio->synth_->render(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

}  // namespace vx
