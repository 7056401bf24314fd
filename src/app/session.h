#pragma once
// One run of the program, built once from how it is to be played: where the
// keys come from (the player, or a recording watched at a speed), whether
// the run is recorded, whether it sounds, and where the high-score file
// lives. The Session builds the machines over the real one in that order,
// the Console over them, and the Game on the Console. The terminal and the
// window, the page, the export, the tests and the fuzzers all build a run
// so, and only so.
//
// The machines, from the real one up:
//
//   the real machine           the terminal, the window, the page, the export's, a test's
//   RenamedFileMachine         the high-score file at its place (--data-home)
//   MutedMachine               no tone (--mute)
//   RecordingMachine           the seed and the files as first read (--record)
//   or SpedUpMachine           the replay's clock, faster (--speed)
//      and ReplayMachine       the recorded seed, files and keys (--replay)
//   Console                    every rule; the replay is its key source
//
// The game calls its high-score file Game::kHighScoreFile whatever its
// place: so a recording keeps it by that name and replays the same wherever
// the player keeps the file, and tells no one where that is. Only the
// machine just above the real one knows the place.

#include <optional>
#include <string>

#include "console/console.h"
#include "console/machine.h"
#include "console/muted_machine.h"
#include "console/recording.h"
#include "console/replay_machine.h"
#include "console/renamed_file_machine.h"
#include "console/sped_up_machine.h"
#include "game/game.h"

namespace vx {

struct SessionPlan {
  // The keys come from this recording rather than from the player.
  std::optional<Recording> replay;
  // The replay watched this many times as fast (SpedUpMachine::kSpeeds); a
  // replay whose speed may change as it runs (set_speed) is given one even
  // at its own pace.
  int speed = 1;
  bool speed_may_change = false;
  // Whether a viewer watches the replay: it then rests on its last screen
  // until a key stops it; watched by no one (an export) it is over there.
  bool replay_watched = true;
  // The run recorded through this recorder, which the caller has made (and
  // which has written its first line): the Session gives it the seed, the
  // files, every key the door takes, and the end.
  Recorder* recorder = nullptr;
  // --mute: no tone reaches the real machine; the timing is unchanged.
  bool mute = false;
  // Where the high-score file lives: its name in the current folder, or its
  // place among the player's data (--data-home); and what went wrong making
  // that place, told with the file's other problems.
  std::string high_score_place = Game::kHighScoreFile;
  std::string high_score_problem;
};

class Session {
 public:
  // Builds the run over `machine`, which outlives it.
  Session(Machine& machine, SessionPlan plan);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Console& console() { return console_; }
  Game& game() { return game_; }
  // The machine the Console runs on: the real one seen through the others.
  Machine& machine() { return top_; }

  // The whole program, start-up and the main loop; a recording then ends.
  void run();

  bool replays() const { return replay_.has_value(); }
  // The machine that replays the recording, while one is replayed.
  const ReplayMachine* replay() const { return replay_ ? &*replay_ : nullptr; }
  // Every recorded key has been handed to the door.
  bool replay_spent() const { return replay_ && replay_->spent(); }
  // Watches the rest of the replay at `speed`; false when nothing is
  // replayed on a clock that can change, or the speed is not one offered.
  bool set_speed(int speed);

 private:
  Machine& build(Machine& machine, SessionPlan& plan);

  std::optional<RenamedFileMachine> placed_;
  std::optional<MutedMachine> muted_;
  std::optional<RecordingMachine> recording_;
  std::optional<SpedUpMachine> sped_up_;
  std::optional<ReplayMachine> replay_;
  Recorder* recorder_ = nullptr;
  Machine& top_;
  Console console_;
  Game game_;
};

}  // namespace vx
