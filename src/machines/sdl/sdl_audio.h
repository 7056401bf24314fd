#pragma once
// The speaker: SDL2 audio, rendered by a SquareSynth from SDL's callback, so
// the game never blocks on sound. The output opens only when a tone comes,
// and rests once the tones have been silent for a while: the device is
// closed and SDL's audio shut down, so that no thread of SDL's or of the
// sound system's wakes for it (SDL's audio thread, the ALSA driver's
// hot-plug poll, PulseAudio's main loop). The next tone opens it again
// (a tone queued while it closes too, once it has closed), and sounds whole
// from the moment the device takes samples, however long the opening took
// (a sound server takes tens of milliseconds); the tones queued behind it
// follow it whole, and the lateness comes out of the next silence, so the
// sound is back on the tone queue's schedule at the next gap. No tone is
// cut or dropped for the output's rests. Through a sound server the first
// buffers of an opening are silence, for the server reworks the first
// moments of a stream it starts, and it is asked to hold 40 ms of the sound
// (PULSE_LATENCY_MSEC, unless set), for a busy desktop. Without an audio
// device it stays silent; the timing of the game lives in the console's
// tone queue either way, never in the device.

#include <chrono>
#include <cstdint>

#include "console/audio_output.h"
#include "console/tone_queue.h"

namespace vx {

class SdlAudio {
 public:
  // How long the output stays open after the last tone has died away. The
  // tones of the game come in bursts (a landing with its rows, a fanfare,
  // the sweep, the title's pieces), and a player dropping pieces lands one
  // every second or two: those share one opening, which spares them the
  // cost of a new one (a sound server takes tens of milliseconds) and the
  // lateness it costs. A piece that falls untouched at the low levels
  // takes ten seconds and more, and there the output rests for nearly all
  // of it. It is also far longer than any device's buffer takes to play out.
  static constexpr std::chrono::milliseconds kRestAfter{2000};

  explicit SdlAudio(std::chrono::milliseconds rest_after = kRestAfter) : rest_after_(rest_after) {}
  // Closes the output if it is open.
  ~SdlAudio() { close(); }

  // Makes the output ready on the game's thread, before anything else of it
  // runs; nothing is opened until the first tone. The output then opens on
  // a thread of its own, since probing the sound servers can take a good
  // part of a second and the game must not wait for it (SDL_AUDIODRIVER
  // names the driver; later openings use the one the first found). Tones
  // queued meanwhile wait for it. VX_AUDIO_LOG names a file that gets a
  // line for each opening: how long it took, and how late its first tone
  // began.
  void open();
  // Stops the device (its callback has returned for good when this returns)
  // and shuts SDL's audio down. An open still under way is waited for a
  // moment only: one that hangs (a sound server that does not answer, a
  // device that never opens) is left to its thread, which closes the device
  // itself should it ever open. Nothing sounds after it.
  void close();

  // Hands a tone to the output, `now` being the time on the tone's clock
  // (the machine's). It starts at its place, or when the tones queued
  // before it have played, whichever is later; while the output opens (or
  // closes, or rests) it waits, to be played whole once it is open.
  void queue(const Tone& tone, std::int64_t now);

  // Holds the output (and the synthesiser's place in its tones) while the
  // program is suspended; the time held does not count on the schedule.
  void pause(bool paused);

  // Whether the device is open (false before the first tone, at rest, and
  // without a device).
  bool playing();

  // Samples the synthesiser has rendered for the device so far, over every
  // opening: it grows only while the device runs.
  std::int64_t rendered_samples();

  struct Stats : AudioCounts {
    // How late the first tone of the last opening began (-1 before one has
    // sounded), after its place on the schedule, and how long that opening
    // took, from its start to that tone.
    std::int64_t last_late_ns = -1;
    std::int64_t last_open_ns = -1;
    // How late the last tone that began after a silence began (-1 before
    // one has sounded).
    std::int64_t last_run_late_ns = -1;
    // Tones given up, over for seconds before any output could play them.
    std::int64_t given_up = 0;
  };
  Stats stats();

 private:
  // What the output's thread, SDL's callback and the game share: it lives
  // as long as the longest of them, so that a thread left to itself never
  // outlives what it uses.
  struct Output;

  std::chrono::milliseconds rest_after_;
  AudioThread<Output> out_;
};

}  // namespace vx
