// The program entry: read the command line, take over the machine, play,
// give the machine back.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "console/recording.h"
#include "console/terminal/terminal_machine.h"
#include "console/window/window_machine.h"
#include "game/game.h"

namespace {

// One line on stderr, whatever the text holds.
void print_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%s\n", text.c_str());
}

// Reads a whole file; false when it cannot be read.
bool read_whole(const std::string& path, std::string& out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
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

  // A recording is read whole before the terminal is touched, so that a
  // damaged one is told on one line.
  vx::Recording recording;
  if (!command.replay_path.empty()) {
    std::string text, why;
    if (!read_whole(command.replay_path, text)) {
      print_line("virxanel: cannot read " + command.replay_path);
      return 1;
    }
    if (!vx::parse_recording(text, recording, why)) {
      print_line("virxanel: " + command.replay_path + ": " + why);
      return 1;
    }
  }
  std::FILE* record_file = nullptr;
  if (!command.record_path.empty()) {
    record_file = std::fopen(command.record_path.c_str(), "wb");
    if (record_file == nullptr) {
      print_line("virxanel: cannot write " + command.record_path);
      return 1;
    }
  }

  std::string error;
  std::unique_ptr<vx::TerminalMachine> terminal;
  std::unique_ptr<vx::WindowMachine> window;
  vx::Machine* real = nullptr;
  if (vx::plays_in_window(command.window, isatty(STDIN_FILENO) == 1, std::getenv("DISPLAY"),
                          std::getenv("WAYLAND_DISPLAY"))) {
    window = vx::open_window_machine(error);
    real = window.get();
  } else {
    terminal = vx::TerminalMachine::open(error);
    real = terminal.get();
  }
  if (real == nullptr) {
    print_line(error.empty() ? "VIRXANEL cannot use this terminal" : error);
    if (record_file != nullptr) std::fclose(record_file);
    return 1;
  }
  // Gives the terminal or the window back.
  const auto close_machine = [&] {
    if (terminal) terminal->close();
    if (window) window->close();
    terminal.reset();
    window.reset();
  };

  // Each record goes out whole as soon as it is known: a session killed
  // half-way still replays up to there.
  std::optional<vx::Recorder> recorder;
  std::optional<vx::RecordingMachine> recording_machine;
  std::optional<vx::ReplayMachine> replay_machine;
  vx::Machine* machine = real;
  if (record_file != nullptr) {
    recorder.emplace([record_file](std::string_view line) {
      std::fwrite(line.data(), 1, line.size(), record_file);
      std::fflush(record_file);
    });
    machine = &recording_machine.emplace(*real, *recorder);
  } else if (!command.replay_path.empty()) {
    machine = &replay_machine.emplace(*real, recording);
  }

  vx::Console console(*machine);
  if (recorder) console.set_journal(&*recorder);
  if (replay_machine) console.replay(recording.keys);
  vx::Game game(console);
  int status = 0;
  std::string failure;
  try {
    vx::run_program(game);
    if (recorder) recorder->end();
    // The replay stays on its last screen until a key stops it.
    if (replay_machine) console.wait_key();
  } catch (const vx::ReplayStopped&) {
    // A key ended the replay: that is its normal end.
  } catch (const std::exception& e) {
    // Never leave the terminal in game mode: give it back, then say why.
    failure = e.what();
    status = 1;
  }
  close_machine();
  if (record_file != nullptr) std::fclose(record_file);

  for (const std::string& problem : game.high_score_problems) print_line("virxanel: " + problem);
  if (!failure.empty()) print_line("virxanel: " + failure);
  return status;
}
