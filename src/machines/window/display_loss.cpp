#include "machines/window/display_loss.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include "machines/posix/posix_clock.h"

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

bool DisplayHold::take(std::string& reason) {
  if (display_ != nullptr) return true;
  const std::int64_t give_up = posix::monotonic_ns() + std::int64_t{kPatienceMs} * 1'000'000;
  for (;;) {
    errno = 0;
    display_ = XOpenDisplay(nullptr);
    if (display_ != nullptr) return true;
    const int failure = errno;
    // Reached, then dropped: the server is resetting, and soon takes
    // connections again. Nobody there, or a server that says no, is final.
    const bool dropped = failure == ECONNRESET || failure == EAGAIN || failure == EPIPE || failure == EINTR;
    if (!dropped || posix::monotonic_ns() >= give_up) {
      const char* name = XDisplayName(nullptr);
      reason = std::string("the X display ") + (name != nullptr ? name : "") + " cannot be opened" +
               (failure != 0 ? std::string(": ") + std::strerror(failure) : std::string());
      return false;
    }
    posix::sleep_ns(10'000'000);
  }
}

void DisplayHold::release() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
  display_ = nullptr;
}

void end_when_display_lost(void (*lost)()) {
  g_lost = lost;
  XSetIOErrorHandler(on_connection_lost);
}

}  // namespace vx::window
