#include "machines/window/window_gamepads.h"

#include <algorithm>

namespace vx::window {
namespace {

PadControl pad_control(Uint8 button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return PadControl::kDpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return PadControl::kDpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return PadControl::kDpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return PadControl::kDpadRight;
    case SDL_CONTROLLER_BUTTON_A: return PadControl::kSouth;
    case SDL_CONTROLLER_BUTTON_B: return PadControl::kEast;
    case SDL_CONTROLLER_BUTTON_X: return PadControl::kWest;
    case SDL_CONTROLLER_BUTTON_Y: return PadControl::kNorth;
    case SDL_CONTROLLER_BUTTON_START: return PadControl::kStart;
    case SDL_CONTROLLER_BUTTON_BACK: return PadControl::kBack;
    default: return PadControl::kOther;
  }
}

SDL_JoystickID id_of(SDL_GameController* controller) {
  return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
}

}  // namespace

void WindowGamepads::open() {
  if (started_) return;
  // SDL then tells of every controller already plugged in as it tells of
  // those plugged in later: an SDL_CONTROLLERDEVICEADDED event each.
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
}

void WindowGamepads::close() {
  for (SDL_GameController* controller : controllers_) SDL_GameControllerClose(controller);
  controllers_.clear();
  keys_ = GamepadKeys{};
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

void WindowGamepads::plugged_in(int device_index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (std::any_of(controllers_.begin(), controllers_.end(), [id](auto* c) { return id_of(c) == id; })) return;
  if (SDL_GameController* controller = SDL_GameControllerOpen(device_index); controller != nullptr)
    controllers_.push_back(controller);
}

void WindowGamepads::unplugged(SDL_JoystickID id) {
  const auto gone = std::find_if(controllers_.begin(), controllers_.end(), [id](auto* c) { return id_of(c) == id; });
  if (gone != controllers_.end()) {
    SDL_GameControllerClose(*gone);
    controllers_.erase(gone);
  }
  keys_.unplugged(id);
}

int WindowGamepads::handle(const SDL_Event& event, std::int64_t now, KeyQueue& keys) {
  switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED: plugged_in(event.cdevice.which); return 0;
    case SDL_CONTROLLERDEVICEREMOVED: unplugged(event.cdevice.which); return 0;
    case SDL_CONTROLLERBUTTONDOWN: return keys_.press(event.cbutton.which, pad_control(event.cbutton.button), now, keys);
    case SDL_CONTROLLERBUTTONUP: keys_.release(event.cbutton.which, pad_control(event.cbutton.button)); return 0;
    case SDL_CONTROLLERAXISMOTION:
      if (event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) return 0;
      return keys_.stick_x(event.caxis.which, event.caxis.value, now, keys);
    default: return -1;
  }
}

}  // namespace vx::window
