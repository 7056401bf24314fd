#pragma once
// The window machine: the text screen drawn as VGA text mode draws it in a
// window of its own (SDL2 video), keys from the window's keyboard and from
// game controllers (window_gamepads.h), sound through SDL2 audio, time from
// the monotonic clock.

#include <memory>
#include <string>

#include "console/machine.h"
#include "console/picture_place.h"

namespace vx {

// Opens the window, titled "VIRXANEL", at the largest whole multiple of the
// picture in `shape` (720x400, or 720x540 at 4:3: console/picture_place.h)
// that fits the display, and the sound output (silent when there is none).
// nullptr and a one-line reason in `error` when no display can be opened.
// Closing closes the window and the sound output. A status line
// (Machine::show_status) goes in the window's title, after the name.
//
// Closing the window ends the program at once, as a hang-up ends it in a
// terminal: the window and the sound are closed and the process exits with
// status 129. With VX_WINDOW_LATENCY_LOG set to a path, the time of every
// key event and of every frame presented is written there, one
// "key NS" or "present NS" line each, for the benchmarks.
std::unique_ptr<DeviceMachine> open_window_machine(std::string& error,
                                                   PictureShape shape = PictureShape::kSquarePixels);

}  // namespace vx
