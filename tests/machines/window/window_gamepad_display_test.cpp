// The window machine read from SDL's virtual game controller, on the X
// display that tests/e2e/test_window_gamepad.py starts for it: the keys its
// controls give, the repeat of a held one through the machine's sleep, the
// left stick, controllers plugged in and unplugged while it runs, and a
// controller at rest left alone while the window sleeps, woken for by its
// device file (a named pipe here: the virtual controller has none).

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "console/keys.h"
#include "console/window/event_wait.h"
#include "machines/window/window_gamepads.h"
#include "machines/window/window_machine.h"
#include "temp_folder.h"

namespace vx {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A controller of SDL's standard layout that the test plays: its buttons
// are numbered as SDL_GameControllerButton, its axes as SDL_GameControllerAxis.
// Each change is told to SDL, which queues its events and so wakes the
// window, as a real controller's device file does; unless `telling` is
// off, when only a wake of the window's own lets it see the change.
// `asked` counts the times SDL was asked about the controller.
class VirtualPad {
 public:
  ~VirtualPad() { unplug(); }
  void plug_in() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.userdata = &asked;
    desc.Update = [](void* count) { ++*static_cast<std::atomic<int>*>(count); };
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
  }
  SDL_JoystickID id() const { return SDL_JoystickInstanceID(joystick_); }
  void unplug() {
    if (joystick_ == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  void button(SDL_GameControllerButton b, bool down) {
    ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0), 0) << SDL_GetError();
    if (telling) SDL_JoystickUpdate();
  }
  void stick_x(Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, value), 0) << SDL_GetError();
    if (telling) SDL_JoystickUpdate();
  }

  bool telling = true;
  std::atomic<int> asked{0};

 private:
  SDL_Joystick* joystick_ = nullptr;
};

std::vector<std::string> taken(KeyQueue& keys) {
  std::vector<std::string> out;
  while (!keys.empty()) out.push_back(keys.take_front());
  return out;
}
using Keys = std::vector<std::string>;

class WindowGamepad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run by test_window_gamepad.py, on a display of its own";
    // No window manager gives the window the focus here; SDL passes a
    // controller's events only to a program with the focus unless told.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The test's own hold on SDL's joysticks, to plug its controller in
    // before the window opens.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
  }
  void TearDown() override {
    if (machine_) machine_->close();
    pad_.unplug();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  void open() {
    std::string error;
    machine_ = open_window_machine(error);
    ASSERT_NE(machine_, nullptr) << error;
    settle();
  }
  // Lets the window take in what SDL has told of (a controller plugged in
  // or unplugged, a button let go); no key may come meanwhile.
  void settle() {
    KeyQueue keys;
    machine_->sleep_until(machine_->now_ns() + 100 * kMs, false, keys);
    EXPECT_EQ(taken(keys), Keys{}) << "keys while nothing was pressed";
  }
  // The keys that come within `ms`, the sleep ending at the first.
  Keys keys_within(std::int64_t ms) {
    KeyQueue keys;
    machine_->sleep_until(machine_->now_ns() + ms * kMs, true, keys);
    return taken(keys);
  }

  std::unique_ptr<DeviceMachine> machine_;
  VirtualPad pad_;
};

TEST_F(WindowGamepad, EachControlGivesTheKeyOfTheKeyboard) {
  pad_.plug_in();
  open();
  const struct {
    SDL_GameControllerButton button;
    std::string key;  // "" for none
  } cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, keys::kLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, keys::kRight},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, keys::kUp},     {SDL_CONTROLLER_BUTTON_A, keys::kUp},
      {SDL_CONTROLLER_BUTTON_B, keys::kSpace},        {SDL_CONTROLLER_BUTTON_START, keys::kEnter},
      {SDL_CONTROLLER_BUTTON_BACK, keys::kEscape},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, ""},
      {SDL_CONTROLLER_BUTTON_X, ""},                  {SDL_CONTROLLER_BUTTON_Y, ""},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, ""},
  };
  for (const auto& c : cases) {
    pad_.button(c.button, true);
    EXPECT_EQ(keys_within(c.key.empty() ? 200 : 2000), c.key.empty() ? Keys{} : Keys{c.key})
        << SDL_GameControllerGetStringForButton(c.button);
    pad_.button(c.button, false);
    settle();
  }
}

