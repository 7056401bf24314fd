#pragma once
// The command line. With no argument the game starts; the options only
// tell about the program or choose how a session is played.

#include <cstdint>
#include <optional>
#include <string>

#include "console/picture_place.h"

namespace vx {

struct CommandLine {
  static constexpr int kLargestScale = 4;
  // The latest moment --from and --to can name: the longest replay exported.
  static constexpr std::int64_t kLatestSeconds = 3 * 3600;

  enum class Action { kPlay, kHelp, kVersion, kMistake };
  Action action = Action::kPlay;
  std::string record_path;  // --record FILE
  std::string replay_path;  // --replay FILE
  bool window = false;      // --window
  bool mute = false;        // --mute
  bool data_home = false;   // --data-home
  // Watching and sharing a replay: --speed N (1, 2, 4 or 8 times as fast),
  // --export FILE (.gif: the whole replay; .png: its last screen), --scale N
  // (the picture N times 720x400, 1 to kLargestScale).
  int speed = 1;
  std::string export_path;
  int scale = 1;
  // The part of the replay exported: --from play (from the moment the first
  // game's play begins) or --from SECONDS, and --to SECONDS, in seconds of
  // the replay with up to nine decimals, 0 to kLatestSeconds.
  bool from_play = false;
  std::optional<std::int64_t> from_ns;
  std::optional<std::int64_t> to_ns;
  // --aspect 1:1 or 4:3: the shape the window or the export shows the
  // picture at (console/picture_place.h); square pixels unless asked.
  PictureShape aspect = PictureShape::kSquarePixels;
  std::string mistake;      // for kMistake: one line naming the program
};

// Reads argv. The program is named by the base name of argv[0].
CommandLine parse_command_line(int argc, const char* const* argv);

// Whether the game plays in a window: when --window asks for it, or when it
// was started with no terminal on standard input (from a desktop launcher or
// a file manager) where a display can be opened, named by DISPLAY or
// WAYLAND_DISPLAY (null or empty: not set).
bool plays_in_window(bool window_asked, bool input_is_terminal, const char* display, const char* wayland_display);

// What --help prints.
std::string usage_text();

}  // namespace vx
