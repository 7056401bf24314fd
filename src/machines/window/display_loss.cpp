#include "machines/window/display_loss.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include <X11/Xlib.h>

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

}  // namespace

void end_when_display_lost(void (*lost)()) {
  g_lost = lost;
  XSetIOErrorHandler(on_connection_lost);
}

}  // namespace vx::window
