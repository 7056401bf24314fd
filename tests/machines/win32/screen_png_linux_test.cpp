// F12's picture on Windows, read back by libpng: every pixel the frame's.

#include "machines/win32/screen_png.h"

#include <png.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/render/renderer.h"

namespace vx {
namespace {

TEST(FramePng, ReadsBackAsTheFrameItWasMadeOf) {
  Screen screen;
  screen.set_color(14, 1);
  screen.locate(3, 5);
  screen.print_text("VIRXANEL \xB1\xC9", false);
  screen.set_color(7, 6);
  screen.locate(25, 70);
  screen.print_text("brown", false);
  const std::vector<std::uint8_t> frame = render::render_frame(screen, Cursor{}, BlinkPhase{});
  const std::string png = win32::frame_png(frame);
  ASSERT_FALSE(png.empty());

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 400u);
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(pixels, frame);
  // Paletted, and deflated far below the 288,000 bytes of its pixels.
  EXPECT_LT(png.size(), 20'000u);
  EXPECT_EQ(win32::frame_png(std::vector<std::uint8_t>(16, 0)), "");
}

}  // namespace
}  // namespace vx
