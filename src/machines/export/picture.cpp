/*
 * Converts RGBA frames to palette indices, finds where two such pictures differ, and stretches a
 * row to its shown width. A frame goes through picture_of first; the GIF encoder then uses
 * changed_rect to choose what to redraw and shown_row to produce each line. Colour matching is
 * done once, at compile time, so converting a pixel costs a single table lookup.
 */
#include "machines/export/picture.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "console/picture_place.h"
#include "console/render/renderer.h"

namespace vx::exporter {

namespace {

// The text mode's colours use four levels of each primary (0x00, 0x55,
// 0xAA, 0xFF): a pixel's top two bits of red, green and blue name one of 64
// boxes, and each box maps to the palette colour nearest to its centre.
constexpr std::array<std::uint8_t, 64> kNearest = [] {
  std::array<std::uint8_t, 64> table{};
  for (int box = 0; box < 64; ++box) {
    // Two bits each for red, green and blue: box 36 is binary 10 01 00, levels 2, 1 and 0, or
    // 0xAA, 0x55 and 0x00.
    const int level[3] = {(box >> 4) & 3, (box >> 2) & 3, box & 3};
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
      const std::uint32_t rgb = render::kPalette[static_cast<std::size_t>(i)];
      const int channel[3] = {static_cast<int>(rgb >> 16) & 0xFF, static_cast<int>(rgb >> 8) & 0xFF,
                              static_cast<int>(rgb) & 0xFF};
      long distance = 0;
      for (int c = 0; c < 3; ++c) {
        const long d = channel[c] - level[c] * 0x55;
        distance += d * d;
      }
      // The negative start value accepts the first colour; after that a tie keeps the lower index.
      if (best_distance < 0 || distance < best_distance) {
        best = i;
        best_distance = distance;
      }
    }
    table[static_cast<std::size_t>(box)] = static_cast<std::uint8_t>(best);
  }
  return table;
}();

}  // namespace

void picture_of(std::span<const std::uint8_t> rgba, int width, int height, Picture& out) {
  if (width <= 0 || height <= 0 || rgba.size() != std::size_t(width) * std::size_t(height) * 4)
    throw std::invalid_argument("picture_of: the pixels are not width x height RGBA");
  out.width = width;
  out.height = height;
  out.pixels.resize(std::size_t(width) * std::size_t(height));
  const std::uint8_t* in = rgba.data();
  for (std::uint8_t& index : out.pixels) {
    // The inverse of the table's box split: 0xAA, 0x55, 0x00 shift down to 2, 1, 0 and give box
    // 36.
    index = kNearest[std::size_t((in[0] >> 6) << 4 | (in[1] >> 6) << 2 | (in[2] >> 6))];
    in += 4;
  }
}

Picture picture_of(std::span<const std::uint8_t> rgba, int width, int height) {
  Picture out;
  picture_of(rgba, width, height, out);
  return out;
}

Rect changed_rect(const Picture& before, const Picture& after) {
  if (before.width != after.width || before.height != after.height)
    throw std::invalid_argument("changed_rect: the pictures differ in size");
  const std::size_t width = std::size_t(after.width);
  const auto row = [&](const Picture& p, int y) { return p.pixels.data() + std::size_t(y) * width; };
  int top = 0;
  while (top < after.height && std::memcmp(row(before, top), row(after, top), width) == 0) ++top;
  if (top == after.height) return {};
  // Row top is known to differ, so the upward scan can stop there without comparing it again.
  int bottom = after.height - 1;
  while (bottom > top && std::memcmp(row(before, bottom), row(after, bottom), width) == 0) --bottom;
  // Both bounds start outside the picture and only widen, so each row is scanned just in the
  // columns not yet covered. In a picture 10 wide, a row differing in columns 5 to 7 gives left 5
  // and right 7; a later row differing only in column 3 moves left to 3, for a width of 5.
  int left = after.width;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::uint8_t* a = row(before, y);
    const std::uint8_t* b = row(after, y);
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = x < left ? x : left;
    int r = after.width - 1;
    while (r > right && a[r] == b[r]) --r;
    right = r > right ? r : right;
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

// The output starts at the area's first block, not at its screen column, and line must have room
// for all the area's blocks.
void shown_row(const Picture& picture, const Rect& area, int y, int shown_width, std::uint8_t* line) {
  const std::uint8_t* in = picture.pixels.data() + std::size_t(y) * std::size_t(picture.width) + std::size_t(area.x);
  if (shown_width == picture.width) {
    std::memcpy(line, in, std::size_t(area.w));
    return;
  }
  int edge = shown_edge(area.x, picture.width, shown_width);
  for (int x = 0; x < area.w; ++x) {
    // Each block ends where the next begins, so blocks of unequal width still leave no gap or
    // overlap.
    const int next = shown_edge(area.x + x + 1, picture.width, shown_width);
    std::memset(line, in[x], std::size_t(next - edge));
    line += next - edge;
    edge = next;
  }
}

}  // namespace vx::exporter
