#pragma once
// The pixels of a window on the X display that DISPLAY names, read through
// Xlib, whose macros (None, Bool, Status) stay out of every other file.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx::seam {

class XPixels {
 public:
  XPixels();
  ~XPixels();
  XPixels(const XPixels&) = delete;
  XPixels& operator=(const XPixels&) = delete;
  bool connected() const { return display_ != nullptr; }

  // The width x height pixels at the corner of window `id` as 0xRRGGBB, row
  // by row; false when they cannot be read.
  bool read(unsigned long id, int width, int height, std::vector<std::uint32_t>& out);

 private:
  void* display_ = nullptr;
};

}  // namespace vx::seam
