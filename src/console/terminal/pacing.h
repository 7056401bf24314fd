#pragma once
// When the screen model goes to the terminal: whenever the program waits,
// at most about 60 times a second, and never while a held frame must stay on
// view (hold_frame: until the next wait has ended). Pure, so it is tested in
// made-up time.

#include <cstdint>

namespace vx::term {

class PresentPacer {
 public:
  static constexpr std::int64_t kFrameNanos = 1'000'000'000 / 60;

  struct Decision {
    bool present = false;      // present now
    std::int64_t due_in = -1;  // otherwise: nanoseconds until it is due (-1: not at all)
  };

  // At a moment `now` of a wait, with the screen `dirty` (changed since the
  // last present, or in need of a whole redraw).
  Decision at(std::int64_t now, bool dirty) const {
    if (!dirty || held_) return {};
    const std::int64_t since = now - last_;
    if (!presented_ || since >= kFrameNanos) return {true, -1};
    return {false, kFrameNanos - since};
  }

  void presented(std::int64_t now) {
    last_ = now;
    presented_ = true;
  }

  // A frame presented now that must stay on view through the next wait.
  void hold(std::int64_t now) {
    presented(now);
    held_ = true;
  }
  bool held() const { return held_; }

  void wait_ended() { held_ = false; }

 private:
  std::int64_t last_ = 0;
  bool presented_ = false;
  bool held_ = false;
};

}  // namespace vx::term
