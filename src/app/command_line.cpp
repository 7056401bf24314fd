/*
 * Turns argv into one CommandLine, in a single pass over the arguments followed by checks on how
 * they combine. The first argument that cannot be accepted ends the pass, and a message goes back
 * in place of the options read so far. Rules that involve two options wait until the whole line is
 * read, so the order of the arguments does not matter to them. The same code decides between
 * window and terminal and builds the help text, whose wording differs between Windows and other
 * systems.
 */
#include "app/command_line.h"

#include <charconv>
#include <utility>
#include <string_view>

#include "console/picture_format.h"
#include "console/sped_up_machine.h"

namespace vx {

namespace {

// A null or empty path falls back to the fixed name, so messages have a program to name even when
// argc is 0.
std::string base_name(const char* path) {
  std::string_view name = path != nullptr && *path != '\0' ? path : "virxanel";
  const std::size_t slash = name.rfind('/');
  // The second test keeps a name that ends in a slash whole, since cutting there would leave
  // nothing: "/usr/games/virxanel" gives "virxanel", but "games/" stays "games/".
  if (slash != std::string_view::npos && slash + 1 < name.size()) name.remove_prefix(slash + 1);
  return std::string(name);
}

// A whole number from `low` to `high`, and nothing else.
bool number_within(std::string_view text, int low, int high, int& out) {
  // from_chars skips no spaces and takes no plus sign, and a number too large for int sets ec. For
  // "4x" it stops at the x, so the comparison of end refuses it. A number out of range may still
  // be left in `out`; the callers here then return a mistake, which drops it.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

// A moment of the replay in seconds, with up to nine decimals ("16",
// "12.5"), from 0 to CommandLine::kLatestSeconds, in nanoseconds.
bool seconds_within(std::string_view text, std::int64_t& out_ns) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  // Without a point, point + 1 would wrap round to 0 and take the whole text as decimals, hence
  // the separate case.
  const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view s) { return s.find_first_not_of("0123456789") == std::string_view::npos; };
  // Five digits are enough for the limit of 10800 and keep the multiplication below far inside 64
  // bits. Leading zeros count too, so "000016" is refused, as is ".5" with nothing before its
  // point.
  if (whole.empty() || whole.size() > 5 || !digits(whole)) return false;
  // A point must be followed by a digit, so "12." is refused. In "1.2.3" the second point lands
  // among the decimals and fails the digit test.
  if (point != std::string_view::npos && (decimals.empty() || decimals.size() > 9 || !digits(decimals))) return false;
  std::int64_t ns = 0;
  for (const char c : whole) ns = ns * 10 + (c - '0');
  ns *= 1'000'000'000;
  // The first decimal is worth a tenth of a second and each later one a tenth of that, down to 1
  // ns for the ninth. "12.5" becomes 12,000,000,000 + 5 * 100,000,000 = 12,500,000,000.
  std::int64_t unit = 100'000'000;
  for (const char c : decimals) {
    ns += (c - '0') * unit;
    unit /= 10;
  }
  // Compared after the decimals are added, so "10800" passes and "10800.000000001" does not.
  // `out_ns` is written only on success.
  if (ns > CommandLine::kLatestSeconds * 1'000'000'000) return false;
  out_ns = ns;
  return true;
}

// Starts from a fresh CommandLine, so nothing parsed before the mistake reaches the caller.
// answer_at_once tells the text and ends the run with status 2.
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
  // Kept apart from the values because a value given may equal its default: "--speed 1" leaves
  // out.speed as it was, yet still needs --replay and still conflicts with --export.
  bool speed_given = false, export_given = false, scale_given = false, from_given = false, to_given = false,
       aspect_given = false;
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
      // Refusing an empty name lets a non-empty path stand for "already given" below. The next
      // argument is taken as the name whatever it looks like, so "--record --mute" names a file
      // "--mute".
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return mistake(program, std::string(arg) + " needs a file name");
      std::string& path = arg == "--record" ? out.record_path : out.replay_path;
      if (!path.empty()) return mistake(program, std::string(arg) + " given twice");
      path = argv[++i];
      continue;
    }
    if (arg == "--window" || arg == "--mute" || arg == "--data-home") {
      // These flags take no value, and repeating one is harmless.
      bool& flag = arg == "--window" ? out.window : arg == "--mute" ? out.mute : out.data_home;
      flag = true;
      continue;
    }
    if (arg == "--speed" || arg == "--export" || arg == "--scale" || arg == "--from" || arg == "--to" ||
        arg == "--aspect") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0')
        return mistake(program, std::string(arg) + (arg == "--export"   ? " needs a file name"
                                                    : arg == "--from"   ? " needs play or a number of seconds"
                                                    : arg == "--to"     ? " needs a number of seconds"
                                                    : arg == "--aspect" ? " needs a shape: 1:1 or 4:3"
                                                                        : " needs a number"));
      const std::string_view value = argv[++i];
      // One of the six names has matched already, so the last branch can only be --export.
      bool& given = arg == "--speed"   ? speed_given
                    : arg == "--scale"  ? scale_given
                    : arg == "--from"   ? from_given
                    : arg == "--to"     ? to_given
                    : arg == "--aspect" ? aspect_given
                                        : export_given;
      if (given) return mistake(program, std::string(arg) + " given twice");
      given = true;
      const std::string latest = std::to_string(CommandLine::kLatestSeconds);
      if (arg == "--from") {
        // A second --from is refused above, so from_play and from_ns are never both set.
        std::int64_t ns = 0;
        if (value == "play")
          out.from_play = true;
        else if (seconds_within(value, ns))
          out.from_ns = ns;
        else
          return mistake(program, "--from takes play or a number of seconds from 0 to " + latest + ", such as 12.5");
      } else if (arg == "--to") {
        std::int64_t ns = 0;
        if (!seconds_within(value, ns))
          return mistake(program, "--to takes a number of seconds from 0 to " + latest + ", such as 30");
        out.to_ns = ns;
      } else if (arg == "--export") {
        // Only whether the name has a known format matters here; the format itself is worked out
        // again from export_path where it is needed.
        exporter::PictureFormat format;
        if (!exporter::format_of(value, format)) return mistake(program, "--export writes a .gif or a .png file");
        out.export_path = std::string(value);
      } else if (arg == "--aspect") {
        if (!picture_shape_named(value, out.aspect)) return mistake(program, "--aspect takes 1:1 or 4:3");
      } else if (arg == "--scale") {
        if (!number_within(value, 1, CommandLine::kLargestScale, out.scale))
          return mistake(program, "--scale takes a whole number from 1 to " + std::to_string(CommandLine::kLargestScale));
      } else if (!number_within(value, 1, 8, out.speed) || !SpedUpMachine::valid_speed(out.speed)) {
        // The range is tested first, so valid_speed is asked only about 1 to 8 and narrows that
        // further.
        return mistake(program, "--speed takes 1, 2, 4 or 8");
      }
      continue;
    }
    return mistake(program, "unknown argument '" + std::string(arg) + "'");
  }
  // Reached only when each argument was acceptable by itself. --help wins over --version, and the
  // checks on combinations are skipped: "--help --speed 2" shows the help without asking for
  // --replay.
  if (help || version) {
    CommandLine answer;
    answer.action = help ? CommandLine::Action::kHelp : CommandLine::Action::kVersion;
    return answer;
  }
  if (!out.record_path.empty() && !out.replay_path.empty())
    return mistake(program, "--record and --replay cannot be used together");
  // When both are given without a replay, the message names --speed.
  if ((speed_given || export_given) && out.replay_path.empty())
    return mistake(program, std::string(speed_given ? "--speed" : "--export") + " needs a recording: --replay FILE");
  // The first element spells out std::pair so that the list's type can be deduced; the braces
  // after it then convert to that type.
  for (const auto& [given, name] : {std::pair{scale_given, "--scale"}, {from_given, "--from"}, {to_given, "--to"}})
    if (given && !export_given) return mistake(program, std::string(name) + " needs a picture to make: --export FILE");
  exporter::PictureFormat format = exporter::PictureFormat::kGif;
  // The loop above has made sure that --export came with --from, so export_path holds a name that
  // format_of accepted.
  if (from_given && exporter::format_of(out.export_path, format) && format != exporter::PictureFormat::kGif)
    return mistake(program, "--from needs an animation: --export OUT.gif (a .png is the screen at --to)");
  // Both optionals are tested for presence, so a moment of 0 counts as given. Equal moments are
  // refused too, as in "--from 30 --to 30". With --from play there is no number to compare, and
  // from_ns stays empty.
  if (out.from_ns && out.to_ns && *out.to_ns <= *out.from_ns) return mistake(program, "--to must come after --from");
  // Only an explicit --window counts. plays_in_window may choose a window later without it, but
  // --aspect alone is still a mistake.
  if (aspect_given && !out.window && !export_given)
    return mistake(program, "--aspect needs a picture to shape: --window or --export FILE");
  if (export_given && (out.window || speed_given))
    return mistake(program, std::string("--export cannot be used with ") + (out.window ? "--window" : "--speed"));
  // The action is still kPlay, for an export too; main tells the two apart by whether export_path
  // is empty.
  return out;
}

