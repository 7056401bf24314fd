// The game in its window, as `virxanel --window` plays it, with a game
// controller of SDL's (a virtual one) that a script plays through a named
// pipe: the gamepad's end-to-end test (tests/e2e/test_window_gamepad.py)
// and its figures in `make bench` (bench/window_bench.py).
//
//   window_pad_player CONTROL LOG [--plugged-in]
//
// CONTROL is a named pipe of commands, one a line:
//   plug-in          a controller of the standard layout is plugged in
//   unplug           it is unplugged
//   down BUTTON      a button goes down; BUTTON is SDL's name of it: a, b, x,
//   up BUTTON        y, back, start, dpup, dpdown, dpleft, dpright, ...
//   stick VALUE      the left stick's horizontal axis moves to VALUE
//                    (-32768 to 32767)
// Each command is written to LOG once done, as the command and the time at
// which it began on the monotonic clock (as VX_WINDOW_LATENCY_LOG's
// times), and a line it cannot do as "error" and the line. With
// --plugged-in the controller is plugged in before the window opens.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>

#include <SDL.h>

#include "app/session.h"
#include "console/console.h"
#include "machines/posix/posix_clock.h"
#include "machines/window/window_machine.h"
#include "game/game.h"

namespace {

class VirtualController {
 public:
  bool plug_in() {
    if (joystick_ != nullptr) return false;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    joystick_ = index < 0 ? nullptr : SDL_JoystickOpen(index);
    return joystick_ != nullptr;
  }
  bool unplug() {
    if (joystick_ == nullptr) return false;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) return SDL_JoystickDetachVirtual(i) == 0;
    return false;
  }
  bool button(const std::string& name, bool down) {
    const SDL_GameControllerButton b = SDL_GameControllerGetButtonFromString(name.c_str());
    return joystick_ != nullptr && b != SDL_CONTROLLER_BUTTON_INVALID &&
           told(SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0) == 0);
  }
  bool stick_x(int value) {
    return joystick_ != nullptr && value >= -32768 && value <= 32767 &&
           told(SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(value)) == 0);
  }

 private:
  // The change is told to SDL, which queues its events and so wakes the
  // window, as a real controller's device file wakes it: the window does
  // not look at its controllers unless something wakes it.
  static bool told(bool changed) {
    if (changed) SDL_JoystickUpdate();
    return changed;
  }

  SDL_Joystick* joystick_ = nullptr;
};

std::mutex g_sdl;  // held by a command, and by the end of the game
bool g_ended = false;

bool run_command(VirtualController& pad, const std::string& line) {
  std::istringstream words(line);
  std::string verb, arg;
  words >> verb >> arg;
  if (verb == "plug-in") return pad.plug_in();
  if (verb == "unplug") return pad.unplug();
  if (verb == "down" || verb == "up") return pad.button(arg, verb == "down");
  if (verb == "stick") {
    char* end = nullptr;
    const long value = std::strtol(arg.c_str(), &end, 10);
    return !arg.empty() && *end == '\0' && pad.stick_x(static_cast<int>(value));
  }
  return false;
}

void play_commands(int fd, std::FILE* log, VirtualController& pad) {
  std::FILE* in = fdopen(fd, "r");
  char buffer[256];
  while (in != nullptr && std::fgets(buffer, sizeof buffer, in) != nullptr) {
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::lock_guard<std::mutex> hold(g_sdl);
    if (g_ended) return;
    const long long at = static_cast<long long>(vx::posix::monotonic_ns());
    const bool done = run_command(pad, line);
    std::fprintf(log, done ? "%s %lld\n" : "error %s\n", line.c_str(), at);
    std::fflush(log);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4 || (argc == 4 && std::string(argv[3]) != "--plugged-in")) {
    std::fprintf(stderr, "usage: window_pad_player CONTROL LOG [--plugged-in]\n");
    return 2;
  }
  // Opened for writing too, so that it neither waits for a writer nor ends
  // when one closes it.
  const int control = ::open(argv[1], O_RDWR | O_CLOEXEC);
  std::FILE* log = std::fopen(argv[2], "w");
  if (control < 0 || log == nullptr) {
    std::fprintf(stderr, "window_pad_player: cannot open %s or %s\n", argv[1], argv[2]);
    return 2;
  }
  // SDL's joysticks, held by the player from the start as the window's
  // own hold on them comes and goes; a signal ends it as it ends the game.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    std::fprintf(stderr, "window_pad_player: %s\n", SDL_GetError());
    return 2;
  }
  VirtualController pad;
  if (argc == 4 && !pad.plug_in()) {
    std::fprintf(stderr, "window_pad_player: cannot plug in a controller: %s\n", SDL_GetError());
    return 2;
  }

  std::string error;
  std::unique_ptr<vx::DeviceMachine> machine = vx::open_window_machine(error);
  if (machine == nullptr) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::thread(play_commands, control, log, std::ref(pad)).detach();
  vx::Session session(*machine, {});
  const vx::Game& game = session.game();
  int status = 0;
  try {
    session.run();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "window_pad_player: %s\n", e.what());
    status = 1;
  }
  {
    std::lock_guard<std::mutex> hold(g_sdl);
    g_ended = true;
    machine->close();
  }
  for (const std::string& problem : game.high_score_problems) std::fprintf(stderr, "%s\n", problem.c_str());
  return status;
}
