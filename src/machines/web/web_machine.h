#pragma once
// The browser tab as a machine: the screen drawn into a <canvas>, keys made
// by the rules of the controls from what the page's player presses (its
// keyboard, its own buttons, its gamepads: page_input.h), sound rendered by
// the SquareSynth into an AudioWorklet, time from performance.now(), the
// high-score file kept in localStorage; what the game waits for and what a
// player feels go to the page, which offers its keys and shakes the phone.
// Built with emscripten and ASYNCIFY: a wait unwinds the game's stack back
// to the browser's event loop and resumes on a timer or when the page
// hands over something the player did.
//
// The page side (the page's script, src/machines/web/page/) owns the
// canvas, the buttons, the AudioContext and the storage; this class reaches
// them through a handful of JS calls, made on the run that the page started
// this program for (each run of the program is a fresh instance of it, so
// that a run can be dropped at any moment: a game left for a replay, a
// replay stopped).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/machine.h"
#include "console/pending_tones.h"
#include "console/square_synth.h"
#include "machines/web/page_input.h"

namespace vx {

class WebMachine final : public Machine {
 public:
  WebMachine();

  std::int64_t now_ns() override;
  void sleep_until(std::int64_t deadline, bool wake_on_key, KeyQueue& keys) override;
  bool draws_blink() const override { return true; }
  bool picture_lost() const override { return lost_; }
  void present(const View& view) override;
  void awaiting(Awaited what) override;
  void jolt(Jolt what) override;
  void sound(const Tone& tone) override;
  std::uint64_t seed() override;
  StoredFile read_file(const std::string& name) override;
  bool replace_file(const std::string& name, std::string_view bytes, std::string& reason) override;

  // The page's audio output is running at `sample_rate`: tones from now on
  // go to the synthesizer, and those queued before that are not over yet
  // join them.
  void start_audio(int sample_rate);
  // The next `count` samples of the speaker; null while there is no output.
  const std::int16_t* render_audio(int count);
  // Whether the synthesizer has anything left to say.
  bool audio_busy() const;
  // The page's audio output has gone (the sound switched off): tones are
  // kept on their schedule again, as before it ran.
  void stop_audio();

  // What the page's player does, as page_input.h takes it (at now_ns()).
  // The page wakes the program's sleep after each thing it hands over, so
  // that a key is read at once and a repeat begun is kept to its time.
  web::PageInput& input() { return input_; }

  // Something above the machine must look again at once (a replay's speed
  // has changed): the sleep in progress ends, and the next present draws
  // the picture anew.
  void lose_picture() { lost_ = true; }

  // The characters of the picture on view: 25 rows of 80 CP437 codes; and
  // the same as a player sees them, where a character drawn in its own
  // background's colour is a space (as a terminal shows it).
  const std::string& shown_text() const { return shown_text_; }
  const std::string& seen_text() const { return seen_text_; }

 private:
  web::PageInput input_;
  std::vector<std::uint8_t> frame_;
  double origin_ms_;  // the page's clock when this run started
  std::string shown_text_;
  std::string seen_text_;

  // Tones queued before the page's audio ran: played if not over by then.
  PendingTones pending_;
  std::unique_ptr<SquareSynth> synth_;
  std::vector<std::int16_t> samples_;
  std::int64_t last_now_ = 0;
  bool lost_ = false;
};

// Takes the page's canvas, keys, audio and storage for one run of the
// program. A page always has them, so it never fails; `error` is for the
// shape every machine's opening shares.
std::unique_ptr<WebMachine> open_web_machine(std::string& error);

}  // namespace vx
