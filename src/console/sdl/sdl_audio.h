#pragma once
// The speaker: SDL2 audio, rendered by a SquareSynth from SDL's callback, so
// the game never blocks on sound. Without an audio device it stays silent;
// the timing of tones lives in the console's tone queue either way.

#include <cstdint>
#include <memory>
#include <thread>

#include "console/tone_queue.h"

namespace vx {

class SdlAudio {
 public:
  // Closes the output if it is open.
  ~SdlAudio() { close(); }

  // Starts opening the default output (or the driver SDL_AUDIODRIVER names)
  // on a thread of its own, since probing the sound servers can take a good
  // part of a second and the title must not wait for it. Tones queued
  // meanwhile are kept on their schedule: once the device is ready it plays
  // those not yet over. Without a device everything stays silent.
  void open();
  // Stops the device (its callback has returned for good when this returns)
  // and shuts SDL's audio down. An open still under way is waited for a
  // moment only: one that hangs (a sound server that does not answer, a
  // device that never opens) is left to its thread, which closes the device
  // itself should it ever open. Nothing sounds after it.
  void close();

  // Hands a tone to the synthesiser, `now` being the time on the tone's
  // clock (the machine's); it follows the tones already queued. Before the
  // device is ready it is kept, to be played then if it is not over.
  void queue(const Tone& tone, std::int64_t now);

  // Holds the output (and the synthesiser's place in its tones) while the
  // program is suspended.
  void pause(bool paused);

  // Whether tones are being heard (false until the device is ready).
  bool playing();

  // Pauses the device once the last tone has died away, so that its
  // callback does not run through the silence; a new tone starts it again.
  // Call it whenever the program wakes: it returns the nanoseconds after
  // which to call it again, or -1 while the device is at rest.
  std::int64_t rest_if_silent();

  // Samples the synthesiser has rendered for the device so far: it grows only
  // while the device runs.
  std::int64_t rendered_samples();

 private:
  // What the opening thread, SDL's callback and the game share: it lives as
  // long as the longest of them, so that an opening thread left to itself
  // never outlives what it uses.
  struct Output;

  std::shared_ptr<Output> out_;
  std::thread opener_;
};

}  // namespace vx
