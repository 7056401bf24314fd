#pragma once
// The window's game controllers through SDL2: every controller plugged in,
// at the start or later, is opened as SDL tells of it, and its buttons and
// left stick become the game's keys by the rules of gamepad_keys.h.

#include <cstdint>
#include <vector>

#include <SDL.h>

#include "console/machine.h"
#include "machines/window/gamepad_keys.h"

namespace vx::window {

class WindowGamepads {
 public:
  WindowGamepads() = default;

  // Starts SDL's game controllers. Without them (SDL cannot start them)
  // the window plays on with its keyboard alone.
  void open();
  // Closes every controller and stops SDL's game controllers, as its end
  // does.
  void close();
  ~WindowGamepads() { close(); }

  // Takes `event` when it is a controller's: a controller plugged in or
  // unplugged, a button, the left stick. The keys it gives are appended to
  // `keys`; it returns how many, or -1 for an event that is not a
  // controller's.
  int handle(const SDL_Event& event, std::int64_t now, KeyQueue& keys);

  // The repeat of a held control: when it is due (Machine::kNoDeadline while
  // nothing repeats), and the key due by `now` (how many it gave).
  std::int64_t next_repeat() const { return keys_.next_repeat(); }
  int repeat(std::int64_t now, KeyQueue& keys) { return keys_.repeat(now, keys); }

  // It holds the controllers it opened: never copied.
  WindowGamepads(const WindowGamepads&) = delete;
  WindowGamepads& operator=(const WindowGamepads&) = delete;

 private:
  void plugged_in(int device_index);
  void unplugged(SDL_JoystickID id);

  bool started_ = false;
  std::vector<SDL_GameController*> controllers_;
  GamepadKeys keys_;
};

}  // namespace vx::window