TEST_F(WindowGamepad, AHeldControlRepeatsThroughTheSleepUntilLetGo) {
  pad_.plug_in();
  open();
  pad_.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  ASSERT_EQ(keys_within(2000), Keys{keys::kLeft});
  const std::int64_t pressed = machine_->now_ns();

  // The sleep wakes for the repeat, half a second on, long before its own
  // deadline; the next follow about eleven a second.
  std::vector<std::int64_t> times;
  for (int i = 0; i < 3; ++i) {
    const std::int64_t deadline = machine_->now_ns() + 3000 * kMs;
    EXPECT_EQ(keys_within(3000), Keys{keys::kLeft}) << "repeat " << i;
    times.push_back(machine_->now_ns());
    EXPECT_LT(times.back(), deadline) << "the sleep did not wake for the repeat";
  }
  // The first repeat waits for its delay and the next ones are spaced out,
  // not given at once; each is woken for, not left to the second a sleep
  // waits at most between two looks. The repeats keep a steady schedule, so
  // one woken late brings the next closer: the bounds are far from the
  // 500 ms and 91 ms of the schedule, so that a busy host does not fail them.
  EXPECT_GE(times[0] - pressed, 450 * kMs);
  EXPECT_LT(times[0] - pressed, 800 * kMs);
  for (int i = 1; i < 3; ++i) {
    EXPECT_GE(times[i] - times[i - 1], 60 * kMs) << "repeat " << i;
    EXPECT_LT(times[i] - times[i - 1], 400 * kMs) << "repeat " << i;
  }

  // Let go, it gives nothing more: the sleep lasts to its deadline.
  pad_.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  settle();
  const std::int64_t deadline = machine_->now_ns() + 800 * kMs;
  EXPECT_EQ(keys_within(800), Keys{});
  EXPECT_GE(machine_->now_ns(), deadline);
}

TEST_F(WindowGamepad, TheLeftStickMovesAsTheDpadDoes) {
  pad_.plug_in();
  open();
  const struct {
    Sint16 value;
    Keys keys;
  } steps[] = {
      {-32768, {keys::kLeft}}, {0, {}},        {8000, {}}, {-8000, {}},
      {30000, {keys::kRight}}, {14000, {}},    {0, {}},    {-20000, {keys::kLeft}},
      {20000, {keys::kRight}}, {0, {}},
  };
  for (const auto& s : steps) {
    pad_.stick_x(s.value);
    EXPECT_EQ(keys_within(s.keys.empty() ? 150 : 2000), s.keys) << "stick at " << s.value;
  }
}

TEST_F(WindowGamepad, AControllerAtRestIsLeftAloneWhileTheWindowSleeps) {
  pad_.plug_in();
  open();
  // SDL on its own would ask about it each millisecond of the sleep.
  pad_.asked = 0;
  KeyQueue keys;
  machine_->sleep_until(machine_->now_ns() + 1000 * kMs, false, keys);
  EXPECT_LE(pad_.asked.load(), 2) << "SDL was asked about a controller at rest";
  // Still, a button wakes the sleep.
  pad_.button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(keys_within(2000), Keys{keys::kEnter});
}

