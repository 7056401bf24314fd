// The Windows build's GIF stream writes the bytes that giflib writes for
// the same frames: the Linux build's GIF, byte for byte, whatever the
// pictures make of the LZW table (codes widened, the table cleared), and
// it fails as giflib's stream does.

#include "machines/win32/gif_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "console/picture_place.h"
#include "console/render/renderer.h"
#include "machines/export/gif_encoder.h"
#include "machines/export/library_encoders.h"
#include "machines/export/picture.h"

namespace vx {
namespace {

using exporter::Picture;
using render::kFrameHeight;
using render::kFrameWidth;

// The title row is the same in every picture made here; only the words at row 12, column 30 and
// their colours vary, so two such pictures differ in a small part of the frame.
Picture rendered(const std::string& words, int fg, int bg) {
  Screen screen;
  screen.set_color(14, 1);
  screen.clear();
  screen.locate(3, 5);
  screen.print_text("VIRXANEL \xB1\xC9\xCD\xBB", false);
  screen.set_color(fg, bg);
  screen.locate(12, 30);
  screen.print_text(words, false);
  return exporter::picture_of(render::render_frame(screen, Cursor{}, BlinkPhase{}), kFrameWidth, kFrameHeight);
}

// Pixels of the sixteen colours at random: every string is new, so the
// table of codes fills and is cleared again and again.
Picture noise(unsigned seed) {
  // The same seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  Picture p{kFrameWidth, kFrameHeight, std::vector<std::uint8_t>(std::size_t(kFrameWidth) * kFrameHeight)};
  for (std::uint8_t& pixel : p.pixels) pixel = static_cast<std::uint8_t>(random() % 16);
  return p;
}

// Every pixel gets the one index: 0 to 15 are colours, and 16 serves below as the first value that
// is none.
Picture flat(std::uint8_t colour) {
  return {kFrameWidth, kFrameHeight, std::vector<std::uint8_t>(std::size_t(kFrameWidth) * kFrameHeight, colour)};
}

struct Frame {
  Picture picture;
  std::int64_t delay_cs;
};

// Both writers sit behind the same GifEncoder and get the same frames, so a difference in the
// result comes from the stream alone. close runs before the return so that whatever it still
// writes is included.
std::string gif_of(const std::vector<Frame>& frames, PictureSize shown, bool windows) {
  std::string bytes;
  const exporter::ByteSink sink = [&](std::string_view b) {
    bytes += b;
    return true;
  };
  exporter::GifEncoder gif(kFrameWidth, kFrameHeight, shown,
                           windows ? win32::open_gif_writer(sink) : exporter::open_giflib_stream(sink));
  for (const Frame& f : frames) gif.write(f.picture, f.delay_cs);
  gif.close();
  return bytes;
}

TEST(WindowsGifWriter, WritesGiflibsBytes) {
  const Picture screen = rendered("PLAY AGAIN (Y/N)", 7, 0);
  // A GIF keeps a delay in 16 bits, at most 65535 hundredths of a second: 70000 lies above that,
  // 65535 right on the edge. A delay of 0 is tried as well.
  const struct Case {
    const char* name;
    std::vector<Frame> frames;
    PictureSize shown;
  } cases[] = {
      {"a screen, then cells of it changed, then nothing changed for longer than one delay holds",
       {{screen, 12}, {rendered("GAME OVER", 12, 4), 250}, {rendered("GAME OVER", 12, 4), 70000}},
       picture_size(1, PictureShape::kSquarePixels)},
      {"noise that fills the table many times, then noise across most of it",
       {{noise(1), 3}, {noise(2), 0}, {screen, 65535}}, picture_size(1, PictureShape::kSquarePixels)},
      {"one colour, whose strings grow the codes to their widest", {{flat(0), 5}, {flat(15), 5}},
       picture_size(1, PictureShape::kSquarePixels)},
      {"at scale 2 with 4:3 rows", {{screen, 8}, {noise(3), 9}, {rendered("ENTER NAME", 15, 1), 10}},
       picture_size(2, PictureShape::kFourByThree)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string giflib = gif_of(c.frames, c.shown, false);
    const std::string windows = gif_of(c.frames, c.shown, true);
    // Two empty strings would compare equal too, so the reference has to hold something first.
    ASSERT_GT(giflib.size(), 100u);
    EXPECT_EQ(windows.size(), giflib.size());
    // Finds the first byte that differs, so that a failure names a place. Where one string is the
    // start of the other, this ends at the shorter length.
    std::size_t first = 0;
    while (first < windows.size() && first < giflib.size() && windows[first] == giflib[first]) ++first;
    EXPECT_TRUE(windows == giflib) << "the bytes part at byte " << first;
  }
}

TEST(WindowsGifWriter, FailsWhereItsBytesCannotGoOrAPixelIsNoColour) {
  // The sink takes the header, then nothing more: the first frame fails.
  int calls = 0;
  // True for call 1 and false from call 2 on. The constructor below stands outside EXPECT_THROW,
  // so the header has to go out in that one call.
  const exporter::ByteSink first_only = [&](std::string_view) { return ++calls == 1; };
  exporter::GifEncoder gif(kFrameWidth, kFrameHeight, picture_size(1, PictureShape::kSquarePixels),
                           win32::open_gif_writer(first_only));
  EXPECT_THROW(gif.write(flat(1), 10), exporter::EncodeError);

  const exporter::ByteSink refuses = [](std::string_view) { return false; };
  // The header is written during construction, so a sink that refuses at once makes the
  // constructor itself throw.
  EXPECT_THROW(exporter::GifEncoder(kFrameWidth, kFrameHeight, picture_size(1, PictureShape::kSquarePixels),
                                    win32::open_gif_writer(refuses)),
               exporter::EncodeError);

  exporter::GifEncoder colours(kFrameWidth, kFrameHeight, picture_size(1, PictureShape::kSquarePixels),
                               win32::open_gif_writer([](std::string_view) { return true; }));
  // The sink takes everything here, which leaves the pixel value 16 as the only cause of the
  // error.
  EXPECT_THROW(colours.write(flat(16), 10), exporter::EncodeError);
}

}  // namespace
}  // namespace vx
