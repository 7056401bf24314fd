// The program entry: read the command line, take over the machine, play,
// give the machine back.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/command_line.h"
#include "app/session.h"
#include "console/console.h"
#include "console/recording.h"
#include "game/game.h"
#include "machines/export/progress_line.h"
#include "machines/export/replay_export.h"
#include "machines/posix/data_home.h"
#include "machines/posix/recording_file.h"
#include "machines/terminal/terminal_machine.h"
#include "machines/window/window_machine.h"

namespace {

// One line on stderr, whatever the text holds.
void print_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%s\n", text.c_str());
}

// --export: the replay made into a picture, without showing it. The picture
// goes to a new file beside OUT, which takes OUT's place only once it is
// whole; OUT itself is refused when it is a folder, the high-score file or
// a file the player may not write.
int export_picture(const vx::CommandLine& command, const vx::Recording& recording, const vx::SessionPlan& plan) {
  vx::exporter::ExportRequest request;
  vx::exporter::format_of(command.export_path, request.format);
  request.scale = command.scale;
  request.shape = command.aspect;
  request.from_play = command.from_play;
  request.from_ns = command.from_ns;
  request.to_ns = command.to_ns;
  vx::posix::RecordingFile out;
  std::string why;
  if (!out.open(command.export_path, plan.high_score_place, why)) {
    print_line("virxanel: " + why);
    return 1;
  }
  // Each run on the export's machine: the replay, which no one watches.
  std::optional<vx::Session> session;
  const auto open = [&](vx::Machine& machine) -> vx::exporter::Replaying {
    vx::SessionPlan replayed = plan;
    replayed.replay = recording;
    replayed.replay_watched = false;
    session.emplace(machine, std::move(replayed));
    return {session->console(), *session->replay()};
  };
  const auto play = [&](vx::Console&) { session->run(); };
  const auto sink = [&out](std::string_view bytes) {
    out.write(bytes);
    return out.failure().empty();
  };
  auto progress = vx::exporter::ProgressLine::on_standard_error();
  request.progress = [&progress](std::int64_t done, std::int64_t total) { progress.update(done, total); };
  const bool made = vx::exporter::export_replay(recording, request, open, play, sink, why);
  progress.clear();
  if (!made) {
    print_line("virxanel: " + (out.failure().empty() ? command.replay_path + ": " + why : out.failure()));
    return 1;
  }
  if (!out.failure().empty()) {
    print_line("virxanel: " + out.failure());
    return 1;
  }
  if (!out.commit(why)) {
    print_line("virxanel: " + why);
    return 1;
  }
  return 0;
}

// Where the high scores are kept with --data-home: in the game's folder
// among the player's data, made now, and what went wrong making it. False,
// told, when no home folder is known to hold the player's data.
bool place_in_data_home(vx::SessionPlan& plan) {
  const std::string folder = vx::posix::game_data_folder();
  if (folder.empty()) {
    print_line("virxanel: --data-home: no home folder is known (neither XDG_DATA_HOME nor HOME is an absolute path)");
    return false;
  }
  switch (vx::posix::make_folder(folder, plan.high_score_problem)) {
    case vx::posix::FolderState::kReady:
    case vx::posix::FolderState::kFailed:
      // A folder that could not be made is told; the game then finds no
      // file there, and tells that too.
      plan.high_score_place = folder + "/" + vx::Game::kHighScoreFile;
      break;
    case vx::posix::FolderState::kSymbolicLink:
      // Refused as a link at the file's own name is: the game is given the
      // link itself, which is never followed.
      plan.high_score_place = folder;
      break;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const vx::CommandLine command = vx::parse_command_line(argc, argv);
  switch (command.action) {
    case vx::CommandLine::Action::kHelp:
      std::fputs(vx::usage_text().c_str(), stdout);
      return 0;
    case vx::CommandLine::Action::kVersion:
      std::printf("virxanel %s\n", VX_VERSION);
      return 0;
    case vx::CommandLine::Action::kMistake:
      print_line(command.mistake);
      return 2;
    case vx::CommandLine::Action::kPlay:
      break;
  }

  // A write that fails (a full disk, a file size limit, a pipe whose reader
  // has gone) is an error to report, not a signal that ends the game.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  vx::SessionPlan plan;
  plan.mute = command.mute;
  plan.speed = command.speed;
  if (command.data_home && !place_in_data_home(plan)) return 1;

  // A recording is read whole before the terminal is touched, so that a
  // damaged one is told on one line.
  vx::Recording recording;
  if (!command.replay_path.empty()) {
    std::string text, why;
    if (!vx::posix::read_recording(command.replay_path, text, why)) {
      print_line("virxanel: " + why);
      return 1;
    }
    if (!vx::parse_recording(text, recording, why)) {
      print_line("virxanel: " + command.replay_path + ": " + why);
      return 1;
    }
  }
  if (!command.export_path.empty()) return export_picture(command, recording, plan);
  // The file to record into is made ready, and its first record written,
  // before the terminal is touched; what stood at its path is replaced only
  // once the game has started.
  vx::posix::RecordingFile record_file;
  std::optional<vx::Recorder> recorder;
  if (!command.record_path.empty()) {
    std::string why;
    if (!record_file.open(command.record_path, plan.high_score_place, why)) {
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
  const bool in_window = vx::plays_in_window(command.window, isatty(STDIN_FILENO) == 1, std::getenv("DISPLAY"),
                                             std::getenv("WAYLAND_DISPLAY"));
  std::unique_ptr<vx::DeviceMachine> real =
      in_window ? vx::open_window_machine(error, command.aspect) : vx::open_terminal_machine(error);
  if (real == nullptr) {
    print_line(error.empty() ? "VIRXANEL cannot use this terminal" : error);
    return 1;
  }
  // Gives the terminal or the window back.
  const auto close_machine = [&] { real.reset(); };

  if (recorder) {
    // The game has started: the recording takes the place of what stood at
    // its path. Each record goes out whole as soon as it is known: a
    // session killed half-way still replays up to there.
    std::string why;
    if (!record_file.commit(why)) {
      close_machine();
      print_line("virxanel: " + why);
      return 1;
    }
    plan.recorder = &*recorder;
  } else if (!command.replay_path.empty()) {
    // The keys come from the recording being replayed.
    plan.replay = std::move(recording);
  }
  vx::Session session(*real, std::move(plan));
  const vx::Game& game = session.game();
  int status = 0;
  std::string failure;
  try {
    session.run();
    // The replay stays on its last screen until a key stops it.
    if (session.replays()) session.console().wait_key();
  } catch (const vx::ReplayStopped&) {
    // A key ended the replay: that is its normal end.
  } catch (const std::exception& e) {
    // Never leave the terminal in game mode: give it back, then say why.
    failure = e.what();
    status = 1;
  }
  close_machine();

  for (const std::string& problem : game.high_score_problems) print_line("virxanel: " + problem);
  if (!failure.empty()) print_line("virxanel: " + failure);
  if (!record_file.failure().empty()) {
    // The game went on; the recording holds what could be written.
    print_line("virxanel: the recording stopped short: " + record_file.failure());
    status = status == 0 ? 1 : status;
  }
  return status;
}