TEST_F(WindowGamepad, ControllersPluggedInWhileItRunsArePickedUpAndUnpluggedLetGo) {
  open();
  pad_.plug_in();
  settle();
  pad_.button(SDL_CONTROLLER_BUTTON_START, true);
  EXPECT_EQ(keys_within(2000), Keys{keys::kEnter});
  pad_.button(SDL_CONTROLLER_BUTTON_START, false);
  settle();

  // Unplugged while it holds a way, the controller repeats nothing.
  pad_.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  EXPECT_EQ(keys_within(2000), Keys{keys::kRight});
  pad_.unplug();
  EXPECT_EQ(keys_within(900), Keys{});

  // Plugged in again, it plays again.
  pad_.plug_in();
  settle();
  pad_.button(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(keys_within(2000), Keys{keys::kSpace});
}

// The window's controllers as the machine drives them, on a window of the
// test's own, with the virtual controller followed through a named pipe
// standing for its device file: a write is what a device sends, the
// writer's end closing is the device unplugged.
class FollowedPad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run by test_window_gamepad.py, on a display of its own";
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // A window on view, as SDL waits for the display's events only with one.
    window_ = SDL_CreateWindow("VIRXANEL", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    file_ = dir_.file("event0");
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);

    pads_.open();
    pad_.plug_in();
    pad_.telling = false;
    ASSERT_TRUE(run_until([this] { return pads_.follow(pad_.id(), file_.c_str()); }, 2000))
        << "the controller was never opened, or its file not watched";
    device_ = ::open(file_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(device_, 0);
  }
  void TearDown() override {
    pads_.close();
    pad_.unplug();
    if (device_ >= 0) ::close(device_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
  }

  std::int64_t now() const { return static_cast<std::int64_t>(SDL_GetTicks64()) * kMs; }
  // The machine's loop: SDL asked about the controllers, their events
  // taken, then a wait until an event or whatever is due first of the
  // controllers' next update and `ms` from now. True once `done`; false
  // when the wait reaches `ms` with nothing waking it.
  bool run_until(const std::function<bool()>& done, std::int64_t ms) {
    const std::int64_t deadline = now() + ms * kMs;
    for (;;) {
      pads_.update(now());
      SDL_Event event;
      while (SDL_PollEvent(&event) == 1) take(event);
      if (done()) return true;
      if (now() >= deadline) return false;
      const std::int64_t wake = std::min(deadline, pads_.next_update());
      if (SDL_WaitEventTimeout(&event, window::event_wait_ms(wake, now(), Machine::kNoDeadline)) == 1) take(event);
      else if (now() >= deadline)
        return done();
    }
  }

  void take(const SDL_Event& event) {
    ++events_;
    // Appended a piece at a time: GCC 12's optimiser warns, wrongly, of an
    // overlapping copy in "." + std::to_string(...) here.
    taken_.append(" ").append(std::to_string(event.type));
    if (event.type == SDL_WINDOWEVENT) taken_.append(".").append(std::to_string(event.window.event));
    pads_.handle(event, now(), keys_);
  }

  SDL_Window* window_ = nullptr;
  int events_ = 0;     // the events taken
  std::string taken_;  // their types (a window event's with its kind)
  testing::TempFolder dir_;  // the device file's folder
  std::string file_;
  int device_ = -1;
  window::WindowGamepads pads_;
  VirtualPad pad_;
  KeyQueue keys_;
};

TEST_F(FollowedPad, WhatItsDeviceFileSendsWakesTheWaitAndItsHangUpLetsGo) {
  // At rest, SDL is next asked about it seconds away, and not meanwhile:
  // once as the wait begins, once at its end, and once for each event that
  // ends it early (the window's own, such as its focus, which a busy
  // display may bring late).
  EXPECT_GE(pads_.next_update() - now(), window::WindowGamepads::kLookNs - 100 * kMs);
  pad_.asked = 0;
  events_ = 0;
  taken_.clear();
  run_until([] { return false; }, 300);
  EXPECT_LE(pad_.asked.load(), 2 + events_) << "SDL was asked about a controller at rest; events taken:" << taken_;

  // A button goes down while the window waits, and the device file tells:
  // that wakes the wait, long before SDL would next be asked.
  std::thread device([this] {
    SDL_Delay(100);
    pad_.button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(::write(device_, "x", 1), 1);
  });
  const bool woken = run_until([this] { return !keys_.empty(); }, 2000);
  device.join();
  ASSERT_TRUE(woken) << "what the file sent did not wake the wait";
  EXPECT_EQ(taken(keys_), Keys{keys::kLeft});
  ASSERT_NE(pads_.next_repeat(), Machine::kNoDeadline) << "the d-pad held does not repeat";

  // Unplugged: the file hangs up before SDL may know. What it held is let
  // go at once, and SDL is asked about it each millisecond until it tells.
  ::close(device_);
  device_ = -1;
  EXPECT_TRUE(run_until([this] { return pads_.next_repeat() == Machine::kNoDeadline; }, 2000))
      << "the hang-up did not let go of the d-pad";
  EXPECT_LE(pads_.next_update() - now(), window::WindowGamepads::kPolledNs);
}

}  // namespace
}  // namespace vx
