// The window machine's X connections failing it in small ways, on the X
// display that tests/e2e/test_window_faults.py starts for it. Each event
// that SDL takes from the display while the window waits makes it send the
// window a wake-up message through a second connection of its own, and the
// server may carry that out after the window, closed through the first
// connection, is gone: the error that comes back (BadWindow, X_SendEvent)
// must not end the program. Here an error comes back for a request of the
// test's own, while the window is open and after it closed; the window is
// closed right after it woke, round after round, by its close message (the
// program then ends with status 129) and by the game itself; and it opens
// again as soon as it closed, while the server, left without a client,
// resets.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "machines/window/window_machine.h"

// Last: Xlib's macros (Status, None, Bool) would clash with the game's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx {
namespace {

constexpr std::int64_t kMs = 1'000'000;
// Under load about one close in a few hundred met the error in the server's
// order; a run of these tests on a loaded machine goes through 80.
constexpr int kRounds = 40;

std::unique_ptr<DeviceMachine> open_or_end() {
  std::string error;
  std::unique_ptr<DeviceMachine> machine = open_window_machine(error);
  if (machine == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    std::_Exit(2);
  }
  return machine;
}

// A connection of the test's own to the display, which finds the game's
// window and sends it what a window manager or a keyboard would.
class Outside {
 public:
  Outside() : display_(XOpenDisplay(nullptr)) {}
  ~Outside() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  Outside(const Outside&) = delete;
  Outside& operator=(const Outside&) = delete;
  bool connected() const { return display_ != nullptr; }
  Display* display() const { return display_; }

  // The window titled VIRXANEL once it is on view (0 after `ms` without).
  Window game_window(int ms) {
    for (int waited = 0; waited < ms; waited += 5) {
      if (const Window found = viewable("VIRXANEL"); found != 0) return found;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return 0;
  }

  // The close message of a window manager's close button.
  void close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XFlush(display_);
  }

  // The space bar pressed in the window, which is given the focus.
  void press_space(Window window) {
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display_);
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display_, XK_space);
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSendEvent(display_, window, True, KeyPressMask, &event);
    XFlush(display_);
  }

  // A window of the test's own that is already gone again.
  Window gone_window() {
    const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 8, 8, 0, 0, 0);
    XDestroyWindow(display_, window);
    return window;
  }

 private:
  Window viewable(const std::string& title) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) return 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
      char* name = nullptr;
      XWindowAttributes attributes;
      if (XFetchName(display_, children[i], &name) == 0 || name == nullptr) continue;
      if (title == name && XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
          attributes.map_state == IsViewable)
        found = children[i];
      XFree(name);
    }
    if (children != nullptr) XFree(children);
    return found;
  }

  Display* display_;
};

class WindowXFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run by test_window_faults.py, on a display of its own";
    // The window's threads run in each child: it starts the program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

// A request that the server refuses, sent through the test's own connection
// (Xlib's handler of errors is the program's, over all its connections),
// and the error read back while the window is open or once it has closed,
// as the error of SDL's wake-up message comes back while SDL closes its
// connections. The program goes on, and says what it was told to.
struct Refused {
  const char* name;
  void (*request)(Display*, Window gone);
  bool after_close;
  const char* said;
};

void wake_up(Display* display, Window gone) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = gone;
  event.xclient.format = 8;
  XSendEvent(display, gone, False, NoEventMask, &event);
}
void map(Display* display, Window gone) { XMapWindow(display, gone); }

const Refused kRefused[] = {
    {"a wake-up message to a window gone, while the window is open", wake_up, false, ""},
    {"a wake-up message to a window gone, read back after the window closed", wake_up, true, ""},
    {"another request refused, while the window is open", map, false,
     "VIRXANEL: the X server refused a request: BadWindow (invalid Window parameter) (request 8.0)\n"},
    {"another request refused, read back after the window closed", map, true,
     "VIRXANEL: the X server refused a request: BadWindow (invalid Window parameter) (request 8.0)\n"},
};

[[noreturn]] void refuse(const Refused& c) {
  std::unique_ptr<DeviceMachine> machine = open_or_end();
  Outside outside;
  if (!outside.connected()) std::_Exit(3);
  c.request(outside.display(), outside.gone_window());
  XFlush(outside.display());
  if (c.after_close) machine->close();
  XSync(outside.display(), False);
  // The window still waits and closes as it should.
  KeyQueue keys;
  machine->sleep_until(machine->now_ns() + 50 * kMs, false, keys);
  machine->close();
  std::_Exit(0);
}

TEST_F(WindowXFaults, ARefusedRequestEndsNothing) {
  for (const Refused& c : kRefused)
    EXPECT_EXIT(refuse(c), ::testing::ExitedWithCode(0), ::testing::Eq(std::string(c.said))) << c.name;
}

// Opens the window and sleeps in it until the close message, sent through
// another connection as soon as the window is on view, ends the program.
[[noreturn]] void sleep_until_closed() {
  std::unique_ptr<DeviceMachine> machine = open_or_end();
  std::thread closer([] {
    Outside outside;
    const Window window = outside.connected() ? outside.game_window(10000) : 0;
    if (window != 0) outside.close(window);
  });
  closer.detach();
  KeyQueue keys;
  for (;;) machine->sleep_until(machine->now_ns() + 10'000 * kMs, false, keys);
}

TEST_F(WindowXFaults, ClosedRightAfterItWokeItEndsWithTheHangUpStatus) {
  for (int round = 0; round < kRounds; ++round)
    ASSERT_EXIT(sleep_until_closed(), ::testing::ExitedWithCode(129), "") << "round " << round;
}

TEST_F(WindowXFaults, ClosedByTheGameRightAfterAKeyTheProgramGoesOn) {
  Outside outside;
  ASSERT_TRUE(outside.connected());
  for (int round = 0; round < kRounds; ++round) {
    std::string error;
    std::unique_ptr<DeviceMachine> machine = open_window_machine(error);
    ASSERT_NE(machine, nullptr) << error;
    const Window window = outside.game_window(10000);
    ASSERT_NE(window, 0u) << "round " << round << ": no window titled VIRXANEL on view";
    outside.press_space(window);
    KeyQueue keys;
    machine->sleep_until(machine->now_ns() + 5000 * kMs, true, keys);
    ASSERT_FALSE(keys.empty()) << "round " << round << ": the key did not reach the window";
    machine->close();
  }
}

// The window opened again as soon as it closed, the server having no
// other client: it resets as the last one leaves, and drops the connection
// that comes meanwhile.
TEST_F(WindowXFaults, OpensAgainRightAfterTheLastClientLeft) {
  for (int round = 0; round < kRounds; ++round) {
    std::string error;
    std::unique_ptr<DeviceMachine> machine = open_window_machine(error);
    ASSERT_NE(machine, nullptr) << "round " << round << ": " << error;
    machine->close();
  }
}

}  // namespace
}  // namespace vx
