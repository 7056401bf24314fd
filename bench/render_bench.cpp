// How long the renderer takes to draw a whole 720x400 frame of a busy screen
// (every cell a different glyph and colours, blinking ones among them, the
// cursor shown). Prints the figure beside its goal; asserts nothing.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "console/render/renderer.h"

int main() {
  vx::Screen screen;
  for (int row = 1; row <= vx::Screen::kRows; ++row) {
    for (int col = 1; col <= vx::Screen::kCols; ++col) {
      const int n = row * vx::Screen::kCols + col;
      screen.set_color(n % 32, (n / 7) % 16);
      screen.put(row, col, static_cast<std::uint8_t>(n % 256));
    }
  }
  const vx::Cursor cursor{true, 12, 40};
  std::vector<std::uint8_t> frame(vx::render::kFrameBytes);
  constexpr int kFrames = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    vx::render::render_frame(screen, cursor, {i % 2 == 0, i % 3 == 0}, frame);
  }
  const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
  unsigned sum = 0;  // keeps the frames from being optimised away
  for (std::size_t i = 0; i < frame.size(); i += 997) sum += frame[i];
  std::printf("%-52s %-26s %-18s %s\n", "render: one whole frame",
              (std::to_string(spent.count() / kFrames) + " us").c_str(), "< 1000 us",
              spent.count() / kFrames < 1000.0 ? "ok" : "SLOW");
  std::printf("(checksum %u)\n", sum);
}
