#include "machines/window/screen_picture.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "machines/export/encoding.h"
#include "machines/export/library_encoders.h"
#include "machines/export/picture.h"
#include "machines/export/png_encoder.h"
#include "console/render/renderer.h"
#include "machines/posix/descriptor.h"

namespace vx::window {

namespace {

constexpr int kMostPictures = 9999;

}  // namespace

std::string save_screen_picture(std::span<const std::uint8_t> rgba, const std::string& folder) {
  std::string png;
  try {
    png = exporter::encode_png(exporter::picture_of(rgba, render::kFrameWidth, render::kFrameHeight),
                              exporter::libpng_png);
  } catch (const std::exception&) {
    return "";
  }
  const std::string where = folder.empty() ? "" : folder + "/";
  // The picture is written whole under a name of its own first, then linked
  // to the first free name: a link never replaces a file that is there.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 10 && fd < 0; ++attempt) {
    temp = where + ".virxanel-picture." + std::to_string(::getpid()) + "." + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0 && errno != EEXIST) return "";
  }
  if (fd < 0) return "";
  const bool written = posix::write_all(fd, png);
  const bool closed = ::close(fd) == 0;
  std::string saved;
  if (written && closed) {
    for (int n = 1; n <= kMostPictures; ++n) {
      char name[32];
      std::snprintf(name, sizeof name, "virxanel-%04d.png", n);
      const std::string path = where + name;
      bool put = ::link(temp.c_str(), path.c_str()) == 0;
      // A file system without hard links may still rename without replacing.
      if (!put && (errno == EPERM || errno == EOPNOTSUPP))
        put = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
      if (put) {
        saved = name;
        break;
      }
      if (errno != EEXIST) break;
    }
  }
  ::unlink(temp.c_str());
  return saved;
}

}  // namespace vx::window
