#pragma once
// The command line. With no argument the game starts; the options only
// tell about the program or choose how a session is played.

#include <string>

namespace vx {

struct CommandLine {
  enum class Action { kPlay, kHelp, kVersion, kMistake };
  Action action = Action::kPlay;
  std::string record_path;  // --record FILE
  std::string replay_path;  // --replay FILE
  bool window = false;      // --window
  std::string mistake;      // for kMistake: one line naming the program
};

// Reads argv. The program is named by the base name of argv[0].
CommandLine parse_command_line(int argc, const char* const* argv);

// What --help prints.
std::string usage_text();

}  // namespace vx
