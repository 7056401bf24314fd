#pragma once
// A recorded session as a picture to send: an animated GIF of the whole
// replay as the window shows it, or a PNG of the screen it ends on. The
// replay runs on an export machine (export_machine.h) in virtual time, so
// it takes a moment whatever its length; a replay that has ended, or whose
// keys have run out, rests on its last screen, and that is where the
// picture ends.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "machines/export/encoding.h"
#include "console/picture_format.h"
#include "console/recording.h"

namespace vx::exporter {

// How long a recorded session lasts: to the moment its last key came.
std::int64_t recording_length_ns(const Recording& recording);

struct ExportRequest {
  PictureFormat format = PictureFormat::kGif;
  int scale = 1;  // each pixel of the 720x400 picture drawn scale x scale
};

struct ExportResult {
  std::int64_t length_ns = 0;  // how long the replay ran
  int frames = 0;              // frames of the animation (1 for a PNG)
};

// Runs the program as `recording` replays it, and writes the picture's
// bytes through `sink` as they are made: `open` builds the program's
// Console over the export's machine, with the replay of `recording` (which
// no one watches: it is over where it would rest, ReplayRests) as its key
// source, and keeps it until the export returns; `play` runs the program
// on it. False with a one-line `error` when the replay cannot be exported
// (it runs too long, the program fails) or its bytes cannot be written.
using Open = std::function<Console&(Machine&)>;
using Play = std::function<void(Console&)>;
bool export_replay(const Recording& recording, const ExportRequest& request, const Open& open, const Play& play,
                   const ByteSink& sink, std::string& error, ExportResult* result = nullptr);

}  // namespace vx::exporter
