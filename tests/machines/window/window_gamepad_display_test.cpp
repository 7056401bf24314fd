// The window machine read from SDL's virtual game controller, on the X
// display that tests/e2e/test_window_gamepad.py starts for it: the keys its
// controls give, the repeat of a held one through the machine's sleep, the
// left stick, and controllers plugged in and unplugged while it runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/keys.h"
#include "machines/window/window_machine.h"

namespace vx {
namespace {

constexpr std::int64_t kMs = 1'000'000;

// A controller of SDL's standard layout that the test plays: its buttons
// are numbered as SDL_GameControllerButton, its axes as SDL_GameControllerAxis.
class VirtualPad {
 public:
  ~VirtualPad() { unplug(); }
  void plug_in() {
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    joystick_ = SDL_JoystickOpen(index);
    ASSERT_NE(joystick_, nullptr) << SDL_GetError();
  }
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
  }
  void stick_x(Sint16 value) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, value), 0) << SDL_GetError();
  }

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

}  // namespace
}  // namespace vx
