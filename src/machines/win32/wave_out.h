#pragma once
// The speaker on Windows: waveOut, fed by a SquareSynth from a thread of its
// own, so the game never blocks on sound. The output opens only when a tone
// comes, and rests (the device closed) once the tones have been silent for a
// while. Every tone sounds whole: one that opens the output, and every tone
// queued behind it, plays its whole length from the moment the device is
// ready; the lateness comes out of the silence that follows, since a tone
// after a gap goes to the synthesiser only when its own start has come. A
// tone that arrives while the output is closing opens it again: nothing
// queued is ever dropped. Without an audio device it stays silent; the
// timing of tones lives in the console's tone queue either way.

#include <chrono>
#include <cstdint>

#include "console/audio_output.h"
#include "console/tone_queue.h"

namespace vx::win32 {

class WaveOutAudio {
 public:
  // How long the output stays open after the last tone has died away (the
  // tones of the game come in bursts that share one opening).
  static constexpr std::chrono::milliseconds kRestAfter{2000};

  explicit WaveOutAudio(std::chrono::milliseconds rest_after = kRestAfter) : rest_after_(rest_after) {}
  ~WaveOutAudio() { close(); }
  WaveOutAudio(const WaveOutAudio&) = delete;
  WaveOutAudio& operator=(const WaveOutAudio&) = delete;

  // Starts the output's thread, which opens nothing before the first tone.
  // The tones' clock (the machine's) is the performance counter less
  // `origin_ns` (monotonic_ns()'s reading when it started).
  // VX_AUDIO_LOG names a file that gets a line for each opening: how late
  // its first tone began.
  void open(std::int64_t origin_ns);
  // Stops the device and the thread. An opening still under way is waited
  // for a moment only. Nothing sounds after it.
  void close();

  // Hands a tone over; it sounds from tone.start_ns, right after the tone
  // before it when it follows one.
  void queue(const Tone& tone);

  struct Stats : AudioCounts {
    bool failed = false;  // no device: silent for the rest of the run
  };
  Stats stats();

 private:
  struct Output;
  std::chrono::milliseconds rest_after_;
  AudioThread<Output> out_;
};

}  // namespace vx::win32
