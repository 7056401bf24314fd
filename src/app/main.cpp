// The program entry: take over the terminal, play, give the terminal back.

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/game.h"
#include "app/main_loop.h"
#include "console/terminal_console.h"

namespace {

// One line on stderr, whatever the text holds.
void print_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The game takes no arguments; anything given is a mistake worth telling.
  if (argc > 1) {
    print_line(std::string("usage: ") + argv[0] + " (the game takes no arguments)");
    return 2;
  }

  std::string error;
  std::unique_ptr<vx::TerminalConsole> console = vx::TerminalConsole::open(error);
  if (!console) {
    print_line(error.empty() ? "VIRXANEL cannot use this terminal" : error);
    return 1;
  }

  vx::Game game(*console);
  int status = 0;
  std::string failure;
  try {
    vx::run_program(game);
  } catch (const std::exception& e) {
    // Never leave the terminal in game mode: give it back, then say why.
    failure = e.what();
    status = 1;
  }
  console->close();
  console.reset();

  if (!game.high_score_problem.empty()) print_line("virxanel: " + game.high_score_problem);
  if (!failure.empty()) print_line("virxanel: " + failure);
  return status;
}
