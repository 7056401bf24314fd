// Test program for the window: the pictures that the window must show, drawn
// by the renderer from the game run on the in-memory console, as binary PPM.
//
//   render_screen_tool instructions OUT
//       the instructions page as it waits for its key
//   render_screen_tool options OUT
//       the options screen answered Enter (level 1), 0, n, as it shows
//       "Ready or Not...Press Enter!"
//   render_screen_tool text ROW COL FG BG TEXT OUT
//       TEXT at ROW, COL in those colours on an otherwise blank screen
//
// The game runs in a fresh temporary folder, so its high-score file is the
// default one, as a first run of the real program makes it.

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "game/game.h"
#include "app/main_loop.h"
#include "console/render/renderer.h"
#include "screens/options.h"
#include "test_console.h"

namespace {

using vx::render::kFrameHeight;
using vx::render::kFrameWidth;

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

// Neither screen drawn shows a blinking colour or the cursor.
void write_screen(const vx::Screen& screen, const std::string& path) {
  const vx::render::Cursor cursor{false, screen.cursor_row(), screen.cursor_col()};
  write_ppm(vx::render::render_frame(screen, cursor, {true, true}), 1, 1, vx::Screen::kRows, vx::Screen::kCols,
            path);
}

// Runs `steps` on a fresh game until it waits for a key the console's
// script never sends.
template <typename Steps>
void run_until_stalled(vx::TestConsole& con, Steps steps) {
  char folder[] = "/tmp/vx-render-XXXXXX";
  if (mkdtemp(folder) == nullptr) throw std::runtime_error("no temporary folder");
  vx::Game game(con);
  game.high_score_path = std::string(folder) + "/HIGHSCOR";
  bool stalled = false;
  try {
    steps(game);
  } catch (const vx::TestConsole::Stalled&) {
    stalled = true;
  }
  std::remove(game.high_score_path.c_str());
  rmdir(folder);
  if (!stalled) throw std::runtime_error("the game went on past the screen to draw");
}

int usage() {
  std::fprintf(stderr, "usage: render_screen_tool instructions OUT | options OUT | text ROW COL FG BG TEXT OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 2 && args[0] == "instructions") {
      vx::TestConsole con;
      run_until_stalled(con, [](vx::Game& game) { vx::start_up(game); });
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
      const vx::render::Cursor none{false, 1, 1};
      write_ppm(vx::render::render_frame(screen, none, {true, true}), 1, 1, vx::Screen::kRows, vx::Screen::kCols,
                args[6]);
    } else {
      return usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render_screen_tool: %s\n", e.what());
    return 1;
  }
  return 0;
}
