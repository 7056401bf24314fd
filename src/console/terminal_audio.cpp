#include "console/terminal_audio.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <SDL.h>

#include "console/terminal_signals.h"

namespace vx::term {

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

// Blocks the signals the console notes for its lifetime, so that threads
// started meanwhile (SDL's audio thread) never take them: they must reach
// the game's thread and wake its wait.
class BlockNotedSignals {
 public:
  BlockNotedSignals() {
    const sigset_t set = noted_signals();
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockNotedSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  BlockNotedSignals(const BlockNotedSignals&) = delete;
  BlockNotedSignals& operator=(const BlockNotedSignals&) = delete;

 private:
  sigset_t old_{};
};

constexpr int kSampleRate = 48000;
// 512 samples at 48 kHz: a tone starts within about 11 ms of being queued.
constexpr int kBufferSamples = 512;

}  // namespace

bool TerminalAudio::open() {
  if (subsystem_) return playing();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The disk and dummy drivers log at the critical level; say nothing.
  SDL_LogSetAllPriority(static_cast<SDL_LogPriority>(SDL_NUM_LOG_PRIORITIES));

  QuietStderr quiet;
  BlockNotedSignals blocked;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  subsystem_ = true;

  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kBufferSamples;
  want.callback = &TerminalAudio::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device =
      SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    return false;
  }
  // The device starts paused, so the callback cannot run before the
  // synthesiser exists.
  synth_ = std::make_unique<SquareSynth>(have.freq);
  device_ = device;
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void TerminalAudio::close() {
  if (!subsystem_) return;
  QuietStderr quiet;
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_Quit();
  subsystem_ = false;
  synth_.reset();
}

void TerminalAudio::queue(double freq_hz, std::int64_t ticks) {
  if (device_ == 0) return;
  SDL_LockAudioDevice(device_);
  synth_->queue(freq_hz, ticks);
  SDL_UnlockAudioDevice(device_);
}

void TerminalAudio::pause(bool paused) {
  if (device_ != 0) SDL_PauseAudioDevice(device_, paused ? 1 : 0);
}

void TerminalAudio::callback(void* self, std::uint8_t* stream, int len) {
  auto* audio = static_cast<TerminalAudio*>(self);
  audio->synth_->render(reinterpret_cast<std::int16_t*>(stream),
                        static_cast<std::size_t>(len) / sizeof(std::int16_t));
}

}  // namespace vx::term
