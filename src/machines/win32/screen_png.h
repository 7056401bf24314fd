#pragma once
// The renderer's frame as a PNG of its sixteen colours, deflated by zlib:
// F12's picture in the window on Windows. Pure, tested on any system.

#include <cstdint>
#include <span>
#include <string>

namespace vx::win32 {

// The PNG of a 720x400 RGBA frame as the renderer draws it: 8 bits a pixel
// through a palette of the sixteen text-mode colours (a pixel of any other
// colour is taken as black). "" when the frame is not 720x400.
std::string frame_png(std::span<const std::uint8_t> rgba);

}  // namespace vx::win32
