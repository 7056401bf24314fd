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

}  // namespace

void WindowGamepads::open() {
  if (started_) return;
  // The window asks SDL about the controllers itself (update): SDL would
  // otherwise do it each millisecond while the window waits.
  SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
  // SDL then tells of every controller already plugged in as it tells of
  // those plugged in later: an SDL_CONTROLLERDEVICEADDED event each.
  started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
  if (!started_) return;
  // Without the watch's event or its thread every controller is asked
  // about each millisecond.
  wake_type_ = SDL_RegisterEvents(1);
  if (wake_type_ != static_cast<Uint32>(-1)) watch_.start([this] { wake(); });
  last_update_ = 0;
}

void WindowGamepads::close() {
  watch_.stop();
  for (const Pad& pad : pads_) SDL_GameControllerClose(pad.controller);
  pads_.clear();
  // What the game waits for stays: the Console tells it once.
  const Awaited awaited = keys_.awaited();
  keys_ = Controls{};
  keys_.awaiting(awaited);
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  started_ = false;
}

void WindowGamepads::wake() {
  // One event in the queue at a time: the update that takes it reads all
  // that came.
  if (wake_queued_.exchange(true)) return;
  SDL_Event event{};
  event.type = wake_type_;
  if (SDL_PushEvent(&event) != 1) wake_queued_ = false;
}

void WindowGamepads::update(std::int64_t now) {
  if (!started_) return;
  wake_queued_ = false;
  SDL_GameControllerUpdate();
  // A file that hung up is a controller unplugged that SDL may not know of
  // yet: what it held is let go now, and SDL is asked about it each
  // millisecond until it tells.
  for (const int id : watch_.take_hung_up()) {
    keys_.unplugged(id);
    for (Pad& pad : pads_)
      if (pad.id == id) pad.polled = true;
  }
  last_update_ = now;
}

std::int64_t WindowGamepads::next_update() const {
  if (!started_) return Machine::kNoDeadline;
  const bool polled = std::any_of(pads_.begin(), pads_.end(), [](const Pad& p) { return p.polled; });
  return last_update_ + (polled ? kPolledNs : kLookNs);
}

bool WindowGamepads::follow(SDL_JoystickID id, const char* path) {
  const auto pad = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (pad == pads_.end()) return false;
  pad->polled = !watch_.watch(id, path);
  return !pad->polled;
}

void WindowGamepads::plugged_in(int device_index) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device_index);
  if (std::any_of(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; })) return;
  SDL_GameController* controller = SDL_GameControllerOpen(device_index);
  if (controller == nullptr) return;
  pads_.push_back({controller, id, false});
  // A controller without a device file is one of SDL's virtual ones, played
  // from within the program: whoever plays it tells SDL of each change
  // (SDL_JoystickUpdate), which queues its events and so ends the wait.
  if (const char* path = SDL_GameControllerPath(controller); path != nullptr) follow(id, path);
}

void WindowGamepads::unplugged(SDL_JoystickID id) {
  watch_.forget(id);
  const auto gone = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& p) { return p.id == id; });
  if (gone != pads_.end()) {
    SDL_GameControllerClose(gone->controller);
    pads_.erase(gone);
  }
  keys_.unplugged(id);
}

int WindowGamepads::handle(const SDL_Event& event, std::int64_t now, KeyQueue& keys) {
  if (started_ && event.type == wake_type_) return 0;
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
