// Test program for the browser build: the picture that the page's canvas
// must show on the instructions page of a run seeded with 1, drawn by the
// renderer from the game run on the in-memory console, as raw RGBA bytes
// (720 x 400 x 4, rows top to bottom).
//
//   web_frame_tool OUT.rgba

#include <cstdio>
#include <exception>
#include <string>

#include "app/main_loop.h"
#include "console/render/renderer.h"
#include "game/game.h"
#include "test_console.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: web_frame_tool OUT.rgba\n");
    return 2;
  }
  try {
    // A first run: no stored high scores, so the defaults are made.
    vx::TestConsole con(1);
    con.real_files = false;
    vx::Game game(con);
    bool stalled = false;
    try {
      vx::start_up(game);
    } catch (const vx::TestConsole::Stalled&) {
      stalled = true;  // the instructions page waits for its key
    }
    if (!stalled || !con.shows("Press any Key to Continue")) {
      std::fprintf(stderr, "web_frame_tool: the run did not stop on the instructions page\n%s", con.dump().c_str());
      return 1;
    }
    const vx::Screen& screen = con.screen();
    const auto [row, col] = screen.next_write_position();
    const auto rgba = vx::render::render_frame(screen, {screen.cursor_visible(), row, col}, {true, true});
    std::FILE* out = std::fopen(argv[1], "wb");
    if (out == nullptr || std::fwrite(rgba.data(), 1, rgba.size(), out) != rgba.size() || std::fclose(out) != 0) {
      std::fprintf(stderr, "web_frame_tool: cannot write %s\n", argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "web_frame_tool: %s\n", e.what());
    return 1;
  }
  return 0;
}
