#pragma once
// The Windows window machine: the text screen drawn as VGA text mode draws
// it in a window of its own over GDI (the renderer's 720x400 picture put
// at its place and scale, console/picture_place.h, in a bitmap of the
// window's size by the pure blit the SDL window uses, and the parts that
// changed copied to the window), keys from WM_KEYDOWN and WM_CHAR, sound
// through waveOut, time from the performance counter.

#include <memory>
#include <string>

#include "console/machine.h"
#include "console/picture_place.h"

namespace vx {

// Opens the window, titled "VIRXANEL", its picture in `shape` (720x400, or
// 720x540 at 4:3) at the largest whole scale that fits the work area; the
// status line (Machine::show_status) goes in its title, after the name.
// Alt+Enter and F11 switch full screen;
// F12 saves the screen on view as virxanel-NNNN.png in the current folder.
// Closing the window ends the program at once with status 129, as a
// hang-up ends it in a terminal. A console window made for the program
// alone (started from a shortcut or Explorer) is hidden while the window
// is open. With VX_WINDOW_LATENCY_LOG set to a path, the time of every key
// and of every frame presented is written there, one "key NS" or
// "present NS" line each, for the benchmarks.
std::unique_ptr<DeviceMachine> open_gdi_window_machine(std::string& error,
                                                       PictureShape shape = PictureShape::kSquarePixels);

}  // namespace vx
