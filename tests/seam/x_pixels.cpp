/*
 * Copies a window's pixels from the X server over one connection, held from construction to
 * destruction.
 */
#include "x_pixels.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vx::seam {

XPixels::XPixels() : display_(XOpenDisplay(nullptr)) {}

XPixels::~XPixels() {
  if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

bool XPixels::read(unsigned long id, int width, int height, std::vector<std::uint32_t>& out) {
  if (display_ == nullptr) return false;
  XImage* image = XGetImage(static_cast<Display*>(display_), static_cast<Window>(id), 0, 0,
                            static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (image == nullptr) return false;
  // Sized only once the image is in hand, so a failed read leaves `out` as it was.
  out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // The mask drops the bits above the colour: 0xFF102030 becomes 0x102030.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
  XDestroyImage(image);
  return true;
}

}  // namespace vx::seam
