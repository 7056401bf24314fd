#pragma once
// F12 in the window: the screen on view saved as a picture, without a word.

#include <cstdint>
#include <span>
#include <string>

namespace vx::window {

// Saves the frame `rgba` (720x400, as the renderer draws it) as a PNG named
// virxanel-NNNN.png in `folder` (the current one when empty): the first
// number from 0001 on whose name is free. The file appears whole or not at
// all, and no file already there is ever replaced. The name it took, or ""
// when it could not be saved (no room, a folder it may not write).
std::string save_screen_picture(std::span<const std::uint8_t> rgba, const std::string& folder = "");

}  // namespace vx::window