bool plays_in_window(bool window_asked, bool input_is_terminal, const char* display, const char* wayland_display) {
  if (window_asked) return true;
  const auto set = [](const char* value) { return value != nullptr && *value != '\0'; };
  // With a terminal on standard input the game stays there even where a display is set. With
  // neither a terminal nor a display the answer is also false, and main goes on to open the
  // terminal machine.
  return !input_is_terminal && (set(display) || set(wayland_display));
}

namespace {

// What differs on Windows: the window's keys without game controllers, the
// player's data folder, the export left to Linux and the browser, and no
// manual page.
#ifdef _WIN32
constexpr const char* kWindowKeys =
    "In the window Alt+Enter or F11 switches full screen, and F12 saves the\n"
    "screen as virxanel-NNNN.png in the current folder.\n";
// Each doubled backslash prints as one. These pieces bring their own line ends and column indent,
// because usage_text joins them in as they are.
constexpr const char* kDataHome =
    "  --data-home      keep the high scores in %LOCALAPPDATA%\\VIRXANEL\\HIGHSCOR,\n"
    "                   as the Start menu's shortcut does\n";
constexpr const char* kExportNote = "                   (on Linux and in the browser; not on Windows)\n";
constexpr const char* kSeeAlso = "See README.txt beside the program.\n";
#else
constexpr const char* kWindowKeys =
    "In the window a game controller plays too: the d-pad or the left stick\n"
    "moves, d-pad up or A rotates, B drops, Start is Enter and Back is Escape;\n"
    "F12 saves the screen as virxanel-NNNN.png in the current directory.\n";
constexpr const char* kDataHome =
    "  --data-home      keep the high scores in $XDG_DATA_HOME/virxanel/HIGHSCOR\n"
    "                   (~/.local/share/virxanel/ by default), as the desktop's\n"
    "                   menu entry does\n";
constexpr const char* kExportNote = "";
constexpr const char* kSeeAlso = "See man 6 virxanel.\n";
#endif

}  // namespace

