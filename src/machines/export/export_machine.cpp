#include "machines/export/export_machine.h"

#include "console/render/renderer.h"

namespace vx::exporter {

void ExportMachine::sleep_until(std::int64_t deadline, bool, KeyQueue&) {
  if (deadline == kNoDeadline) throw Sleeping{};
  if (deadline > kLongestNanos) throw TooLong();
  if (deadline > now_) now_ = deadline;
}

const Picture& ExportMachine::picture(const View& view) {
  rgba_.resize(render::kFrameBytes);
  render::render_frame(view, rgba_);
  picture_of(rgba_, render::kFrameWidth, render::kFrameHeight, picture_);
  return picture_;
}

void ExportMachine::present(const View& view) {
  if (frames_ != nullptr) frames_->show(picture(view), now_);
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
