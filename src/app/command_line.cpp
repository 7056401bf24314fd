#include "app/command_line.h"

#include <charconv>
#include <string_view>

#include "console/picture_format.h"
#include "console/sped_up_machine.h"

namespace vx {

namespace {

std::string base_name(const char* path) {
  std::string_view name = path != nullptr && *path != '\0' ? path : "virxanel";
  const std::size_t slash = name.rfind('/');
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  return std::string(name);
}

// A whole number from `low` to `high`, and nothing else.
bool number_within(std::string_view text, int low, int high, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

CommandLine mistake(const std::string& program, const std::string& what) {
  CommandLine out;
  out.action = CommandLine::Action::kMistake;
  out.mistake = program + ": " + what + " (see " + program + " --help)";
  return out;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  const std::string program = base_name(argc > 0 ? argv[0] : nullptr);
  CommandLine out;
  bool help = false;
  bool version = false;
  bool speed_given = false, export_given = false, scale_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Every argument is read first: beside --help or --version too, one that
    // is unknown is a mistake.
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    if (arg == "--record" || arg == "--replay") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return mistake(program, std::string(arg) + " needs a file name");
      std::string& path = arg == "--record" ? out.record_path : out.replay_path;
      if (!path.empty()) return mistake(program, std::string(arg) + " given twice");
      path = argv[++i];
      continue;
    }
    if (arg == "--window" || arg == "--mute" || arg == "--data-home") {
      bool& flag = arg == "--window" ? out.window : arg == "--mute" ? out.mute : out.data_home;
      flag = true;
      continue;
    }
    if (arg == "--speed" || arg == "--export" || arg == "--scale") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
        return mistake(program, std::string(arg) + (arg == "--export" ? " needs a file name" : " needs a number"));
      const std::string_view value = argv[++i];
      bool& given = arg == "--speed" ? speed_given : arg == "--scale" ? scale_given : export_given;
      if (given) return mistake(program, std::string(arg) + " given twice");
      given = true;
      if (arg == "--export") {
        exporter::PictureFormat format;
        if (!exporter::format_of(value, format)) return mistake(program, "--export writes a .gif or a .png file");
        out.export_path = std::string(value);
      } else if (arg == "--scale") {
        if (!number_within(value, 1, CommandLine::kLargestScale, out.scale))
          return mistake(program, "--scale takes a whole number from 1 to " + std::to_string(CommandLine::kLargestScale));
      } else if (!number_within(value, 1, 8, out.speed) || !SpedUpMachine::valid_speed(out.speed)) {
        return mistake(program, "--speed takes 1, 2, 4 or 8");
      }
      continue;
    }
    return mistake(program, "unknown argument '" + std::string(arg) + "'");
  }
  if (help || version) {
    CommandLine answer;
    answer.action = help ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
    return answer;
  }
  if (!out.record_path.empty() && !out.replay_path.empty())
    return mistake(program, "--record and --replay cannot be used together");
  if ((speed_given || export_given) && out.replay_path.empty())
    return mistake(program, std::string(speed_given ? "--speed" : "--export") + " needs a recording: --replay FILE");
  if (scale_given && !export_given) return mistake(program, "--scale needs a picture to make: --export FILE");
  if (export_given && (out.window || speed_given))
    return mistake(program, std::string("--export cannot be used with ") + (out.window ? "--window" : "--speed"));
  return out;
}

bool plays_in_window(bool window_asked, bool input_is_terminal, const char* display, const char* wayland_display) {
  if (window_asked) return true;
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  return !input_is_terminal && (set(display) || set(wayland_display));
}

std::string usage_text() {
  return "Usage: virxanel [--window] [--mute] [--data-home] [--record FILE | --replay FILE [--speed N]]\n"
         "       virxanel --replay FILE --export OUT.gif|OUT.png [--scale N]\n"
         "       virxanel --help | --version\n"
         "\n"
         "VIRXANEL is a falling-blocks puzzle game for an 80x25 colour text screen.\n"
         "Pieces of seven shapes fall into a well ten cells wide; fill a row from\n"
         "wall to wall and it vanishes.\n"
         "\n"
         "Keys: cursor left and right (or K and M) move the piece, cursor up (or H)\n"
         "rotates it, the space bar drops it, Escape gives up the game.\n"
         "In the window a game controller plays too: the d-pad or the left stick\n"
         "moves, d-pad up or A rotates, B drops, Start is Enter and Back is Escape;\n"
         "F12 saves the screen as virxanel-NNNN.png in the current directory.\n"
         "\n"
         "Options:\n"
         "  --window         play in a window of its own, drawn as a VGA text screen\n"
         "  --mute           sound nothing, and open no sound output\n"
         "  --data-home      keep the high scores in $XDG_DATA_HOME/virxanel/HIGHSCOR\n"
         "                   (~/.local/share/virxanel/ by default), as the desktop's\n"
         "                   menu entry does\n"
         "  --record FILE    play as usual and record the session in FILE\n"
         "  --replay FILE    show a recorded session again; any key stops it\n"
         "  --speed N        watch the replay 2, 4 or 8 times as fast\n"
         "  --export OUT     make a picture of the replay, without showing it: OUT.gif\n"
         "                   an animation of the whole session, OUT.png its last screen\n"
         "  --scale N        the picture N times 720x400 (1 to 4; 1 unless given)\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "The ten best scores are kept in the file HIGHSCOR in the current directory,\n"
         "or with --data-home in the game's folder among the player's data.\n"
         "See man 6 virxanel.\n";
}

}  // namespace vx
