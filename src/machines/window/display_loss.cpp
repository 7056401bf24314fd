#include "machines/window/display_loss.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace vx::window {

namespace {

void (*g_lost)() = nullptr;
std::atomic<bool> g_ending{false};

int on_connection_lost(Display* display) {
  // Ending calls the exit handlers; should one of them reach the dead
  // connection after all, it comes back here: end without them.
  if (g_ending.exchange(true)) ::_exit(kDisplayLostStatus);
  if (g_lost != nullptr) g_lost();
  const char* name = display != nullptr ? DisplayString(display) : nullptr;
  std::fprintf(stderr, "VIRXANEL lost its display %s\n", name != nullptr ? name : "");
  std::fflush(stderr);
  std::exit(kDisplayLostStatus);
}

// How many refused requests are told before the rest pass in silence.
constexpr int kToldErrors = 10;
std::atomic<int> g_told{0};

int on_request_refused(Display* display, XErrorEvent* error) {
  // SDL's wake-up message to a window already closed.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  if (g_told.fetch_add(1) >= kToldErrors) return 0;
  char text[128] = "";
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "VIRXANEL: the X server refused a request: %s (request %d.%d)\n", text, error->request_code,
               error->minor_code);
  std::fflush(stderr);
  return 0;
}

}  // namespace

void survive_refused_requests() { XSetErrorHandler(on_request_refused); }

void end_when_display_lost(void (*lost)()) {
  g_lost = lost;
  XSetIOErrorHandler(on_connection_lost);
}

}  // namespace vx::window
