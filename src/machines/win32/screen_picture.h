#pragma once
// F12 in the window on Windows: the screen on view saved as a picture,
// without a word.

#include <cstdint>
#include <span>
#include <string>

namespace vx::win32 {

// Saves `rgba` (720x400) as virxanel-NNNN.png in `folder` (the current one
// when empty): the first number from 0001 on whose name is free. The file
// is written whole under a name of its own first and then moved to that
// name, never over a file that is there. The name it took, or "" when it
// could not be saved.
std::string save_screen_picture(std::span<const std::uint8_t> rgba, const std::string& folder = "");

}  // namespace vx::win32
