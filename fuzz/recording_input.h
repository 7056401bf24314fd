#pragma once
// A fuzzer's input read as a recording, as --replay reads one: false when
// it is none, and then its error must be one line (the harness aborts
// otherwise, which libFuzzer reports).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/recording.h"

inline bool recording_input(const std::uint8_t* data, std::size_t size, vx::Recording& recording) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (vx::parse_recording(text, recording, error)) return true;
  if (error.empty() || error.find('\n') != std::string::npos) std::abort();
  return false;
}
