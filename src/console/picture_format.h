#pragma once
// The pictures a replay can be made into, told apart by the file's name.

#include <cstddef>
#include <string_view>

namespace vx::exporter {

enum class PictureFormat { kGif, kPng };

// The format a file's name asks for: ".gif" or ".png" at its end, in any
// case. False for any other name.
inline bool format_of(std::string_view path, PictureFormat& format) {
  const auto ends_with = [&](std::string_view tail) {
    if (path.size() < tail.size()) return false;
    const std::string_view end = path.substr(path.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
      const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
      if (c != tail[i]) return false;
    }
    return true;
  };
  if (ends_with(".gif")) {
    format = PictureFormat::kGif;
    return true;
  }
  if (ends_with(".png")) {
    format = PictureFormat::kPng;
    return true;
  }
  return false;
}

}  // namespace vx::exporter
