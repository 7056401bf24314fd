#pragma once
// A run of the program as its command line asks, on any system: the
// recording to replay read and checked, the file to record into made ready
// and its first line written, all before the device is touched; then the
// device taken, the Session played on it, the device given back, and what
// went wrong told, a line each. The entry of each system (main.cpp on
// Linux, windows_main.cpp on Windows) supplies its files and its devices.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/session.h"
#include "console/machine.h"
#include "console/recording.h"
#include "console/recording_file.h"
#include "game/game.h"

namespace vx {

// One line on standard error, whatever the text holds.
using TellLine = std::function<void(std::string text)>;

// What the command line asks that needs no game: --help, --version or a
// mistake, answered through `out` (standard output) and `tell`; its exit
// status, or -1 when the command line asks to play.
inline int answer_at_once(const CommandLine& command, const std::function<void(const std::string&)>& out,
                          const TellLine& tell) {
  switch (command.action) {
    case CommandLine::Action::kHelp: out(usage_text()); return 0;
    case CommandLine::Action::kVersion: out(std::string("virxanel ") + VX_VERSION + "\n"); return 0;
    case CommandLine::Action::kMistake: tell(command.mistake); return 2;
    case CommandLine::Action::kPlay: break;
  }
  return -1;
}

// The high-score file's place with --data-home, in the game's `folder`
// among the player's data: the file in it (`separator` the system's), or,
// when a symbolic link stands at the folder's name, the link itself, which
// is never followed (the game then refuses it as it refuses a link at the
// file's own name). A folder that could not be made is told with the
// file's problems; the game then finds no file there, and tells that too.
inline void place_in_folder(SessionPlan& plan, const std::string& folder, bool link, char separator) {
  plan.high_score_place = link ? folder : folder + separator + Game::kHighScoreFile;
}

// Reads the recording at a path into `text`; false with a one-line reason.
using ReadRecording = std::function<bool(const std::string& path, std::string& text, std::string& why)>;

// The recording of --replay, read whole and checked before the device is
// touched, so that a damaged one is told on one line. False, told, when it
// cannot be replayed; `recording` empty when none is asked for.
inline bool read_replay(const CommandLine& command, const ReadRecording& read, const TellLine& tell,
                        Recording& recording) {
  if (command.replay_path.empty()) return true;
  std::string text, why;
  if (!read(command.replay_path, text, why)) {
    tell("virxanel: " + why);
    return false;
  }
  if (!parse_recording(text, recording, why)) {
    tell("virxanel: " + command.replay_path + ": " + why);
    return false;
  }
  return true;
}

// Takes the device: nullptr, with a one-line reason in `error`, when it
// cannot be had.
using OpenDevice = std::function<std::unique_ptr<DeviceMachine>(std::string& error)>;

// Plays the run on the device that `open` takes, recording into
// `record_file` (the system's file of --record, not opened yet) when asked,
// never into `screen_fd`, the terminal the game is drawn on (-1: none); its
// exit status.
inline int play_run(const CommandLine& command, RecordingFile& record_file, Recording recording, SessionPlan plan,
                    const OpenDevice& open, const std::string& no_device, const TellLine& tell, int screen_fd = -1) {
  // The file to record into is made ready, and its first record written,
  // before the device is touched; what stood at its path is replaced only
  // once the game has started.
  std::optional<Recorder> recorder;
  if (!command.record_path.empty()) {
    std::string why;
    if (!record_file.open(command.record_path, plan.high_score_place, why, screen_fd)) {
      tell("virxanel: " + why);
      return 1;
    }
    recorder.emplace([&record_file](std::string_view line) { record_file.write(line); });
    if (!record_file.failure().empty()) {
      tell("virxanel: " + record_file.failure());
      return 1;
    }
  }

  std::string error;
  std::unique_ptr<DeviceMachine> real = open(error);
  if (real == nullptr) {
    tell(error.empty() ? no_device : error);
    return 1;
  }
  // Gives the device back.
  const auto close_machine = [&] { real.reset(); };

  if (recorder) {
    // The game has started: the recording takes the place of what stood at
    // its path. Each record goes out whole as soon as it is known: a
    // session killed half-way still replays up to there.
    std::string why;
    if (!record_file.commit(why)) {
      close_machine();
      tell("virxanel: " + why);
      return 1;
    }
    plan.recorder = &*recorder;
  } else if (!command.replay_path.empty()) {
    // The keys come from the recording being replayed.
    plan.replay = std::move(recording);
  }
  Session session(*real, std::move(plan));
  const Game& game = session.game();
  int status = 0;
  std::string failure;
  try {
    session.run();
    // The replay stays on its last screen until a key stops it.
    if (session.replays()) session.console().wait_key();
  } catch (const ReplayStopped&) {
    // A key ended the replay: that is its normal end.
  } catch (const std::exception& e) {
    // Never leave the device as the game had it: give it back, then say why.
    failure = e.what();
    status = 1;
  }
  close_machine();

  for (const std::string& problem : game.high_score_problems) tell("virxanel: " + problem);
  if (!failure.empty()) tell("virxanel: " + failure);
  if (!record_file.failure().empty()) {
    // The game went on; the recording holds what could be written.
    tell("virxanel: the recording stopped short: " + record_file.failure());
    status = status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace vx
