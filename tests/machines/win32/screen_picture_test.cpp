// F12's pictures on Windows: each under the first free name, never over a
// file that is there.

#include "machines/win32/screen_picture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/render/renderer.h"
#include "temp_folder.h"

namespace vx {
namespace {

using testing::names_in;
using testing::read_bytes;
using testing::TempFolder;
using testing::write_bytes;

// A file already under number 0002 splits the free names: the first save takes 0001, and the
// second has to step over 0002 to reach 0003. The 0002 file must still hold its four bytes at the
// end.
TEST(Win32ScreenPicture, TakesTheFirstFreeNameAndReplacesNothing) {
  TempFolder dir;
  write_bytes(dir.file("virxanel-0002.png"), "mine");
  const std::vector<std::uint8_t> frame(render::kFrameBytes, 0);
  const std::string folder = dir.path().string();
  EXPECT_EQ(win32::save_screen_picture(frame, folder), "virxanel-0001.png");
  EXPECT_EQ(win32::save_screen_picture(frame, folder), "virxanel-0003.png");
  EXPECT_EQ(read_bytes(dir.file("virxanel-0002.png")), "mine");
  // A PNG file begins with the byte 0x89 and then the letters PNG, so the comparison starts at the
  // second byte.
  EXPECT_EQ(read_bytes(dir.file("virxanel-0001.png")).substr(1, 3), "PNG");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"virxanel-0001.png", "virxanel-0002.png", "virxanel-0003.png"}));
  EXPECT_EQ(win32::save_screen_picture(frame, dir.file("no folder")), "");
}

}  // namespace
}  // namespace vx
