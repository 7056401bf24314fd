#pragma once
// The frames of an animation from the pictures a machine is shown and the
// moments it is shown them: each picture a frame for as long as it stays on
// view, in hundredths of a second (the unit of an animated GIF's delays).
// Each moment is rounded to the nearest hundredth and every delay is the
// difference of two rounded moments, so no rounding adds up: the delays
// together last exactly as long as the animation, rounded once.
//
// Viewers show a frame of less than two hundredths for a tenth of a second
// instead (browsers all do), which would slow every fast animation down: a
// picture that stays on view for less than that is left out, and the one
// before it stays on view until the next. The last picture is always kept.
// Pure: tested with made-up pictures and moments.

#include <cstdint>

#include "machines/export/picture.h"

namespace vx::exporter {

// Takes the frames, in order, each with how long it stays on view.
class FrameWriter {
 public:
  virtual ~FrameWriter() = default;
  virtual void write(const Picture& picture, std::int64_t delay_cs) = 0;
};

// Nanoseconds as hundredths of a second, rounded to the nearest (a half up).
std::int64_t centiseconds(std::int64_t ns);

class Timeline {
 public:
  // The shortest frame kept, but the last.
  static constexpr std::int64_t kShortestFrameCs = 2;

  explicit Timeline(FrameWriter& out) : out_(out) {}

  // `picture` is on view from `at_ns` on (moments never go back). The first
  // picture shown starts the animation, at moment 0.
  void show(const Picture& picture, std::int64_t at_ns);

  // The animation ends at `at_ns` with `picture` on view: every frame not
  // yet written is written, the last one `picture`.
  void finish(const Picture& picture, std::int64_t at_ns);

 private:
  struct Shown {
    Picture picture;
    std::int64_t start_cs = 0;
    bool set = false;
  };
  // The picture shown after the current one has lasted long enough to be a
  // frame of its own, by `now_cs`: the current one is written and it takes
  // its place. Otherwise it is left out.
  void settle(std::int64_t now_cs);

  FrameWriter& out_;
  Shown current_;    // on view, not yet written: its delay is not known yet
  Shown candidate_;  // shown after it, kept once it has lasted long enough
};

}  // namespace vx::exporter
