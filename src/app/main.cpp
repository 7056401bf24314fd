// The program entry: read the command line, take over the machine, play,
// give the machine back.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/main_loop.h"
#include "console/console.h"
#include "console/terminal/terminal_machine.h"
#include "game/game.h"

namespace {

// One line on stderr, whatever the text holds.
void print_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%s\n", text.c_str());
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

  std::string error;
  std::unique_ptr<vx::TerminalMachine> machine = vx::TerminalMachine::open(error);
  if (!machine) {
    print_line(error.empty() ? "VIRXANEL cannot use this terminal" : error);
    return 1;
  }

  vx::Console console(*machine);
  vx::Game game(console);
  int status = 0;
  std::string failure;
  try {
    vx::run_program(game);
  } catch (const std::exception& e) {
    // Never leave the terminal in game mode: give it back, then say why.
    failure = e.what();
    status = 1;
  }
  machine->close();
  machine.reset();

  if (!game.high_score_problem.empty()) print_line("virxanel: " + game.high_score_problem);
  if (!failure.empty()) print_line("virxanel: " + failure);
  return status;
}
