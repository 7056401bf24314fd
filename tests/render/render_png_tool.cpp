// Writes into a folder, for each of a few images, NAME.png, NAME.rgba (the
// raw pixels) and NAME.size ("WIDTH HEIGHT"): the sample screen rendered with
// the text shown and hidden, and small images of odd sizes. check_png.py
// decodes them; sample.png is also there for people to look at.
//
// Usage: render_png_tool FOLDER

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "console/render/png_writer.h"
#include "console/render/renderer.h"

namespace {

using vx::Screen;

void text(Screen& s, int row, int col, int fg, int bg, const std::string& t) {
  s.set_color(fg, bg);
  s.locate(row, col);
  s.print_text(t, false);
}

void put(Screen& s, int row, int col, int fg, int bg, int ch) {
  s.set_color(fg, bg);
  s.put(row, col, static_cast<std::uint8_t>(ch));
}

// Blocks and shades as on a title, a double-lined well with a piece and a
// single-lined box with junctions, text in every colour, blinking text.
Screen sample_screen() {
  Screen s;
  s.set_color(7, 1);
  s.clear();
  const int shades[] = {176, 177, 178, 219, 220, 223, 221, 222};
  for (int i = 0; i < 8; ++i) {
    for (int k = 0; k < 4; ++k) put(s, 2, 3 + i * 5 + k, 14, 1, shades[i]);
  }
  for (int col = 3; col <= 40; ++col) put(s, 3, col, 12, 0, col % 2 ? 223 : 220);
  // The well: double lines.
  put(s, 5, 4, 15, 1, 201);
  put(s, 5, 17, 15, 1, 187);
  put(s, 20, 4, 15, 1, 200);
  put(s, 20, 17, 15, 1, 188);
  for (int col = 5; col <= 16; ++col) {
    put(s, 5, col, 15, 1, 205);
    put(s, 20, col, 15, 1, 205);
  }
  for (int row = 6; row <= 19; ++row) {
    put(s, row, 4, 15, 1, 186);
    put(s, row, 17, 15, 1, 186);
  }
  // A piece of four cells, each two columns of the shade.
  for (const auto& [row, col] : {std::pair{8, 9}, {9, 9}, {9, 11}, {10, 11}}) {
    put(s, row, col, 10, 0, 177);
    put(s, row, col + 1, 10, 0, 177);
  }
  for (int col = 5; col <= 16; ++col) put(s, 19, col, 13, 0, col == 9 ? 32 : 219);
  // A single-lined box with junctions.
  const int box[5][9] = {{218, 196, 196, 194, 196, 196, 191, 0, 0},
                         {179, 'A', 'b', 179, '1', '2', 179, 0, 0},
                         {195, 196, 196, 197, 196, 196, 180, 0, 0},
                         {179, ' ', ' ', 179, ' ', ' ', 179, 0, 0},
                         {192, 196, 196, 193, 196, 196, 217, 0, 0}};
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 7; ++c) put(s, 6 + r, 22 + c, 11, 1, box[r][c]);
  }
  for (int fg = 0; fg < 16; ++fg) {
    text(s, 12 + fg / 2, 22 + (fg % 2) * 12, fg, fg == 1 ? 0 : 1, "Colour " + std::to_string(fg));
  }
  text(s, 5, 45, 15, 4, " VIRXANEL ");
  text(s, 7, 45, 7, 1, "The quick brown fox jumps");
  text(s, 8, 45, 7, 1, "over the lazy dog. 0123456789");
  text(s, 9, 45, 7, 1, "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
  std::string high;
  for (int c = 128; c < 176; ++c) high += static_cast<char>(c);
  text(s, 11, 45, 7, 1, high.substr(0, 24));
  text(s, 12, 45, 7, 1, high.substr(24));
  std::string low;
  for (int c = 1; c < 32; ++c) low += static_cast<char>(c == 10 || c == 13 ? 127 : c);
  for (int i = 0; i < 31; ++i) put(s, 14, 45 + i, 7, 1, static_cast<unsigned char>(low[std::size_t(i)]));
  text(s, 22, 45, 16 + 14, 1, "Blinking yellow text");
  text(s, 24, 2, 15, 0, "SCORE: 1234   > ");
  return s;
}

bool save(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& rgba,
          int width, int height) {
  const std::string base = folder + "/" + name;
  vx::render::write_png(base + ".png", rgba, width, height);
  std::ofstream raw(base + ".rgba", std::ios::binary);
  raw.write(reinterpret_cast<const char*>(rgba.data()), static_cast<std::streamsize>(rgba.size()));
  std::ofstream size(base + ".size");
  size << width << ' ' << height << '\n';
  return bool(raw) && bool(size);
}

// A small image whose every pixel differs from its neighbours, alpha included.
std::vector<std::uint8_t> pattern(int width, int height) {
  std::vector<std::uint8_t> rgba(std::size_t(width) * std::size_t(height) * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>(i * 37 + i / 4);
  return rgba;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const Screen screen = sample_screen();
  const vx::Cursor cursor{true, 24, 18};
  using vx::render::kFrameHeight;
  using vx::render::kFrameWidth;
  bool ok = save(folder, "sample", vx::render::render_frame(screen, cursor, {true, true}),
                 kFrameWidth, kFrameHeight);
  ok = save(folder, "sample_hidden", vx::render::render_frame(screen, cursor, {false, false}),
            kFrameWidth, kFrameHeight) && ok;
  ok = save(folder, "one_pixel", pattern(1, 1), 1, 1) && ok;
  ok = save(folder, "three_by_two", pattern(3, 2), 3, 2) && ok;
  ok = save(folder, "odd_rows", pattern(257, 67), 257, 67) && ok;  // rows cross block ends
  if (!ok) {
    std::fprintf(stderr, "cannot write the raw pixels into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
