// A recording from outside made into a picture as --export makes it:
// parse_recording on any bytes, and every recording it accepts exported
// through the whole program, as PNGs (the replay run without drawing
// frames) and as a GIF. Whatever the file holds, the export ends in a
// moment: refused with one line before a byte is written or any progress
// told, or a GIF whose blocks are whole, which holds the frames the export
// counted and lasts exactly as long as the part it shows. A GIF is refused
// where the PNG of the same part is, for the same reason.
//
// The part depends on the input's size: the whole replay, from where play
// begins, or its second half; a GIF of a part longer than kLongestPartNs
// ends there, so that every input takes a moment to draw (the PNGs have run
// the whole replay all the same).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/session.h"
#include "console/console.h"
#include "console/picture_place.h"
#include "console/recording.h"
#include "game/game.h"
#include "machines/export/replay_export.h"
#include "machines/export/timeline.h"
#include "machines/win32/export_encoders.h"
#include "recording_input.h"
#ifndef _WIN32
#include "machines/export/library_encoders.h"
#endif

namespace {

constexpr std::int64_t kLongestPartNs = std::int64_t{10} * 1'000'000'000;

// Each run of the export: a session of the replay, which no one watches,
// as --export builds it.
struct Runs {
  const vx::Recording& recording;
  std::optional<vx::Session> session;

  vx::exporter::Replaying open(vx::Machine& machine) {
    vx::SessionPlan plan;
    plan.replay = recording;
    plan.replay_watched = false;
    session.emplace(machine, std::move(plan));
    return {session->console(), *session->replay()};
  }
  void play(vx::Console&) { session->run(); }
};

void check(bool holds) {
  if (!holds) std::abort();
}

// Reads a GIF's blocks as a viewer walks them, without decoding the
// pixels: false unless its picture is `size`, every block is whole, each
// frame lies within the picture and the trailer ends the file. Counts the
// frames and adds up their delays.
class GifWalk {
 public:
  GifWalk(std::string_view bytes, vx::PictureSize size) : bytes_(bytes), size_(size) {}

  bool walk(int& frames, std::int64_t& delays_cs) {
    frames = 0;
    delays_cs = 0;
    if (take(6) != "GIF89a") return false;
    const int width = word(), height = word();
    const int flags = byte();
    byte();
    byte();
    if (width != size_.width || height != size_.height) return false;
    if ((flags & 0x80) != 0) take(std::size_t(3) << ((flags & 7) + 1));
    while (ok_) {
      const int kind = byte();
      if (kind == 0x3B) return ok_ && at_ == bytes_.size();
      if (kind == 0x21) {
        if (byte() == 0xF9) {
          if (byte() != 4) return false;
          byte();
          delays_cs += word();
          byte();
          if (byte() != 0) return false;
        } else {
          skip_blocks();
        }
      } else if (kind == 0x2C) {
        const int x = word(), y = word(), w = word(), h = word();
        const int image = byte();
        if (w <= 0 || h <= 0 || x + w > width || y + h > height) return false;
        if ((image & 0x80) != 0) take(std::size_t(3) << ((image & 7) + 1));
        byte();  // the LZW code size
        skip_blocks();
        ++frames;
      } else {
        return false;
      }
    }
    return false;
  }

 private:
  std::string_view take(std::size_t n) {
    if (bytes_.size() - at_ < n) {
      ok_ = false;
      at_ = bytes_.size();
      return {};
    }
    const std::string_view out = bytes_.substr(at_, n);
    at_ += n;
    return out;
  }
  int byte() {
    const std::string_view b = take(1);
    return b.empty() ? -1 : static_cast<unsigned char>(b[0]);
  }
  int word() {
    const int lo = byte();
    return lo | byte() << 8;
  }
  void skip_blocks() {
    for (int n = byte(); ok_ && n > 0; n = byte()) take(std::size_t(n));
  }

  std::string_view bytes_;
  vx::PictureSize size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

struct Made {
  bool ok = false;
  std::string error;
  std::string bytes;
  vx::exporter::ExportResult result;
  std::int64_t last_done = -1, last_total = -1;
  int told = 0;
};

Made make_with(const vx::Recording& recording, vx::exporter::ExportRequest request,
               const vx::exporter::Encoders& encoders) {
  Made out;
  request.progress = [&out](std::int64_t done, std::int64_t total) {
    check(done >= out.last_done && done <= total);
    out.last_done = done;
    out.last_total = total;
    ++out.told;
  };
  Runs runs{recording, {}};
  out.ok = vx::exporter::export_replay(
      recording, request, encoders, [&runs](vx::Machine& m) { return runs.open(m); }, [&runs](vx::Console& c) { runs.play(c); },
      [&out](std::string_view bytes) {
        out.bytes += bytes;
        return true;
      },
      out.error, &out.result);
  if (!out.ok) {
    // One line, and nothing made before it was known.
    check(!out.error.empty() && out.error.find('\n') == std::string::npos);
    check(out.bytes.empty() && out.told == 0);
  }
  return out;
}

Made make(const vx::Recording& recording, const vx::exporter::ExportRequest& request) {
  Made windows = make_with(recording, request, vx::win32::export_encoders());
#ifndef _WIN32
  const Made libraries = make_with(recording, request, vx::exporter::library_encoders());
  check(windows.ok == libraries.ok && windows.error == libraries.error && windows.bytes == libraries.bytes);
#endif
  return windows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx::Recording recording;
  if (!recording_input(data, size, recording)) return 0;

  // The whole replay, then the part, each run first without drawing (a
  // PNG, which also tells where the part lies) and then drawn as a GIF.
  vx::exporter::ExportRequest request;
  request.format = vx::exporter::PictureFormat::kPng;
  const Made whole = make(recording, request);
  if (whole.ok) {
    check(whole.bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0 && whole.result.frames == 1);
    check(whole.result.start_ns == 0 && whole.result.end_ns >= 0);
    switch (size % 3) {
      case 0: break;
      case 1: request.from_play = true; break;
      default: request.from_ns = whole.result.end_ns / 2; break;
    }
  }
  // Half the inputs make the part's pictures at 4:3, whose rows are of two
  // heights.
  if ((size / 3) % 2 == 1) request.shape = vx::PictureShape::kFourByThree;
  const Made png = request.from_play || request.from_ns ? make(recording, request) : whole;
  request.format = vx::exporter::PictureFormat::kGif;
  if (!png.ok) {
    // A part that is not in a replay that can be exported, or the whole
    // that cannot be.
    check(!whole.ok || request.from_play || *request.from_ns >= whole.result.end_ns);
    const Made gif = make(recording, request);
    check(!gif.ok && gif.error == png.error);
    return 0;
  }
  check(png.result.end_ns == whole.result.end_ns);
  if (png.result.end_ns - png.result.start_ns > kLongestPartNs) request.to_ns = png.result.start_ns + kLongestPartNs;
  const Made gif = make(recording, request);
  check(gif.ok);
  check(gif.result.start_ns == png.result.start_ns);
  check(gif.result.end_ns == (request.to_ns ? *request.to_ns : png.result.end_ns));
  const std::int64_t total = gif.result.end_ns - gif.result.start_ns;
  check(gif.last_done == total && gif.last_total == total);
  int frames = 0;
  std::int64_t delays_cs = 0;
  check(GifWalk(gif.bytes, vx::picture_size(1, request.shape)).walk(frames, delays_cs));
  check(frames == gif.result.frames && frames >= 1);
  check(delays_cs == vx::exporter::centiseconds(total));
  return 0;
}
