#pragma once
// What the window does when its display goes away under it (the X server
// ends, the connection breaks).
//
// Xlib's own answer is to end the program at once with std::exit(1) from
// inside the library. The exit handlers then run while the connection is
// dead, and one that closes the window through SDL waits for an X reply
// that never comes, at full speed, for good. Here the program still ends
// with status 1 from there, but it first says so in one line and tells the
// window machine, so that its goodbye leaves the display alone.

namespace vx::window {

// The exit status of a program whose display went away.
inline constexpr int kDisplayLostStatus = 1;

// From now on, losing the connection to the X server calls `lost` (which
// closes what it must and must not call X or SDL's video), then writes
// "VIRXANEL lost its display NAME" to standard error and ends the program
// with kDisplayLostStatus through std::exit. Harmless when the display is
// not X11's.
void end_when_display_lost(void (*lost)());

}  // namespace vx::window
