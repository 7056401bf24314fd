#pragma once
// The Windows window machine: the text screen drawn as VGA text mode draws
// it in a window of its own over GDI (the renderer's 720x400 picture scaled
// by whole numbers with StretchDIBits), keys from WM_KEYDOWN and WM_CHAR,
// sound through waveOut, time from the performance counter.

#include <memory>
#include <string>

#include "console/machine.h"

namespace vx {

// Opens the window, titled "VIRXANEL", at the largest whole multiple of
// 720x400 that fits the work area. Alt+Enter and F11 switch full screen;
// F12 saves the screen on view as virxanel-NNNN.png in the current folder.
// Closing the window ends the program at once with status 129, as a
// hang-up ends it in a terminal. A console window made for the program
// alone (started from a shortcut or Explorer) is hidden while the window
// is open. With VX_WINDOW_LATENCY_LOG set to a path, the time of every key
// and of every frame presented is written there, one "key NS" or
// "present NS" line each, for the benchmarks.
std::unique_ptr<DeviceMachine> open_gdi_window_machine(std::string& error);

}  // namespace vx
