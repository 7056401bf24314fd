// Test program for the window, the browser page and the sound: the pictures
// they must show, drawn by the renderer from the game run on the in-memory
// console (seeded with 1), as binary PPM, or as raw RGBA bytes (720 x 400 x
// 4, rows top to bottom) when OUT ends in ".rgba"; and the tones a recording
// plays.
//
//   render_screen_tool instructions OUT
//       the instructions page as it waits for its key
//   render_screen_tool options OUT
//       the options screen answered Enter (level 1), 0, n, as it shows
//       "Ready or Not...Press Enter!"
//   render_screen_tool text ROW COL FG BG TEXT OUT
//       TEXT at ROW, COL in those colours on an otherwise blank screen
//   render_screen_tool replay FILE OUT TEXT
//       the screen the recording FILE ends on, and in TEXT its 25 rows as
//       a terminal in a UTF-8 locale shows them (as tmux captures them:
//       spaces at the ends of rows left out)
//   render_screen_tool tones FILE
//       the tones the recording FILE plays, as the in-memory machine logs
//       them, one a line on standard output: "FREQ_HZ TICKS START_TICK"
//
// The game's storage is in memory and starts empty, so its high-score file is
// the default one, as a first run of the real program makes it.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "app/main_loop.h"
#include "app/session.h"
#include "console/cp437.h"
#include "machines/posix/recording_file.h"
#include "console/recording.h"
#include "console/render/renderer.h"
#include "machines/terminal/cell_style.h"
#include "screens/options.h"
#include "test_console.h"

namespace {

using vx::render::kFrameHeight;
using vx::render::kFrameWidth;

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Writes the pixels of cell rows/columns [row, row + rows) x [col, col + cols)
// of a frame.
void write_ppm(const std::vector<std::uint8_t>& rgba, int row, int col, int rows, int cols, const std::string& path) {
  const int x0 = (col - 1) * vx::render::kCellWidth;
  const int y0 = (row - 1) * vx::render::kCellHeight;
  const int w = cols * vx::render::kCellWidth;
  const int h = rows * vx::render::kCellHeight;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw std::runtime_error("cannot write " + path);
  std::fprintf(f, "P6\n%d %d\n255\n", w, h);
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x)
      std::fwrite(&rgba[(static_cast<std::size_t>(y) * kFrameWidth + static_cast<std::size_t>(x)) * 4], 1, 3, f);
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

// The whole frame, with blinking text in its shown phase.
void write_screen(const vx::Screen& screen, const std::string& path) {
  const auto rgba = vx::render::render_frame(screen, vx::cursor_of(screen), {true, true});
  if (!ends_with(path, ".rgba")) return write_ppm(rgba, 1, 1, vx::Screen::kRows, vx::Screen::kCols, path);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(rgba.data(), 1, rgba.size(), f) != rgba.size() || std::fclose(f) != 0)
    throw std::runtime_error("cannot write " + path);
}

// Runs `steps` on a fresh game until it waits for a key the console's
// script never sends.
template <typename Steps>
void run_until_stalled(vx::TestConsole& con, Steps steps) {
  vx::Game game(con);
  bool stalled = false;
  try {
    steps(game);
  } catch (const vx::TestConsole::Stalled&) {
    stalled = true;
  }
  if (!stalled) throw std::runtime_error("the game went on past the screen to draw");
}

// The rows of the screen as the terminal shows them.
void write_text(const vx::Screen& screen, const std::string& path) {
  std::string text;
  for (int row = 1; row <= vx::Screen::kRows; ++row) {
    std::string line;
    for (int col = 1; col <= vx::Screen::kCols; ++col)
      vx::append_utf8(line, vx::term::glyph_for(vx::term::visible_cell(screen.cell(row, col)).ch, true).ch);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line + "\n";
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
    throw std::runtime_error("cannot write " + path);
}

// The recording replayed on the in-memory console to its end, or to where
// it waits for a key the recording does not have; with the tones it played.
struct Replayed {
  vx::Screen screen;
  std::vector<vx::TestMachine::RecordedTone> tones;
};

Replayed replayed(const std::string& path) {
  std::string text, error;
  vx::Recording recording;
  if (!vx::posix::read_recording(path, text, error) || !vx::parse_recording(text, recording, error))
    throw std::runtime_error(path + ": " + error);
  vx::TestMachine shown(1);
  vx::SessionPlan plan;
  plan.replay = std::move(recording);
  vx::Session session(shown, std::move(plan));
  try {
    session.run();
  } catch (const vx::TestMachine::Stalled&) {
  }
  return {session.console().screen(), shown.tones()};
}

int usage() {
  std::fprintf(stderr,
               "usage: render_screen_tool instructions OUT | options OUT | text ROW COL FG BG TEXT OUT"
               " | replay FILE OUT TEXT | tones FILE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "instructions") {
      vx::TestConsole con;
      run_until_stalled(con, [](vx::Game& game) { vx::start_up(game); });
      if (!con.shows("Press any Key to Continue")) throw std::runtime_error("not on the instructions page");
      write_screen(con.screen(), args[1]);
    } else if (args.size() == 2 && args[0] == "options") {
      vx::TestConsole con;
      con.when_waiting("\r").when_waiting("0").when_waiting("\r").when_waiting("n").when_waiting("\r");
      run_until_stalled(con, [](vx::Game& game) {
        vx::start_up(game);
        vx::run_options_screen(game);
      });
      write_screen(con.screen(), args[1]);
    } else if (args.size() == 7 && args[0] == "text") {
      vx::Screen screen;
      const int row = std::atoi(args[1].c_str());
      const int col = std::atoi(args[2].c_str());
      screen.set_color(std::atoi(args[3].c_str()), std::atoi(args[4].c_str()));
      screen.locate(row, col);
      screen.print_text(args[5], false);
      const vx::Cursor none{false, 1, 1};
      write_ppm(vx::render::render_frame(screen, none, {true, true}), 1, 1, vx::Screen::kRows, vx::Screen::kCols,
                args[6]);
    } else if (args.size() == 4 && args[0] == "replay") {
      const Replayed replay = replayed(args[1]);
      write_screen(replay.screen, args[2]);
      write_text(replay.screen, args[3]);
    } else if (args.size() == 2 && args[0] == "tones") {
      for (const auto& tone : replayed(args[1]).tones)
        std::printf("%g %lld %lld\n", tone.freq_hz, static_cast<long long>(tone.ticks),
                    static_cast<long long>(tone.start_tick));
      if (std::fflush(stdout) != 0) throw std::runtime_error("cannot write the tones");
    } else {
      return usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_screen_tool: %s\n", e.what());
    return 1;
  }
  return 0;
}