// The limits are written out by hand: raising kLargestScale would change what --scale accepts and
// its error message, but not the "1 to 4" here. The same goes for the speeds.
std::string usage_text() {
  // The first literal is made a std::string so that + can join the constants between the literals;
  // two plain character pointers cannot be added.
  return std::string("Usage: virxanel [--window [--aspect 1:1|4:3]] [--mute] [--data-home]\n"
         "                [--record FILE | --replay FILE [--speed N]]\n"
         "       virxanel --replay FILE --export OUT.gif|OUT.png [--scale N]\n"
         "                [--aspect 1:1|4:3] [--from play|SECONDS] [--to SECONDS]\n"
         "       virxanel --help | --version\n"
         "\n"
         "VIRXANEL is a falling-blocks puzzle game for an 80x25 colour text screen.\n"
         "Pieces of seven shapes fall into a well ten cells wide; fill a row from\n"
         "wall to wall and it vanishes.\n"
         "\n"
         "Keys: cursor left and right (or K and M) move the piece, cursor up (or H)\n"
         "rotates it, the space bar drops it, Escape gives up the game. N (or any key\n"
         "but Y) at PLAY AGAIN (Y/N) ends the program.\n") +
         kWindowKeys +
         "\n"
         "Options:\n"
         "  --window         play in a window of its own, drawn as a VGA text screen\n"
         "  --mute           sound nothing, and open no sound output\n" +
         kDataHome +
         "  --record FILE    play as usual and record the session in FILE\n"
         "  --replay FILE    show a recorded session again; any key stops it, and at its\n"
         "                   end the title says the recorded game has ended until a key\n"
         "  --speed N        watch the replay 2, 4 or 8 times as fast\n"
         "  --export OUT     make a picture of the replay, without showing it: OUT.gif\n"
         "                   an animation of the whole session, OUT.png its last screen\n" +
         kExportNote +
         "  --scale N        the picture N times 720x400 (1 to 4; 1 unless given)\n"
         "  --aspect SHAPE   show the window's or the export's picture at 4:3, the shape\n"
         "                   of the screen text mode was made for, each pixel a sharp\n"
         "                   block 1.35 times as tall as wide; 1:1 (square pixels) unless\n"
         "                   given\n"
         "  --from WHEN      start the GIF at WHEN instead of the replay's start: play\n"
         "                   (where the first piece falls, past the title and the\n"
         "                   questions) or SECONDS into the replay, such as 12.5\n"
         "  --to SECONDS     end the GIF, or take the PNG, SECONDS into the replay\n"
         "                   (or at its end, if that comes first)\n"
         "  --help           show this text\n"
         "  --version        show the version\n"
         "\n"
         "The ten best scores are kept in the file HIGHSCOR in the current directory,\n"
         "or with --data-home in the game's folder among the player's data.\n" +
         kSeeAlso;
}

}  // namespace vx
