// The program entry on Windows: read the command line (UTF-16, as Windows
// gives it), take over the console or open a window, play, give it back.
// The same options and the same run as on Linux (program_run.h,
// export_run.h), over the Windows machines, files and encoders.

#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/export_run.h"
#include "app/program_run.h"
#include "app/session.h"
#include "console/recording.h"
#include "game/game.h"
#include "machines/export/progress_line.h"
#include "machines/win32/data_home.h"
#include "machines/win32/export_encoders.h"
#include "machines/win32/program_io.h"
#include "machines/win32/recording_file.h"
#include "machines/win32/win32_clock.h"
#include "machines/windows_console/console_machine.h"
#include "machines/windows_window/gdi_window_machine.h"

namespace {

// One line on standard error, whatever the text holds.
void print_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  vx::win32::write_error(text + "\n");
}

// Where the high scores are kept with --data-home: in the game's folder in
// the player's local application data, made now, and what went wrong
// making it. False, told, when no such folder is known.
bool place_in_data_home(vx::SessionPlan& plan) {
  const std::string folder = vx::win32::game_data_folder();
  if (folder.empty()) {
    print_line("virxanel: --data-home: no folder is known for the player's local application data");
    return false;
  }
  const vx::win32::FolderState state = vx::win32::make_folder(folder, plan.high_score_problem);
  vx::place_in_folder(plan, folder, state == vx::win32::FolderState::kSymbolicLink, '\\');
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const std::vector<std::string> args = vx::win32::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  const vx::CommandLine command = vx::parse_command_line(static_cast<int>(pointers.size()), pointers.data());
  if (const int answered = vx::answer_at_once(command, vx::win32::write_output, print_line); answered >= 0)
    return answered;

  vx::SessionPlan plan;
  plan.mute = command.mute;
  plan.speed = command.speed;
  if (command.data_home && !place_in_data_home(plan)) return 1;
  vx::Recording recording;
  if (!vx::read_replay(command, vx::win32::read_recording, print_line, recording)) return 1;
  // The file of --record, or the picture of --export.
  vx::win32::RecordingFile out_file;
  if (!command.export_path.empty()) {
    // How far the export has come, on standard error when it is a console.
    vx::exporter::ProgressLine progress(vx::win32::error_is_console(), vx::win32::write_error, vx::win32::monotonic_ns);
    return vx::export_run(command, recording, plan, out_file, vx::win32::export_encoders(), progress, print_line);
  }
  const auto open = [&command](std::string& error) {
    return command.window ? vx::open_gdi_window_machine(error, command.aspect) : vx::open_console_machine(error);
  };
  return vx::play_run(command, out_file, std::move(recording), std::move(plan), open,
                      "VIRXANEL cannot use this console", print_line);
}
