#pragma once
// The window's game controllers through SDL2: every controller plugged in,
// at the start or later, is opened as SDL tells of it, and its buttons and
// left stick become the game's keys by the rules of console/controls.h,
// which the keys typed on the keyboard follow too.
//
// SDL left to itself looks at every controller plugged in each millisecond
// while the window waits, which costs a controller at rest about 2 % of a
// core. Here the window asks SDL itself (update) each time it wakes: the
// device file of each controller is watched (device_watch.h), and what it
// sends wakes the window's wait at once; with nothing sent, the wait lasts
// to the game's own deadline, or three seconds to notice controllers
// plugged in, as SDL does with none. (A controller whose file sends reports
// without end, as some read raw through HIDAPI do, wakes it with each.)

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "console/machine.h"
#include "console/controls.h"
#include "machines/window/device_watch.h"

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

  // Asks SDL about the controllers: what they sent since it was last asked,
  // and controllers plugged in or unplugged. Their events follow in SDL's
  // queue. Due each time the window wakes, and no later than next_update().
  void update(std::int64_t now);
  std::int64_t next_update() const;

  // Takes `event` when it is a controller's: a controller plugged in or
  // unplugged, a button, the left stick, the watch's wake. The keys it
  // gives are appended to `keys`; it returns how many, or -1 for an event
  // that is not a controller's.
  int handle(const SDL_Event& event, std::int64_t now, KeyQueue& keys);

  // The repeat of a held control: when it is due (Machine::kNoDeadline while
  // nothing repeats), and the key due by `now` (how many it gave).
  std::int64_t next_repeat() const { return keys_.next_repeat(); }
  int repeat(std::int64_t now, KeyQueue& keys) { return keys_.repeat(now, keys); }

  // A key typed on the keyboard, appended to `keys`: it ends the repeat of
  // a held control, as a key pressed on a keyboard does.
  int typed(const std::string& key, KeyQueue& keys) { return keys_.typed(key, keys); }
  // What the game waits for: the controllers' buttons answer it.
  void awaiting(Awaited what) { keys_.awaiting(what); }

  // Follows the controller `id` (open here) through its device file at
  // `path`: what the file sends wakes the window. False when the file
  // cannot be watched, and the controller is then asked about every
  // millisecond, as SDL would; false too for a controller not open.
  bool follow(SDL_JoystickID id, const char* path);

  // How often SDL is asked about the controllers with none of them sending:
  // at SDL's own pace while one cannot be watched, else at the pace at which
  // SDL looks for controllers plugged in when none is.
  static constexpr std::int64_t kPolledNs = 1'000'000;
  static constexpr std::int64_t kLookNs = 3'000'000'000;

  // It holds the controllers it opened: never copied.
  WindowGamepads(const WindowGamepads&) = delete;
  WindowGamepads& operator=(const WindowGamepads&) = delete;

 private:
  struct Pad {
    SDL_GameController* controller;
    SDL_JoystickID id;
    bool polled;  // asked every kPolledNs: its file is not watched
  };
  void plugged_in(int device_index);
  void unplugged(SDL_JoystickID id);
  void wake();  // on the watch's thread

  bool started_ = false;
  std::vector<Pad> pads_;
  Controls keys_;
  DeviceWatch watch_;
  Uint32 wake_type_ = 0;  // the event that the watch's wake queues
  std::atomic<bool> wake_queued_{false};
  std::int64_t last_update_ = 0;
};

}  // namespace vx::window
