// The program entry on Windows: read the command line (UTF-16, as Windows
// gives it), take over the console or open a window, play, give it back.
// The same options as on Linux, the same chain of machines above the real
// one (mute, the high-score file's place, recording or replaying).

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "console/muted_machine.h"
#include "console/recording.h"
#include "console/renamed_file_machine.h"
#include "console/replay_speed.h"
#include "game/game.h"
#include "machines/win32/data_home.h"
#include "machines/win32/program_io.h"
#include "machines/win32/recording_file.h"
#include "machines/windows_console/console_machine.h"
#include "machines/windows_window/gdi_window_machine.h"

namespace {

void print_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  vx::win32::write_error(text + "\n");
}

struct ScorePlace {
  std::string path = vx::Game::kHighScoreFile;
  std::string problem;
};

bool place_in_data_home(ScorePlace& place) {
  const std::string folder = vx::win32::game_data_folder();
  if (folder.empty()) {
    print_line("virxanel: --data-home: no folder is known for the player's local application data");
    return false;
  }
  switch (vx::win32::make_folder(folder, place.problem)) {
    case vx::win32::FolderState::kReady:
    case vx::win32::FolderState::kFailed: place.path = folder + "\\" + vx::Game::kHighScoreFile; break;
    case vx::win32::FolderState::kSymbolicLink: place.path = folder; break;
  }
  return true;
}

int play(const vx::CommandLine& command) {
  ScorePlace scores;
  if (command.data_home && !place_in_data_home(scores)) return 1;

  vx::Recording recording;
  if (!command.replay_path.empty()) {
    std::string text, why;
    if (!vx::win32::read_recording(command.replay_path, text, why)) {
      print_line("virxanel: " + why);
      return 1;
    }
    if (!vx::parse_recording(text, recording, why)) {
      print_line("virxanel: " + command.replay_path + ": " + why);
      return 1;
    }
  }
  if (!command.export_path.empty()) {
    print_line("virxanel: --export is not in this Windows build; export the replay on Linux or in the browser");
    return 1;
  }
  vx::win32::RecordingFile record_file;
  std::optional<vx::Recorder> recorder;
  if (!command.record_path.empty()) {
    std::string why;
    if (!record_file.open(command.record_path, scores.path, why)) {
      print_line("virxanel: " + why);
      return 1;
    }
    recorder.emplace([&record_file](std::string_view line) { record_file.write(line); });
    if (!record_file.failure().empty()) {
      print_line("virxanel: " + record_file.failure());
      return 1;
    }
  }

  std::string error;
  std::unique_ptr<vx::DeviceMachine> real =
      command.window ? vx::open_gdi_window_machine(error) : vx::open_console_machine(error);
  if (real == nullptr) {
    print_line(error.empty() ? "VIRXANEL cannot use this console" : error);
    return 1;
  }
  const auto close_machine = [&] { real.reset(); };

  vx::Machine* machine = real.get();
  std::optional<vx::MutedMachine> muted;
  if (command.mute) machine = &muted.emplace(*machine);
  const bool placed = scores.path != vx::Game::kHighScoreFile;
  std::optional<vx::RenamedFileMachine> stored, named;
  if (placed) machine = &stored.emplace(*machine, vx::Game::kHighScoreFile, scores.path);
  std::optional<vx::RecordingMachine> recording_machine;
  std::optional<vx::SpedUpMachine> sped_up;
  std::optional<vx::ReplayMachine> replay_machine;
  if (recorder) {
    std::string why;
    if (!record_file.commit(why)) {
      close_machine();
      print_line("virxanel: " + why);
      return 1;
    }
    machine = &recording_machine.emplace(*machine, *recorder);
  } else if (!command.replay_path.empty()) {
    if (command.speed != 1) machine = &sped_up.emplace(*machine, command.speed);
    machine = &replay_machine.emplace(*machine, std::move(recording));
  }
  if (placed) machine = &named.emplace(*machine, scores.path, vx::Game::kHighScoreFile);

  vx::Console console(*machine, replay_machine ? &*replay_machine : nullptr);
  if (recorder) console.set_journal(&*recorder);
  vx::Game game(console);
  game.high_score_path = scores.path;
  if (!scores.problem.empty()) game.high_score_problems.push_back(scores.problem);
  int status = 0;
  std::string failure;
  try {
    vx::run_program(game);
    if (recorder) recorder->end();
    if (replay_machine) console.wait_key();
  } catch (const vx::ReplayStopped&) {
  } catch (const std::exception& e) {
    failure = e.what();
    status = 1;
  }
  close_machine();

  for (const std::string& problem : game.high_score_problems) print_line("virxanel: " + problem);
  if (!failure.empty()) print_line("virxanel: " + failure);
  if (!record_file.failure().empty()) {
    print_line("virxanel: the recording stopped short: " + record_file.failure());
    status = status == 0 ? 1 : status;
  }
  return status;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args = vx::win32::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  const vx::CommandLine command = vx::parse_command_line(static_cast<int>(pointers.size()), pointers.data());
  switch (command.action) {
    case vx::CommandLine::Action::kHelp: vx::win32::write_output(vx::usage_text()); return 0;
    case vx::CommandLine::Action::kVersion: vx::win32::write_output(std::string("virxanel ") + VX_VERSION + "\n"); return 0;
    case vx::CommandLine::Action::kMistake: print_line(command.mistake); return 2;
    case vx::CommandLine::Action::kPlay: break;
  }
  return play(command);
}
