// The step of a real game controller's button that SDL's virtual controller
// in bench/window_pad_player leaves out: the device file having something
// to read, the window's watch of it waking the window's wait, and the
// update that reads the button. The virtual controller has no device file
// (its player tells SDL itself); here a named pipe stands for one, as in
// the window's tests, and the window's own controllers (WindowGamepads)
// are driven by the loop of its machine, on a small window of ours.
//
//   pad_wake_bench PRESSES      (on the X display in DISPLAY)
//
// Prints the time from the write to the pipe to the key the button gives,
// its median and 90th percentile (figures.h's table, without its header).

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "figures.h"
#include "machines/posix/posix_clock.h"
#include "console/window/event_wait.h"
#include "machines/window/window_gamepads.h"

namespace {

using vx::posix::monotonic_ns;

constexpr const char* kName = "Window: gamepad device file to its key";

int fail(const std::string& why) {
  vxbench::print_failure(kName, why);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 0;
  if (argc != 2 || presses <= 0) {
    std::fprintf(stderr, "usage: pad_wake_bench PRESSES\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) return fail(SDL_GetError());
  // A window on view: SDL waits for the display's events only with one.
  SDL_Window* window = SDL_CreateWindow("pad_wake_bench", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
  if (window == nullptr) return fail(SDL_GetError());

  char dir[] = "/tmp/vx_pad_wake_XXXXXX";
  if (::mkdtemp(dir) == nullptr) return fail("no temporary folder");
  const std::string file = std::string(dir) + "/event0";
  if (::mkfifo(file.c_str(), 0600) != 0) return fail("no named pipe");

  vx::window::WindowGamepads pads;
  pads.open();
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  SDL_Joystick* joystick = index < 0 ? nullptr : SDL_JoystickOpen(index);
  if (joystick == nullptr) return fail(SDL_GetError());
  const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);

  vx::KeyQueue keys;
  // The machine's loop until `done` or `ms` pass: SDL asked about the
  // controllers, their events taken, then a wait for an event or the next
  // update due.
  auto run = [&](auto done, std::int64_t ms) {
    const std::int64_t deadline = monotonic_ns() + ms * 1'000'000;
    for (;;) {
      pads.update(monotonic_ns());
      SDL_Event event;
      while (SDL_PollEvent(&event) == 1) pads.handle(event, monotonic_ns(), keys);
      if (done() || monotonic_ns() >= deadline) return done();
      const std::int64_t wake = std::min(deadline, pads.next_update());
      if (SDL_WaitEventTimeout(&event, vx::window::event_wait_ms(wake, monotonic_ns(), vx::Machine::kNoDeadline)) == 1)
        pads.handle(event, monotonic_ns(), keys);
    }
  };
  if (!run([&] { return pads.follow(id, file.c_str()); }, 2000)) return fail("the controller was not followed");
  const int device = ::open(file.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (device < 0) return fail("the named pipe is not open for reading");

  // The device: Start goes down and up, each time told by its file, while
  // the window waits with nothing else to wake it.
  std::atomic<std::int64_t> sent{0};
  std::atomic<bool> stop{false};
  std::thread player([&] {
    for (int i = 0; i < presses && !stop; ++i) {
      for (const int down : {1, 0}) {
        SDL_Delay(30);
        SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_START, static_cast<Uint8>(down));
        if (down != 0) sent = monotonic_ns();
        if (::write(device, "x", 1) != 1) stop = true;
      }
    }
  });
  std::vector<double> ms;
  for (int i = 0; i < presses; ++i) {
    if (!run([&] { return !keys.empty(); }, 2000)) break;
    ms.push_back(static_cast<double>(monotonic_ns() - sent) / 1e6);
    keys.take_front();
  }
  stop = true;
  player.join();
  ::close(device);
  pads.close();
  SDL_JoystickClose(joystick);
  ::unlink(file.c_str());
  ::rmdir(dir);
  SDL_DestroyWindow(window);
  SDL_Quit();

  if (ms.size() < static_cast<std::size_t>(presses) / 2)
    return fail(std::to_string(ms.size()) + " keys for " + std::to_string(presses) + " presses");
  vxbench::print_note(std::string(kName) + ", median",
                      vxbench::fixed(vxbench::quantile(ms, 0.5), 2) + " ms (" + std::to_string(ms.size()) + " presses)");
  vxbench::print_note(std::string(kName) + ", 90th percentile", vxbench::fixed(vxbench::quantile(ms, 0.9), 2) + " ms");
  return 0;
}
