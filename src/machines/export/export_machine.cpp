#include "machines/export/export_machine.h"

#include <algorithm>

#include "console/render/renderer.h"

namespace vx::exporter {

void ExportMachine::sleep_until(std::int64_t deadline, bool, KeyQueue&) {
  if (deadline == kNoDeadline) throw Sleeping{};
  if (part_.stop_ns && deadline > *part_.stop_ns) {
    now_ = std::max(now_, *part_.stop_ns);
    throw Stopped{};
  }
  if (deadline > kLongestNanos) throw TooLong();
  if (deadline > now_) now_ = deadline;
  if (on_time_) on_time_(now_);
}

const Picture& ExportMachine::picture(const View& view) {
  rgba_.resize(render::kFrameBytes);
  render::render_frame(view, rgba_);
  picture_of(rgba_, render::kFrameWidth, render::kFrameHeight, picture_);
  return picture_;
}

void ExportMachine::present(const View& view) {
  if (frames_ == nullptr) return;
  if (now_ < part_.start_ns) {
    // Not drawn yet: a later one may take its place before the start.
    before_start_ = Kept{view.screen, view.cursor, view.phase};
    return;
  }
  if (before_start_) {
    frames_->show(picture(View{before_start_->screen, before_start_->cursor, before_start_->phase}), 0);
    before_start_.reset();
  }
  frames_->show(picture(view), now_ - part_.start_ns);
}

// A replay brings its own files; without one there are none, and nothing
// is ever written.
StoredFile ExportMachine::read_file(const std::string&) {
  StoredFile missing;
  missing.status = StoredFile::Status::kMissing;
  return missing;
}

bool ExportMachine::replace_file(const std::string&, std::string_view, std::string& reason) {
  reason = "an export writes no file but its picture";
  return false;
}

}  // namespace vx::exporter
