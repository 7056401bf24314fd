#pragma once
// The speaker: SDL2 audio, rendered by a SquareSynth from SDL's callback, so
// the game never blocks on sound. Without an audio device it stays silent;
// the timing of tones lives in the console's tone queue either way.

#include <cstdint>
#include <memory>

#include "console/square_synth.h"

namespace vx::term {

class TerminalAudio {
 public:
  TerminalAudio() = default;
  TerminalAudio(const TerminalAudio&) = delete;
  TerminalAudio& operator=(const TerminalAudio&) = delete;
  ~TerminalAudio() { close(); }

  // Opens the default output (or the driver SDL_AUDIODRIVER names); stays
  // silent when there is none. Returns whether sound will be heard.
  bool open();
  void close();

  // Hands a tone to the synthesiser; it follows the tones already queued.
  void queue(double freq_hz, std::int64_t ticks);

  // Holds the output (and the synthesiser's place in its tones) while the
  // program is suspended.
  void pause(bool paused);

  bool playing() const { return device_ != 0; }

 private:
  static void callback(void* self, std::uint8_t* stream, int len);

  std::uint32_t device_ = 0;
  bool subsystem_ = false;
  std::unique_ptr<SquareSynth> synth_;
};

}  // namespace vx::term
