#pragma once
// A recorded session as a picture to send: an animated GIF of the replay
// (or a part of it) as the window shows it, or a PNG of the screen it ends
// on. The replay runs on an export machine (export_machine.h) in virtual
// time, so it takes a moment whatever its length; a replay that has ended,
// or whose keys have run out, rests on its last screen, and that is where
// the picture ends.
//
// A GIF is made in two runs of the replay: the first makes no picture and
// takes milliseconds even for hours of play, and finds where the part
// asked for starts and ends, or that the replay cannot be exported, before
// any frame is drawn; the second draws the frames.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "console/picture_place.h"
#include "console/picture_format.h"
#include "console/recording.h"
#include "console/replay_machine.h"
#include "machines/export/encoding.h"

namespace vx::exporter {

// How long a recorded session lasts: to the moment its last key came.
std::int64_t recording_length_ns(const Recording& recording);

struct ExportRequest {
  PictureFormat format = PictureFormat::kGif;
  // Each column of the 720x400 picture drawn `scale` pixels wide, in
  // `shape`: with square pixels each row as tall, at 4:3 1.35 times that
  // (console/picture_place.h).
  int scale = 1;
  PictureShape shape = PictureShape::kSquarePixels;
  // The part exported, in the replay's time: from `from_ns` or, with
  // `from_play`, from the moment the first game's play begins (its first
  // wait of control passes, when the first piece is about to fall), to
  // `to_ns` or to the replay's end if that comes first. A PNG is the
  // screen at the end of it.
  bool from_play = false;
  std::optional<std::int64_t> from_ns{};
  std::optional<std::int64_t> to_ns{};
  // Told, as the frames are drawn, how far into the part they have come
  // and how long the part is, in nanoseconds of the replay.
  std::function<void(std::int64_t done_ns, std::int64_t total_ns)> progress{};
};

struct ExportResult {
  std::int64_t start_ns = 0;  // where the picture starts in the replay
  std::int64_t end_ns = 0;    // and where it ends
  int frames = 0;             // frames of the animation (1 for a PNG)
};

// One run of the program over an export's machine, as `open` builds it:
// its Console, whose keys come from `replay`, a replay of the recording
// that no one watches (it is over where it would rest: ReplayRests).
struct Replaying {
  Console& console;
  const ReplayMachine& replay;
};

// Runs the program as `recording` replays it, and writes the picture's
// bytes, made by `encoders`, through `sink` as they are made: `open` builds a run over the
// export's machine (and keeps it until it is asked for the next one, or
// the export returns), `play` runs the program on its Console. False with
// a one-line `error` when the replay cannot be exported (it runs too long,
// the part asked for is not in it, the program fails) or its bytes cannot
// be written; a replay that cannot be exported is refused before a byte
// goes to `sink`.
using Open = std::function<Replaying(Machine&)>;
using Play = std::function<void(Console&)>;
bool export_replay(const Recording& recording, const ExportRequest& request, const Encoders& encoders,
                   const Open& open, const Play& play, const ByteSink& sink, std::string& error,
                   ExportResult* result = nullptr);

// A moment of the replay as the messages tell it: "12.34 s".
std::string seconds_text(std::int64_t ns);

}  // namespace vx::exporter
