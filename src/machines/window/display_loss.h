#pragma once
// What the window does when its display goes away under it (the X server
// ends, the connection breaks), or refuses one of its requests.
//
// Xlib's own answer is to end the program at once with std::exit(1) from
// inside the library. The exit handlers then run while the connection is
// dead, and one that closes the window through SDL waits for an X reply
// that never comes, at full speed, for good. Here the program still ends
// with status 1 from there, but it first says so in one line and tells the
// window machine, so that its goodbye leaves the display alone.

#include <string>

namespace vx::window {

// The exit status of a program whose display went away.
inline constexpr int kDisplayLostStatus = 1;

// From now on, losing the connection to the X server calls `lost` (which
// closes what it must and must not call X or SDL's video), then writes
// "VIRXANEL lost its display NAME" to standard error and ends the program
// with kDisplayLostStatus through std::exit. Harmless when the display is
// not X11's.
void end_when_display_lost(void (*lost)());

// From now on, an error that the X server sends back for one request no
// longer ends the program, as Xlib's own answer (std::exit(1)) would: the
// connection is still good, and a failed request costs a picture at most.
// SDL earns one without fault of ours: each event it takes from the display
// while it waits makes it send its window a wake-up message through a
// second connection of its own, and the server, which serves its clients
// in an order of its own, may carry that out once the window, closed
// through the first, is gone. That one (BadWindow for X_SendEvent) passes in
// silence; the first ten others are told on standard error, a line each:
// "VIRXANEL: the X server refused a request: TEXT (request N.M)". Set it
// before SDL's video starts: SDL's own handler (which puts the display's
// mode back first) then hands every error on to it, and puts it back when
// the video ends, in time for the errors that come back as SDL closes its
// connections.
void survive_refused_requests();

// A connection of the window's own to the X display that DISPLAY names,
// held while SDL opens its own. An X server resets itself each time its
// last client leaves (a display of tests, a session whose programs come
// and go), and drops every connection that comes while it does: SDL then
// settles for a driver that shows nothing. Held, this connection makes the
// server keep a client, and no reset comes under SDL's.
class DisplayHold {
 public:
  DisplayHold() = default;
  ~DisplayHold() { release(); }
  DisplayHold(const DisplayHold&) = delete;
  DisplayHold& operator=(const DisplayHold&) = delete;

  // Connects, trying again for up to kPatienceMs while the server drops
  // the connection (it resets). False, with the reason in words ("the X
  // display :5 cannot be opened: Connection refused"), when it cannot.
  bool take(std::string& reason);
  void release();
  bool held() const { return display_ != nullptr; }

  static constexpr int kPatienceMs = 2000;

 private:
  void* display_ = nullptr;  // Xlib's Display, whose macros stay in the .cpp
};

}  // namespace vx::window
