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
#include "app/export_run.h"
#include "app/program_run.h"
#include "app/session.h"
#include "console/console.h"
#include "console/recording.h"
#include "game/game.h"
#include "machines/export/library_encoders.h"
#include "machines/export/progress_line.h"
#include "machines/posix/data_home.h"
#include "machines/posix/descriptor.h"
#include "machines/posix/posix_clock.h"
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

// Where the high scores are kept with --data-home: in the game's folder
// among the player's data, made now and held in `held` for the run, and
// what went wrong making it. False, told, when no home folder is known to
// hold the player's data.
bool place_in_data_home(vx::SessionPlan& plan, vx::posix::HeldFolder& held) {
  const std::string folder = vx::posix::game_data_folder();
  if (folder.empty()) {
    print_line("virxanel: --data-home: no home folder is known (neither XDG_DATA_HOME nor HOME is an absolute path)");
    return false;
  }
  const vx::posix::FolderState state = vx::posix::make_folder(folder, held, plan.high_score_problem);
  vx::place_in_folder(plan, folder, state == vx::posix::FolderState::kSymbolicLink, '/');
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const vx::CommandLine command = vx::parse_command_line(argc, argv);
  const auto out = [](const std::string& text) { std::fputs(text.c_str(), stdout); };
  if (const int answered = vx::answer_at_once(command, out, print_line); answered >= 0) return answered;

  // A write that fails (a full disk, a file size limit, a pipe whose reader
  // has gone) is an error to report, not a signal that ends the game.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  vx::SessionPlan plan;
  plan.mute = command.mute;
  plan.speed = command.speed;
  // The game's folder, held open from here on, so that every use of it
  // is of the folder checked now.
  vx::posix::HeldFolder data_folder;
  if (command.data_home && !place_in_data_home(plan, data_folder)) return 1;

  // A recording is read whole before the terminal is touched, so that a
  // damaged one is told on one line.
  vx::Recording recording;
  if (!vx::read_replay(command, vx::posix::read_recording, print_line, recording)) return 1;
  // The file of --record, or the picture of --export.
  vx::posix::RecordingFile out_file;
  if (!command.export_path.empty()) {
    // How far the export has come, on standard error when it is a
    // terminal; a line that cannot be shown is not worth failing it for.
    vx::exporter::ProgressLine progress(
        isatty(STDERR_FILENO) == 1, [](std::string_view bytes) { vx::posix::write_all(STDERR_FILENO, bytes); },
        [] { return vx::posix::monotonic_ns(); });
    return vx::export_run(command, recording, plan, out_file, vx::exporter::library_encoders(), progress,
                          print_line);
  }
  const bool in_window = vx::plays_in_window(command.window, isatty(STDIN_FILENO) == 1, std::getenv("DISPLAY"),
                                             std::getenv("WAYLAND_DISPLAY"));
  const auto open = [&](std::string& error) {
    return in_window ? vx::open_window_machine(error, command.aspect) : vx::open_terminal_machine(error);
  };
  // Not into the terminal that the game is drawn on.
  const int screen_fd = in_window ? -1 : STDOUT_FILENO;
  return vx::play_run(command, out_file, std::move(recording), std::move(plan), open,
                      "VIRXANEL cannot use this terminal", print_line, screen_fd);
}
