#pragma once
// When a frame is due: while the program waits, whenever what a machine
// would show differs from what it shows (the screen model and its cursor,
// or the lit half of a blink that the machine draws and that is on view),
// at most 60 times a second, and never while a held frame must stay on view
// (until the wait that follows it has ended). A picture the machine lost is
// due at once. Pure, so it is tested in made-up time.

#include <cstdint>
#include <limits>

#include "console/screen.h"

namespace vx {

// What a frame shows, as far as deciding to present it goes: the screen
// model's version (its cells and the shown cursor), and the lit or dark half
// of each blink, counted only while that blink is on view (the cursor while
// it is shown, the text blink while a blinking cell is on screen) on a
// machine that draws blinks.
struct FrameContent {
  std::uint64_t version = 0;
  bool cursor_lit = false;
  bool text_lit = false;
  friend bool operator==(const FrameContent&, const FrameContent&) = default;
};

class FramePacer {
 public:
  static constexpr std::int64_t kFrameNanos = 1'000'000'000 / 60;
  static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

  // What `screen` shows at `now` on a machine that draws the blinks itself
  // (`draws_blink`), or one that does not.
  FrameContent content(const Screen& screen, std::int64_t now, bool draws_blink);

  struct Decision {
    bool present = false;      // present now
    std::int64_t next = kNever;  // otherwise the next moment at which one may be due
  };
  // At `now` of a wait, the frame to show being `content` (the last one asked
  // for), with the machine's picture `lost` or not.
  Decision at(std::int64_t now, const FrameContent& content, bool lost) const;

  void presented(std::int64_t now, const FrameContent& content);
  // A frame presented now that must stay on view through the next wait.
  void hold(std::int64_t now, const FrameContent& content);
  bool held() const { return held_; }
  void wait_ended() { held_ = false; }

 private:
  std::int64_t last_ = 0;
  FrameContent shown_;
  bool presented_ = false;
  bool held_ = false;
  // Whether the screen, at this version, blinks: looked for once a version.
  std::uint64_t scanned_version_ = ~std::uint64_t{0};
  bool text_blinks_ = false;
  bool cursor_shown_ = false;
  // The last content asked for has a blink on view that the machine draws.
  bool blinks_on_view_ = false;
};

}  // namespace vx
