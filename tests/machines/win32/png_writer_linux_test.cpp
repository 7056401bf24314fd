// The Windows build's PNG writer writes the bytes that libpng's simplified
// writer writes for the Linux build, and F12's picture made with it reads
// back, through libpng, as the frame it was made of.

#include "machines/win32/png_writer.h"

#include <png.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/picture_place.h"
#include "console/render/renderer.h"
#include "machines/export/library_encoders.h"
#include "machines/export/picture.h"
#include "machines/export/png_encoder.h"

namespace vx {
namespace {

using render::kFrameHeight;
using render::kFrameWidth;

// Gives the renderer's raw frame and not a Picture, because the read-back test compares it with
// the RGBA bytes libpng returns.
std::vector<std::uint8_t> screen_frame() {
  Screen screen;
  screen.set_color(14, 1);
  screen.locate(3, 5);
  screen.print_text("VIRXANEL \xB1\xC9", false);
  screen.set_color(7, 6);
  screen.locate(25, 70);
  screen.print_text("brown", false);
  return render::render_frame(screen, Cursor{}, BlinkPhase{});
}

exporter::Picture noise() {
  std::mt19937 random(7);
  exporter::Picture p{kFrameWidth, kFrameHeight, std::vector<std::uint8_t>(std::size_t(kFrameWidth) * kFrameHeight)};
  // Random indices from 0 to 15 leave deflate next to nothing to save: 288,000 pixels of 4 bits
  // each carry about 144,000 bytes.
  for (std::uint8_t& pixel : p.pixels) pixel = static_cast<std::uint8_t>(random() % 16);
  return p;
}

TEST(WindowsPngWriter, WritesLibpngsBytes) {
  const exporter::Picture screen = exporter::picture_of(screen_frame(), kFrameWidth, kFrameHeight);
  const struct Case {
    const char* name;
    exporter::Picture picture;
    PictureSize shown;
  } cases[] = {
      {"a screen", screen, {}},
      {"a screen at scale 3, its data in several chunks", screen, picture_size(3, PictureShape::kSquarePixels)},
      {"a screen at 4:3", screen, picture_size(2, PictureShape::kFourByThree)},
      {"noise, deflated to many chunks", noise(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The writer handed to encode_png is the only difference between the two calls.
    const std::string libpng = exporter::encode_png(c.picture, exporter::libpng_png, c.shown);
    const std::string windows = exporter::encode_png(c.picture, win32::png_of_indices, c.shown);
    EXPECT_EQ(windows.size(), libpng.size());
    EXPECT_TRUE(windows == libpng) << "the PNGs differ";
  }
}

TEST(WindowsPngWriter, FsPictureReadsBackAsTheFrame) {
  const std::vector<std::uint8_t> frame = screen_frame();
  const std::string png =
      exporter::encode_png(exporter::picture_of(frame, kFrameWidth, kFrameHeight), win32::png_of_indices);
  png_image image{};
  // libpng's simplified reader refuses an image without its version, and needs the other fields
  // cleared, as the braces above do.
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_memory(&image, png.data(), png.size()), 0) << image.message;
  EXPECT_EQ(image.width, 720u);
  EXPECT_EQ(image.height, 400u);
  // Set between the two read calls: the first fills in the file's own format, and PNG_IMAGE_SIZE
  // reckons from this field, here 720 x 400 x 4 = 1,152,000 bytes.
  image.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, as in the frame.
  ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0) << image.message;
  EXPECT_EQ(pixels, frame);
  // Paletted, and deflated far below the 288,000 bytes of its pixels.
  EXPECT_LT(png.size(), 20'000u);
}

TEST(WindowsPngWriter, RefusesPixelsOfNoColourOrOfAnotherSize) {
  // Sixteen pixels are the right count for 4 x 4, so it is the value 16, one past the last colour,
  // that is refused.
  const std::vector<std::uint8_t> sixteen(16, 16);
  EXPECT_THROW(win32::png_of_indices(sixteen, 4, 4), exporter::EncodeError);
  // Here the value is a colour, but one pixel of the 4 x 4 is missing.
  const std::vector<std::uint8_t> fifteen(15, 1);
  EXPECT_THROW(win32::png_of_indices(fifteen, 4, 4), exporter::EncodeError);
  // No pixels do match 0 x 0, so the size itself is refused.
  EXPECT_THROW(win32::png_of_indices({}, 0, 0), exporter::EncodeError);
}

}  // namespace
}  // namespace vx
