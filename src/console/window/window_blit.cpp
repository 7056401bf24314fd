/*
 * Finds what changed between two frames and copies such areas, scaled, into a window's pixels. The
 * areas from changed_areas are in frame pixels; blit_scaled passes each through target_area to get
 * a clipped target rectangle, then looks up the frame pixel behind every target pixel in it.
 * Nothing is kept between calls, so the caller holds the previous frame.
 */
#include "console/window/window_blit.h"

#include <algorithm>
#include <cstring>

namespace vx::window {

namespace {

constexpr int kCellWidth = 9;
constexpr int kCellHeight = 16;
constexpr std::size_t kRowBytes = std::size_t{kPictureWidth} * 4;

}  // namespace

std::vector<Rect> changed_areas(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  std::vector<Rect> areas;
  for (int band = 0; band < kPictureHeight / kCellHeight; ++band) {
    int first = kPictureWidth;
    int last = -1;
    for (int y = band * kCellHeight; y < (band + 1) * kCellHeight; ++y) {
      const std::uint8_t* a = before.data() + static_cast<std::size_t>(y) * kRowBytes;
      const std::uint8_t* b = after.data() + static_cast<std::size_t>(y) * kRowBytes;
      if (std::memcmp(a, b, kRowBytes) == 0) continue;
      // The rows differ, so this scan stops inside the row, and the one from the right stops at x
      // at the latest.
      int x = 0;
      while (x < kPictureWidth && std::memcmp(a + x * 4, b + x * 4, 4) == 0) ++x;
      int z = kPictureWidth - 1;
      while (z > x && std::memcmp(a + z * 4, b + z * 4, 4) == 0) --z;
      first = std::min(first, x);
      last = std::max(last, z);
    }
    if (last < 0) continue;
    // Widened to whole cells: differences from pixel 13 to 20 give left 9 and right 27, an area 18
    // wide.
    const int left = first / kCellWidth * kCellWidth;
    const int right = (last / kCellWidth + 1) * kCellWidth;
    areas.push_back({left, band * kCellHeight, right - left, kCellHeight});
  }
  return areas;
}

Rect target_area(const Rect& area, const Rect& place, int width, int height) {
  // Both edges go through shown_edge, rather than a scaled width being added, so areas that touch
  // in the frame also touch in the target.
  const int x0 = std::max(0, place.x + shown_edge(area.x, kPictureWidth, place.w));
  const int y0 = std::max(0, place.y + shown_edge(area.y, kPictureHeight, place.h));
  const int x1 = std::min(width, place.x + shown_edge(area.x + area.w, kPictureWidth, place.w));
  const int y1 = std::min(height, place.y + shown_edge(area.y + area.h, kPictureHeight, place.h));
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

void blit_scaled(std::span<const std::uint8_t> frame, const Rect& area, const Rect& place, const Target& target) {
  const Rect out = target_area(area, place, target.width, target.height);
  if (out.w == 0) return;
  const PixelFormat& f = target.format;
  std::vector<std::uint32_t> line(static_cast<std::size_t>(out.w));
  int built_for = -1;  // the frame row that `line` holds
  for (int ty = out.y; ty < out.y + out.h; ++ty) {
    const int sy = source_pixel(ty - place.y, kPictureHeight, place.h);
    std::uint32_t* row = target.pixels + static_cast<std::ptrdiff_t>(ty) * target.pitch;
    // Target rows showing the same frame row reuse the converted line: a frame row three target
    // rows tall is converted once and copied three times.
    if (sy != built_for) {
      const std::uint8_t* src = frame.data() + static_cast<std::size_t>(sy) * kRowBytes;
      for (int tx = out.x; tx < out.x + out.w; ++tx) {
        const std::uint8_t* p = src + static_cast<std::size_t>(source_pixel(tx - place.x, kPictureWidth, place.w)) * 4;
        line[static_cast<std::size_t>(tx - out.x)] = (std::uint32_t{p[0]} << f.red_shift) |
                                                     (std::uint32_t{p[1]} << f.green_shift) |
                                                     (std::uint32_t{p[2]} << f.blue_shift) | f.opaque;
      }
      built_for = sy;
    }
    std::memcpy(row + out.x, line.data(), line.size() * sizeof(std::uint32_t));
  }
}

}  // namespace vx::window
